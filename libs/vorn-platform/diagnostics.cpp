/*
 * Builds the text of a problem report and masks personal data in it. diagnostics_log chooses the
 * log and its byte limit, diagnostics_report puts a header before the tail that read_tail returns
 * for each input, and diagnostics_names gathers the names a caller can pass for masking.
 * mask_report works on a list of pieces, plain text or finished masks: mask_paths fills it line by
 * line, then mask_name splits the text pieces further. Paths must go first, because a name
 * replaced inside a path would break up the path before it was recognised.
 */
#include "vorn-platform/diagnostics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "vorn-ipc/utf8.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/settings.hpp"
#include "vorn-platform/user.hpp"

namespace fs = std::filesystem;

namespace vorn_platform::diagnostics {

namespace {

constexpr std::string_view kPathMask = "<path>";
constexpr std::string_view kUserMask = "<user>";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_scheme_char(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-'; }
// A path may start after one of these or a space, so the slash in "a/b" stays text.
bool opens_path(char c) { return std::string_view("\"'([=:<").find(c) != std::string_view::npos; }

// The text between masks, and the masks themselves, in order.
struct Piece {
    std::string text;
    // mask_name copies such a piece unsearched, and add_text never appends to it.
    bool mask = false;
};

// Keeps the list free of empty pieces and of two text pieces in a row, so a name cannot be missed
// by being split between neighbours.
void add_text(std::vector<Piece>& pieces, std::string_view text) {
    if (text.empty()) return;
    if (!pieces.empty() && !pieces.back().mask)
        pieces.back().text += text;
    else
        pieces.push_back({std::string(text), false});
}

// Whether a path or URL begins at line[i] (the place itself may hold one).
bool path_begins(std::string_view line, size_t i) {
    char c = line[i];
    // Looking past the end yields a zero character, so the tests below fail there instead of
    // reading out of range.
    auto at = [&](size_t k) { return k < line.size() ? line[k] : '\0'; };
    if (c == '/' || c == '\\') return i + 1 < line.size() && !is_space(line[i + 1]);
    if (c == '~') return at(i + 1) == '/';
    if (is_letter(c) && at(i + 1) == ':' && (at(i + 2) == '/' || at(i + 2) == '\\')) return true;
    size_t k = i;
    while (k < line.size() && is_scheme_char(line[k])) ++k;
    return k - i >= 2 && line.substr(k, 3) == "://";
}

// Where a quoted path that starts at i ends: the matching quote, or npos.
size_t closing_quote(std::string_view line, size_t i, char quote) {
    for (size_t k = i; k < line.size(); ++k) {
        // Within double quotes a backslash hides the next character, so \" does not end the path;
        // within single quotes a backslash is ordinary.
        if (quote == '"' && line[k] == '\\') {
            ++k;
            continue;
        }
        if (line[k] == quote) return k;
    }
    return std::string_view::npos;
}

void mask_paths(std::string_view line, std::vector<Piece>& pieces) {
    // The line's content without its line feed, which stays.
    std::string_view body = line;
    if (body.ends_with('\n')) body.remove_suffix(1);
    size_t copied = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        // The character before decides: in "path='/tmp/a b.txt' rest" the slash at 6 follows a
        // quote, the match ends at the quote at 18, and "path='<path>' rest" comes out.
        bool may_begin = i == 0 || is_space(body[i - 1]) || opens_path(body[i - 1]);
        if (!may_begin || !path_begins(body, i)) continue;
        add_text(pieces, body.substr(copied, i - copied));
        pieces.push_back({std::string(kPathMask), true});
        char before = i > 0 ? body[i - 1] : '\0';
        // An unquoted path may contain spaces, so its end cannot be known and the mask takes the
        // rest of the line.
        size_t end = body.size();
        if (before == '"' || before == '\'') end = std::min(closing_quote(body, i, before), body.size());
        copied = end;
        i = end == body.size() ? end : end - 1;  // the closing quote is looked at again as text
    }
    // Taken from line and not body, which brings the line feed back even after a mask that ran to
    // the end.
    add_text(pieces, line.substr(copied));
}

// Replaces every exact occurrence of the name in the text pieces; a mask placed before is never reached into
// (the name "path" leaves "<path>" whole).
void mask_name(std::vector<Piece>& pieces, const std::string& name) {
    std::vector<Piece> out;
    for (auto& piece : pieces) {
        if (piece.mask) {
            out.push_back(std::move(piece));
            continue;
        }
        const std::string& t = piece.text;
        size_t copied = 0;
        // The name must not be empty: it would match at copied without moving it, and the loop
        // would not end. mask_report drops such names.
        for (size_t at; (at = t.find(name, copied)) != std::string::npos;) {
            add_text(out, std::string_view(t).substr(copied, at - copied));
            out.push_back({std::string(kUserMask), true});
            copied = at + name.size();
        }
        add_text(out, std::string_view(t).substr(copied));
    }
    pieces = std::move(out);
}

// Reads until n bytes or the end of the file. A caller that passes got accepts a short read and
// learns its length; without got a short read is an error.
vorn::Status read_exact_at(int fd, char* dst, size_t n, off_t offset, size_t* got = nullptr) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, dst + done, n - done, offset + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return vorn::fail_errno(errno);
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    if (got) {
        *got = done;
        return {};
    }
    if (done < n) return vorn::fail(vorn::ErrorKind::UnexpectedEof, "failed to fill whole buffer");
    return {};
}

}  // namespace

