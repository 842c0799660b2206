/*
 * Writes, removes and judges the lock file that tells one run how the last one ended. Writing goes
 * through a temporary file and a rename, so a reader meets the old text or the new one, not a
 * half. Judging decodes the bytes strictly, takes the first two words and counts unclear text as a
 * crash, while a file that cannot be read or decoded is an error left to the caller.
 */
#include "vorn-files/crash.hpp"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "vorn-files/save.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/storage.hpp"

namespace fs = std::filesystem;

namespace vorn_files::crash {

namespace {
constexpr std::string_view kTarget = "vorn_files::crash";

// The code points of the text, or none when it is not UTF-8 (overlong forms, surrogates and values past
// U+10FFFF included).
std::optional<std::vector<char32_t>> decode_utf8(std::string_view bytes) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the number of bytes that follow; a continuation byte in
        // this place gives -1.
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        // The lead byte is among those left, hence <=: a two-byte form with one byte left has 1 <=
        // 1 and is cut short.
        if (extra < 0 || bytes.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
        // Keeps the lead byte's payload: 0x3F >> 1 is 0x1F, the five bits of a two-byte form.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(bytes[i + k]);
            if ((n & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (n & 0x3F);
        }
        // The least value each length may carry: C0 80 decodes to 0, below 0x80, and is refused.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The first two words; a word keeps its code points.
std::vector<std::u32string> first_words(const std::vector<char32_t>& text) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : text) {
        if (!is_white_space(c)) {
            word.push_back(c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            word.clear();
            if (words.size() == 2) return words;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// One or more ASCII digits after an optional "+", at most 4294967295.
std::optional<std::uint32_t> process_id(std::u32string_view word) {
    if (word.starts_with(U'+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char32_t c : word) {
        if (c < U'0' || c > U'9') return std::nullopt;
        value = value * 10 + (c - U'0');
        // Tested after each digit, so value is below 2^32 before the next step and the 64-bit
        // arithmetic cannot wrap, however long the word.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}
}  // namespace

vorn::Status write_file_atomically(const fs::path& path, std::string_view bytes) {
    // A rename works only within one file system, so the temporary file goes into the target's own
    // folder; a bare file name has no parent and uses the current one.
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    auto temp = vorn_platform::storage::temp_file_in(folder, ".tmp", "", 6, 0600);
    if (!temp) return vorn::fail(temp.error());
    if (auto w = temp->write_all(bytes); !w) return w;
    // Flushed before the rename, so the final name does not come to stand for data still
    // unwritten.
    if (auto s = save::sync_fd(temp->fd()); !s) return s;
    return temp->persist(path);
}

vorn::Result<fs::path> write_session_lock(const fs::path& folder, pid_t pid) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return vorn::fail_errno(ec.value());
    fs::path path = folder / "session.lock";
    if (auto w = write_file_atomically(path, "open " + std::to_string(pid)); !w) return vorn::fail(w.error());
    return path;
}

vorn::Status remove_session_lock(fs::path path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return vorn::fail_errno(errno);
    return {};
}

bool process_alive(std::int32_t pid) {
    // kill takes negative ids as process groups, and -1 as every process it may signal.
    if (pid < 0) return false;
    // Signal 0 delivers nothing and only tests the target; EPERM means that it exists but may not
    // be signalled.
    if (::kill(pid, 0) == 0) return true;
    return errno == EPERM;
}

vorn::Result<LastRun> crash_check(const fs::path& folder) {
    auto bytes = save::read_file_bytes(folder / "session.lock");
    if (!bytes) {
        if (bytes.error().kind == vorn::ErrorKind::NotFound) return LastRun::Clean;
        return vorn::fail(bytes.error());
    }
    auto text = decode_utf8(*bytes);
    if (!text) return vorn::fail(vorn::ErrorKind::InvalidData, "stream did not contain valid UTF-8");
    auto words = first_words(*text);
    if (!words.empty() && words[0] == U"discarded") return LastRun::Discarded;
    // Stays empty for a missing second word, another first word or an id that does not parse.
    std::optional<std::uint32_t> pid;
    if (words.size() == 2 && words[0] == U"open") pid = process_id(words[1]);
    if (!pid) {
        vorn_platform::logging::warn(kTarget, "recovery: the session lock is unreadable; treated as a crash");
        return LastRun::Crashed;
    }
    // A larger id would turn negative in the cast. The test decides only about the log line; the
    // result is a crash either way.
    if (*pid <= INT32_MAX && process_alive(static_cast<std::int32_t>(*pid)))
        vorn_platform::logging::info(kTarget,
                                     "recovery: process {} of the session lock is another program now", *pid);
    return LastRun::Crashed;
}

}  // namespace vorn_files::crash
