/*
 * Reads a worker's standard error on a thread of its own and sorts its lines by shape. relay_lines
 * tidies a line, tries it as a record and then as a stack address, and otherwise reports just a
 * running count in place of the text. Messages of error records go into a slot that the thread and
 * the StderrRelay share, so the thread can outlive the object. kept_text joins the thread before
 * it looks into the slot.
 */
#include "vorn-ipc/relay.hpp"

#include <unistd.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "vorn-base/contract.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-ipc/utf8.hpp"

namespace vorn_ipc::relay {

namespace {

// A fixed list, independent of the locale; unlike std::isspace it also takes negative char values.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The first `max` white-space separated words of `text`.
std::vector<std::string_view> words(std::string_view text, std::size_t max) {
    // The words are views into text, which must outlive them.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (out.size() < max) {
        while (i < text.size() && is_space(text[i])) ++i;
        if (i == text.size()) break;
        std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

// An unsigned 32-bit decimal with an optional leading "+".
bool is_u32(std::string_view w) {
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    if (w.empty()) return false;
    std::uint64_t v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so v cannot overflow 64 bits however long the word is:
        // 4294967295 passes, 4294967296 fails.
        if (v > 0xffffffffu) return false;
    }
    return true;
}

}  // namespace

std::optional<LevelPrefix> parse_level_prefix(std::string_view line) {
    if (line.empty() || line[0] != '[') return std::nullopt;
    // The first "] " ends the prefix, so "[t info a] x] y" has the message "x] y".
    std::size_t close = line.find("] ", 1);
    if (close == std::string_view::npos) return std::nullopt;
    // The first word is not checked, so any word may stand where the time goes. Words after the
    // third are ignored.
    auto w = words(line.substr(1, close - 1), 3);
    if (w.size() < 3) return std::nullopt;
    auto level = vorn::parse_level(w[1]);
    if (!level) return std::nullopt;
    return LevelPrefix{*level, w[2], line.substr(close + 2)};
}

namespace {

// glibc's backtrace_symbols_fd writes one frame as "<module>(<symbol>+0x<offset>)[0x<address>]".
bool is_glibc_frame_line(std::string_view line) {
    std::size_t open = line.rfind(")[0x");
    if (open == std::string_view::npos || !line.ends_with(']') || line.find('(') >= open) return false;
    // The marker is 4 characters long and a closing bracket follows it, so the length cannot drop
    // below zero. "[0x]" leaves no digits and is refused.
    std::string_view hex = line.substr(open + 4, line.size() - open - 5);
    return !hex.empty() && hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

bool is_address_line(std::string_view line) {
    auto w = words(line, 3);
    return (w.size() == 3 && is_u32(w[0]) && w[2].size() >= 2 && w[2].starts_with("0x")) ||
           is_glibc_frame_line(line);
}

void relay_lines(int fd, std::string_view label, KeptText& kept, const LineSink& sink) {
    FdReader reader(fd, kBufferSize);
    std::uint64_t withheld = 0;
    std::string raw;
    for (;;) {
        raw.clear();
        auto n = reader.read_line(raw);
        if (!n) {
            sink(vorn::LogLevel::Warn, label, "stderr unreadable: " + n.error().message);
            return;
        }
        if (*n == 0) return;
        // Converted before the line is sorted, so the sink and the slot both get valid UTF-8. The
        // prefix's views point into this string.
        std::string line = utf8_lossy(raw);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

        if (auto prefix = parse_level_prefix(line)) {
            if (prefix->level == vorn::LogLevel::Error) {
                // Copied before the lock is taken, which then covers just a move.
                std::string message(prefix->message);
                kept.with([&](std::optional<std::string>& slot) { slot = std::move(message); });
            }
            sink(prefix->level, prefix->target, prefix->message);
        } else if (is_address_line(line)) {
            // Sent as an error but not kept, so a stack that follows a fatal record leaves that
            // record's message in the slot.
            sink(vorn::LogLevel::Error, label, line);
        } else {
            ++withheld;
            sink(vorn::LogLevel::Debug, label,
                 "native output withheld (" + std::to_string(withheld) + " lines)");
        }
    }
}

StderrRelay::StderrRelay(std::shared_ptr<KeptText> kept, std::thread thread)
    : kept_(std::move(kept)), thread_(std::move(thread)) {}

StderrRelay StderrRelay::start(int fd, std::string label, LineSink sink) {
    auto kept = std::make_shared<KeptText>("the relay lock");
    std::thread thread;
    try {
        // The thread refers to nothing inside the StderrRelay, which may be moved or destroyed
        // while it runs.
        thread = std::thread([fd, label = std::move(label), sink = std::move(sink), kept] {
            // An exception leaving a thread's function would end the whole process; caught here,
            // it still lets the descriptor be closed.
            try {
                relay_lines(fd, label, *kept, sink);
            } catch (...) {
                // A failed relay ends like a finished one; the worker is not affected.
            }
            ::close(fd);
        });
    } catch (const std::system_error&) {
        vorn::contract_stop("failed to spawn thread");
    }
    return StderrRelay(std::move(kept), std::move(thread));
}

StderrRelay& StderrRelay::operator=(StderrRelay&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable std::thread would terminate the process, so the old thread is
        // let go first.
        if (thread_.joinable()) thread_.detach();
        kept_ = std::move(other.kept_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

StderrRelay::~StderrRelay() {
    // The thread ends by itself with the worker's standard error and holds its own share of the slot.
    if (thread_.joinable()) thread_.detach();
}

std::optional<std::string> StderrRelay::kept_text() {
    // Without the join, the last error line might still be unread. It blocks as long as the write
    // end is open somewhere; a second call skips it and reads the slot again.
    if (thread_.joinable()) thread_.join();
    return kept_->with([](std::optional<std::string>& slot) { return slot; });
}

}  // namespace vorn_ipc::relay