vorn::Result<std::string> read_tail(const fs::path& path, std::uint64_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return vorn::fail_errno(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return vorn::fail_errno(errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Comparing first keeps the unsigned subtraction from wrapping: limit 10 on 50 bytes gives
    // start 40 and count 10, limit 100 gives 0 and 50.
    const std::uint64_t start = limit >= size ? 0 : size - limit;
    const std::uint64_t count = limit >= size ? size : limit;
    bool mid_line = false;
    // The byte just before the tail tells whether the tail begins at a line start, in which case
    // its first line is whole and kept.
    if (start > 0) {
        char before = 0;
        if (auto r = read_exact_at(fd, &before, 1, static_cast<off_t>(start - 1)); !r)
            return vorn::fail(r.error());
        mid_line = before != '\n';
    }
    std::string bytes(count, '\0');
    size_t got = 0;
    if (auto r = read_exact_at(fd, bytes.data(), count, static_cast<off_t>(start), &got); !r)
        return vorn::fail(r.error());
    // The file may have shrunk since fstat, so the unread zero bytes are cut off.
    bytes.resize(got);
    if (mid_line) {
        size_t lf = bytes.find('\n');
        bytes.erase(0, lf == std::string::npos ? bytes.size() : lf + 1);
    }
    // Decoding comes after the cut, so a character split by the start has already gone with its
    // partial line.
    return vorn_ipc::utf8_lossy(bytes);
}

std::string mask_report(std::string_view text, const std::vector<std::string>& names) {
    std::vector<Piece> pieces;
    // Lines are masked one at a time, since an unquoted path ends with its line.
    for (size_t pos = 0; pos < text.size();) {
        size_t lf = text.find('\n', pos);
        size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        mask_paths(text.substr(pos, end - pos), pieces);
        pos = end;
    }
    // Names are trimmed, as stray outer spaces would prevent matches, and blank ones are dropped.
    std::vector<std::string> kept;
    for (const auto& name : names) {
        size_t b = 0, e = name.size();
        while (b < e && is_space(name[b])) ++b;
        while (e > b && is_space(name[e - 1])) --e;
        if (e > b) kept.push_back(name.substr(b, e - b));
    }
    // With "Alice" before "Alice Liddell", the surname would be left standing beside the mask.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const auto& name : kept) mask_name(pieces, name);
    std::string out;
    for (const auto& p : pieces) out += p.text;
    return out;
}

vorn::Result<DiagnosticsInput> diagnostics_log(vorn::AppKind app) {
    auto folder = env::app_data_dir(app);
    if (!folder) return vorn::fail(folder.error());
    const fs::path log = *folder / "vorn.log";
    struct stat st {};
    if (::stat(log.c_str(), &st) != 0) {
        // Only a missing log counts as no input; any other failure is reported with the log's
        // path.
        if (errno == ENOENT) return DiagnosticsInput{};
        vorn::Error cause = vorn::Error::from_errno(errno);
        return vorn::fail(cause.kind, fmt::format("{}: {}", log.string(), cause.message));
    }
    return DiagnosticsInput{
        {log, std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), kLogTailLimit)}};
}

vorn::Result<std::vector<std::string>> diagnostics_names() {
    auto full = user::full_user_name();
    if (!full) return vorn::fail(full.error());
    auto shared = settings::read_shared_settings();
    if (!shared) return vorn::fail(shared.error());
    // Blank names and duplicates may remain: mask_report drops the blank ones, and a repeated name
    // finds nothing the second time.
    std::vector<std::string> names{*full, shared->author};
    for (auto variable : {"USER", "USERNAME"}) {
        if (auto value = env::env_string(variable)) names.push_back(*value);
    }
    return names;
}

vorn::Result<std::string> diagnostics_report(vorn::AppKind app, const DiagnosticsInput& input,
                                             const std::optional<std::vector<std::string>>& names) {
    std::string text = fmt::format("{} {} diagnostics\nsystem: {} {}\n", vorn::display_name(app),
                                   VORN_VERSION, "linux", "x86_64");
    for (const auto& [path, limit] : input) {
        auto tail = read_tail(path, limit);
        if (!tail) return vorn::fail(tail.error());
        text += fmt::format("\n===== {} =====\n", path.filename().string());
        text += *tail;
    }
    // Absent names mean no masking at all, while an empty list still masks paths and URLs.
    if (!names) return text;
    return mask_report(text, *names);
}

}  // namespace vorn_platform::diagnostics
