// A scripted stand-in for vorn-lok-worker, for the client's failure paths that the real engine cannot be made
// to produce. Its first argument (where the real worker gets the engine folder) names the script; it passes
// the handshake like the pinned engine and misbehaves on the first document-size request (kind 3).
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "vorn-ipc/frame.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-ipc/payload.hpp"

namespace {

using vorn_ipc::PayloadBuilder;

vorn_ipc::FdWriter out(1);

void reply(std::uint8_t kind, std::uint64_t id, const PayloadBuilder& p) {
    if (!vorn_ipc::write_frame(out, kind, id, p.bytes())) _exit(3);
}
void ok(std::uint64_t id, const PayloadBuilder& p = {}) { reply(100, id, p); }
void refuse(std::uint64_t id, std::string_view text) {
    PayloadBuilder p;
    p.put_text(text);
    reply(101, id, p);
}
void err_line(std::string_view text) {
    std::string line = fmt::format("[0 ERROR vorn_lok::fake] {}\n", text);
    (void)!::write(2, line.data(), line.size());
}
[[noreturn]] void stay_until_killed() {
    while (true) pause();
}

// Pipes open beyond the standard streams: those leaked into this process by the one that started it.
std::uint64_t inherited_pipes() {
    std::uint64_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        int fd = std::stoi(entry.path().filename().string());
        auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (fd > 2 && !ec && target.string().starts_with("pipe:")) ++count;
    }
    return count;
}

// A state record for document 7 with one command state and every other field empty.
PayloadBuilder state_record() {
    PayloadBuilder p;
    const std::uint64_t none = ~std::uint64_t{0};
    p.put_u64(7);                                           // document id
    for (int i = 0; i < 4; ++i) p.put_u64(i == 1 ? 1 : 0);  // revision, events, invalidations, invalidate all
    p.put_u64(0);                                           // invalid rects
    p.put_u64(0);                                           // cursor
    p.put_u64(0);                                           // cursor visible
    p.put_text("");                                         // mouse pointer
    p.put_u64(0);                                           // selection
    p.put_u64(0);                                           // graphic selection
    for (int i = 0; i < 4; ++i) p.put_u64(0);               // crop mode, review, search, size changes
    p.put_u64(0);                                           // search rects
    p.put_text("");                                         // context menu
    p.put_u64(0);                                           // notices
    p.put_u64(0);                                           // missing fonts
    p.put_u64(1);                                           // state changes
    p.put_text(".uno:Bold");
    p.put_text("true");
    p.put_u64(0);     // closed dialogs
    p.put_u64(0);     // ruler
    p.put_text("");   // edit text
    p.put_u64(none);  // a11y caret
    p.put_u64(none);  // a11y selection
    p.put_u64(none);
    for (int i = 0; i < 4; ++i) p.put_u64(none);  // cell cursor
    p.put_text("");                               // cell formula
    p.put_text("");                               // cell address
    p.put_u64(0);                                 // part changes
    p.put_u64(0);                                 // geometry changes
    p.put_u64(0);                                 // reference marks
    p.put_u64(0);                                 // functions
    p.put_text("");                               // formula usage
    p.put_u64(0);                                 // prompts
    p.put_u64(0);                                 // prompt
    p.put_u64(0);                                 // table
    return p;
}

void misbehave(std::string_view script, std::uint64_t id) {
    PayloadBuilder p;
    if (script == "wrong-id") {
        ok(id + 1);
    } else if (script == "over-cap") {
        std::uint8_t header[13] = {0x01, 0x00, 0x00, 0x04, 100};
        if (!out.write_all(header, sizeof header) || !out.flush()) _exit(3);
        stay_until_killed();
    } else if (script == "unknown-reply") {
        reply(102, id, p);
    } else if (script == "die") {
        err_line("dying on purpose");
        ::raise(SIGKILL);
    } else if (script == "close-output") {
        ::close(1);
        stay_until_killed();
    } else if (script == "close-input") {
        ::close(0);
        ok(id);
        stay_until_killed();
    } else if (script == "count-pipes") {
        p.put_u64(inherited_pipes());
        ok(id, p);
    } else if (script == "push-record") {
        reply(13, 0, state_record());
        p.put_u64(id);
        ok(id, p);
    } else {
        // The request's own id, so that tests can see how requests are numbered.
        p.put_u64(id);
        ok(id, p);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view script = argc > 1 ? argv[1] : "";
    vorn_ipc::FdReader in(0);
    while (true) {
        auto frame = vorn_ipc::read_frame(in, vorn_ipc::kFrameCap);
        if (!frame || !*frame) return 0;
        std::uint64_t id = (*frame)->id;
        PayloadBuilder p;
        switch ((*frame)->kind) {
            case 1: {
                std::string_view version = script == "old-engine" ? "26.2" : VORN_LOK_PRODUCT_VERSION;
                p.put_text(fmt::format(
                    R"({{"ProductName": "LibreOffice", "ProductVersion": "{}", "BuildId": "{}"}})", version,
                    VORN_LOK_BUILD_ID));
                ok(id, p);
                break;
            }
            case 7:
                if (script == "unloadable-check") {
                    refuse(id, "the check document did not load");
                } else {
                    p.put_u64(script == "no-red" ? 0 : 4096);
                    ok(id, p);
                }
                break;
            case 3:
                misbehave(script, id);
                break;
            case 6:
                if (script == "shutdown-refused") {
                    refuse(id, "teardown broke");
                    stay_until_killed();
                } else if (script == "shutdown-strange") {
                    p.put_raw(std::array<std::uint8_t, 2>{1, 2});
                    reply(102, id, p);
                    stay_until_killed();
                }
                ok(id);
                return script == "exit-1" ? 1 : 0;
            default:
                refuse(id, fmt::format("unknown request {}", (*frame)->kind));
                break;
        }
    }
}
