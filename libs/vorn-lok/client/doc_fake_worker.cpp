// A scripted stand-in for vorn-lok-worker that records the document requests it gets, for testing how the
// document handles build requests and read replies the real worker cannot be made to give. Its first
// argument (where the real worker gets the engine folder) names the script; every request other than the
// handshake's and the shutdown is appended to "<script>.log" as "<kind> <payload in hex>" before it is
// answered.
//
// Script lines: "<kind> ok <payload in hex>" or "<kind> err <text>". Each request takes the first unused
// line of its kind; a kind without one is answered with an empty reply 100.
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vorn-ipc/frame.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-ipc/payload.hpp"

namespace {

struct Line {
    unsigned kind = 0;
    bool ok = true;
    std::string body;
    bool used = false;
};

vorn_ipc::FdWriter out(1);

void reply(std::uint8_t kind, std::uint64_t id, const vorn_ipc::Bytes& payload) {
    if (!vorn_ipc::write_frame(out, kind, id, payload) || !out.flush()) std::_Exit(3);
}

vorn_ipc::Bytes from_hex(const std::string& hex) {
    vorn_ipc::Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<Line> read_script(const std::string& path) {
    std::vector<Line> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        Line line;
        std::string verdict;
        if (!(words >> line.kind >> verdict)) continue;
        line.ok = verdict == "ok";
        std::getline(words >> std::ws, line.body);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string script = argv[1];
    std::vector<Line> lines = read_script(script);
    vorn_ipc::FdReader in(0);
    while (true) {
        auto frame = vorn_ipc::read_frame(in, vorn_ipc::kFrameCap);
        if (!frame || !*frame) return 0;
        const vorn_ipc::Frame& f = **frame;
        vorn_ipc::PayloadBuilder p;
        if (f.kind == 1) {
            p.put_text(
                fmt::format(R"({{"ProductName": "LibreOffice", "ProductVersion": "{}", "BuildId": "{}"}})",
                            VORN_LOK_PRODUCT_VERSION, VORN_LOK_BUILD_ID));
            reply(100, f.id, p.bytes());
            continue;
        }
        if (f.kind == 7) {
            p.put_u64(4096);
            reply(100, f.id, p.bytes());
            continue;
        }
        if (f.kind == 6) {
            reply(100, f.id, {});
            return 0;
        }
        {
            std::ofstream log(script + ".log", std::ios::app);
            log << unsigned(f.kind) << ' ' << fmt::format("{:02x}", fmt::join(f.payload, "")) << '\n';
        }
        Line* answer = nullptr;
        for (Line& line : lines) {
            if (!line.used && line.kind == f.kind) {
                answer = &line;
                break;
            }
        }
        if (!answer) {
            reply(100, f.id, {});
            continue;
        }
        answer->used = true;
        if (answer->ok) {
            reply(100, f.id, from_hex(answer->body));
        } else {
            p.put_text(answer->body);
            reply(101, f.id, p.bytes());
        }
    }
}
