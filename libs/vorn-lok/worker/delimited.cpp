/*
 * Opens a delimited text file as a spreadsheet by rewriting it as flat OpenDocument XML and having
 * the engine load that. load_delimited_as_sheet drives the path: URL to file path, whole file to
 * bytes, bytes to UTF-8, text to rows, rows to XML in a temporary file. The first step that fails
 * ends the load with its error. Everything after decoding works on UTF-8, so the separator and the
 * quote are encoded to match. A TempSheet owns the temporary file and has to outlive the engine's
 * load.
 */
#include "vorn-lok/worker/delimited.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <utility>

#include "vorn-base/delimited.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-lok/worker/load.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/save.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;
namespace fs = std::filesystem;

namespace {

// iconv_name is what iconv_open is given; name is the spelling shown in error messages.
struct Encoding {
    const char* iconv_name;
    const char* name;
};

// By the request's encoding index.
constexpr std::array<Encoding, 9> kEncodings = {{{"UTF-8", "UTF-8"},
                                                 {"UTF-16", "UTF-16"},
                                                 {"GB18030", "GB 18030"},
                                                 {"BIG5", "Big5"},
                                                 {"SHIFT_JIS", "Shift JIS"},
                                                 {"EUC-KR", "EUC-KR"},
                                                 {"CP1252", "Windows-1252"},
                                                 {"CP1251", "Windows-1251"},
                                                 {"ISO-8859-1", "ISO 8859-1"}}};

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Encodes one code point by its size class. U+00A7 falls below 0x800: 0xa7 >> 6 is 2, giving 0xc2,
// and the low six bits 0x27 give 0xa7.
std::string utf8_of(char32_t c) {
    auto cp = static_cast<std::uint32_t>(c);
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xe0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xf0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

// Decodes the whole input in one growing buffer. iconv advances in and in_left itself, so a round
// after a full buffer resumes where the last one stopped, and used counts the bytes already
// written.
vorn::Result<std::string> convert(std::string_view bytes, const char* from, const char* name) {
    iconv_t cd = ::iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return vorn::fail(vorn::ErrorKind::Unsupported, fmt::format("no {} decoder", name));
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::size_t used = 0;
    while (true) {
        // Recomputed each round because resize may have moved the buffer.
        char* dst = out.data() + used;
        std::size_t out_left = out.size() - used;
        // Empty input is passed as a null pointer, which iconv takes as a state reset; the loop
        // then ends at once with an empty result.
        std::size_t r = ::iconv(cd, in_left ? &in : nullptr, &in_left, &dst, &out_left);
        used = out.size() - out_left;
        if (r != static_cast<std::size_t>(-1)) {
            if (in_left == 0) break;
            continue;
        }
        // errno has to be read before any other call can change it. A full buffer is the one
        // recoverable error; an invalid sequence and one cut off at the end of the input both fall
        // through to the refusal.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ::iconv_close(cd);
        return vorn::fail(vorn::ErrorKind::InvalidData, fmt::format("the text is no valid {}", name));
    }
    ::iconv_close(cd);
    out.resize(used);
    return out;
}

// Characters that XML 1.0 cannot carry, even as references: C0 controls other than tab and line breaks,
// U+FFFE and U+FFFF. They become U+FFFD.
std::size_t invalid_xml_at(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return 1;
    // All three bytes are compared because 0xef also opens ordinary characters, such as the
    // fullwidth letters.
    if (c == 0xef && s.substr(i, 3) == "\xEF\xBF\xBE") return 3;
    if (c == 0xef && s.substr(i, 3) == "\xEF\xBF\xBF") return 3;
    return 0;
}

// Appends s with XML's special characters as references. A double quote needs one only inside an
// attribute, where it would end the value; in element text it stays as it is.
void put_escaped(std::string& out, std::string_view s, bool attribute) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::size_t bad = invalid_xml_at(s, i)) {
            out += "\xEF\xBF\xBD";
            // The loop's own step adds the last byte: for U+FFFE bad is 3, so i moves 2 here and 1
            // there, and the three bytes become a single U+FFFD.
            i += bad - 1;
            continue;
        }
        switch (s[i]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            default:
                out += s[i];
        }
    }
}

// One paragraph of a cell; spaces that the reader would collapse (leading, trailing, runs) and tabs become
// their elements.
void put_paragraph(std::string& out, std::string_view line) {
    out += "<text:p>";
    std::size_t start = 0;
    // The index runs one past the end so that the text after the last space or tab is written too.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != ' ' && line[i] != '\t') continue;
        put_escaped(out, line.substr(start, i - start), false);
        if (i == line.size()) break;
        if (line[i] == '\t') {
            out += "<text:tab/>";
        } else {
            // A space stays literal only between two characters that are neither spaces nor tabs.
            // "a b" keeps its space, while in "a  b" each space sees the other and both become
            // elements.
            bool lone = i > 0 && line[i - 1] != ' ' && line[i - 1] != '\t' && i + 1 < line.size() &&
                        line[i + 1] != ' ' && line[i + 1] != '\t';
            out += lone ? " " : "<text:s/>";
        }
        start = i + 1;
    }
    out += "</text:p>";
}

// Writes one paragraph per line of the cell, taking CR, LF and CR LF each as one break. "a\r\n\nb"
// gives three paragraphs: a, an empty one and b.
void put_text_cell(std::string& out, std::string_view text) {
    out += R"(<table:table-cell office:value-type="string">)";
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        put_paragraph(out, text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise open an extra empty paragraph.
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    out += "</table:table-cell>";
}

// The sheet's name from the file's: without the characters a sheet name cannot hold.
std::string sheet_name(std::string_view url) {
    auto path = path_of_file_url(url);
    // A file name may hold any bytes, while the XML it ends up in is declared UTF-8. A URL that
    // does not parse is used as it stands.
    std::string stem = vorn_ipc::utf8_lossy(fs::path(path ? *path : std::string(url)).stem().string());
    for (char& c : stem)
        if (std::string_view("[]*?:/\\").find(c) != std::string_view::npos) c = '_';
    // An apostrophe is replaced only at either end of the name; one in the middle, as in "it's",
    // stays.
    if (!stem.empty() && stem.front() == '\'') stem.front() = '_';
    if (!stem.empty() && stem.back() == '\'') stem.back() = '_';
    return stem.empty() ? "Sheet1" : stem;
}

// Reads until read returns 0 rather than trusting a size taken beforehand; a call interrupted by a
// signal is repeated.
vorn::Result<std::string> read_whole(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return vorn::fail_errno(errno, fmt::format("cannot read {}", path));
    std::string bytes;
    std::array<char, 65536> chunk{};
    while (true) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since close may overwrite errno.
            int e = errno;
            ::close(fd);
            return vorn::fail_errno(e, fmt::format("cannot read {}", path));
        }
        if (n == 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// The flat sheet's file in the profile's tmp folder; "lu" names are teardown's to remove if the worker
// ends before this removes it.
class TempSheet {
  public:
    // Creates a uniquely named file, writes all of content and hands back its owner. On every
    // failure after the file exists, the local owner removes it again.
    static vorn::Result<TempSheet> write(std::string_view content) {
        auto profile = profile_folder();
        if (!profile) return vorn::fail(vorn::ErrorKind::Other, "the worker has no profile folder");
        fs::path tmp = *profile / "tmp";
        std::error_code ec;
        // The error code is not looked at: if the folder could not be made, mkstemps fails next
        // and reports it.
        fs::create_directories(tmp, ec);
        std::string path = (tmp / "luXXXXXX.fods").string();
        // mkstemps fills in the six X's inside path itself; 5 is the length of the ".fods" suffix
        // it must leave alone.
        int fd = ::mkstemps(path.data(), 5);
        if (fd < 0) return vorn::fail_errno(errno, fmt::format("cannot write a sheet into {}", tmp.string()));
        TempSheet sheet(path);
        // write may take fewer bytes than asked, so the loop goes on from what has been taken so
        // far.
        std::size_t done = 0;
        while (done < content.size()) {
            ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                int e = errno;
                ::close(fd);
                return vorn::fail_errno(e, fmt::format("cannot write {}", path));
            }
            done += static_cast<std::size_t>(n);
        }
        // close can be the first call to report a failed write, so its result counts as well.
        if (::close(fd) != 0) return vorn::fail_errno(errno, fmt::format("cannot write {}", path));
        return sheet;
    }
    // Empties the source's path, so that just one of the two objects unlinks the file.
    TempSheet(TempSheet&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempSheet& operator=(TempSheet&&) = delete;
    ~TempSheet() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

  private:
    explicit TempSheet(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace

// Index 0 is only validated and copied; the other indexes go through iconv. The range check comes
// first because the index goes straight into kEncodings.
vorn::Result<std::string> decode_delimited(std::string_view bytes, std::uint64_t encoding) {
    if (encoding >= kEncodings.size()) return vorn::fail(vorn::ErrorKind::InvalidInput, "a bad encoding");
    std::string text;
    if (encoding == 0) {
        if (!vorn_ipc::is_utf8(bytes))
            return vorn::fail(vorn::ErrorKind::InvalidData, "the text is no valid UTF-8");
        text = std::string(bytes);
    } else {
        const char* from = kEncodings[encoding].iconv_name;
        // Without a byte-order mark UTF-16 is read as little-endian, the order the engine writes.
        if (encoding == 1 && !(bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")))
            from = "UTF-16LE";
        auto converted = convert(bytes, from, kEncodings[encoding].name);
        if (!converted) return converted;
        text = std::move(*converted);
    }
    // Tested after conversion, so a mark that survives decoding is dropped whatever the encoding;
    // left in, it would become part of the first cell.
    if (text.starts_with(kBom)) text.erase(0, kBom.size());
    return text;
}

// A quote of zero is handed to the splitter as an empty string. The result is dereferenced
// unchecked, which holds only as long as the reading is lenient.
Rows split_delimited(std::string_view text, char32_t separator, char32_t quote) {
    const std::string sep = utf8_of(separator);
    const std::string q = quote ? utf8_of(quote) : std::string();
    // Lenient reading never fails.
    return *vorn::delimited::split(text, {.separator = sep, .quote = q, .strict = false});
}

// Decides whether a standard cell becomes a number: an optional sign, digits with at most one
// point, an optional exponent and nothing else. "-.5", "5." and "1e3" pass; "1,5", " 1", "1e" and
// "inf" stay text. "007" passes too, so keeping it as text takes another column kind.
bool is_plain_number(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    auto is_digit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    while (is_digit(i)) ++i, ++digits;
    if (i < t.size() && t[i] == '.') ++i;
    while (is_digit(i)) ++i, ++digits;
    // Refuses a lone sign or point, and also the empty text, for which front() further down would
    // be undefined.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (is_digit(i)) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    if (i != t.size()) return false;
    // A value past the double range stays text rather than becoming an infinity.
    std::string_view unsigned_part = t.front() == '+' ? t.substr(1) : t;
    // from_chars accepts a leading minus but no plus, hence the cut above.
    double value = 0;
    auto [end, ec] =
        std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
    return ec == std::errc() && end == unsigned_part.data() + unsigned_part.size() && std::isfinite(value);
}

// Renders the rows as one table. Columns past the end of column_kinds count as standard, so an
// empty span means that every column is kept and numbers are recognised.
std::string flat_sheet(const Rows& rows, std::span<const std::uint64_t> column_kinds, std::string_view name) {
    std::string out =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" )"
        R"(office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name=")";
    put_escaped(out, name, true);
    out += "\">\n";
    // A table holds at least one row.
    if (rows.empty()) out += "<table:table-row><table:table-cell/></table:table-row>\n";
    for (const auto& row : rows) {
        out += "<table:table-row>";
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::uint64_t kind = c < column_kinds.size() ? column_kinds[c] : kColumnStandard;
            // A skipped column leaves no cell behind, so later ones move left: with the second
            // column skipped, a, b, 5 becomes a, 5.
            if (kind == kColumnSkipped) continue;
            const std::string& text = row[c];
            // An empty field still needs its cell, or the fields after it would slide one column
            // to the left.
            if (text.empty()) {
                out += "<table:table-cell/>";
            } else if (kind == kColumnStandard && is_plain_number(text)) {
                // The text goes in unescaped: is_plain_number has limited it to digits, signs, a
                // point and an exponent letter.
                out += fmt::format(R"(<table:table-cell office:value-type="float" office:value="{}">)", text);
                put_paragraph(out, text);
                out += "</table:table-cell>";
            } else {
                put_text_cell(out, text);
            }
        }
        out += "</table:table-row>\n";
    }
    out += "</table:table></office:spreadsheet></office:body></office:document>\n";
    return out;
}

vorn::Result<std::string> path_of_file_url(std::string_view url) {
    constexpr std::string_view kScheme = "file://";
    auto bad = [] { return vorn::fail(vorn::ErrorKind::InvalidInput, "no local file URL"); };
    if (!url.starts_with(kScheme) || url.size() == kScheme.size() || url[kScheme.size()] != '/') return bad();
    std::string path;
    // Starts at the third slash, which is the root of the path.
    for (std::size_t i = kScheme.size(); i < url.size(); ++i) {
        if (url[i] != '%') {
            path += url[i];
            continue;
        }
        unsigned value = 0;
        // Two characters must follow the percent sign, and the parse has to consume both, so "%4"
        // at the end and "%4g" are refused.
        if (i + 2 >= url.size() ||
            std::from_chars(url.data() + i + 1, url.data() + i + 3, value, 16).ptr != url.data() + i + 3)
            return bad();
        path += static_cast<char>(value);
        i += 2;
    }
    // A "%00" would end the path early once it is passed on as a C string.
    if (path.find('\0') != std::string::npos) return bad();
    return path;
}

// Judges by the extension alone, without regard to case. A URL that is no local file URL is tested
// as plain text, so it can still match.
bool is_delimited_url(std::string_view url) {
    auto path = path_of_file_url(url);
    std::string ext = fs::path(path ? *path : std::string(url)).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".csv" || ext == ".tsv" || ext == ".tab";
}

vorn::Result<std::uint64_t> load_delimited_as_sheet(const ffi::Office& office, std::string_view url,
                                                    char32_t separator, char32_t quote,
                                                    std::uint64_t encoding,
                                                    std::span<const std::uint64_t> column_kinds) {
    auto path = path_of_file_url(url);
    if (!path) return vorn::fail(path.error());
    auto bytes = read_whole(*path);
    if (!bytes) return vorn::fail(bytes.error());
    auto text = decode_delimited(*bytes, encoding);
    if (!text) return vorn::fail(text.error());
    Rows rows = split_delimited(*text, separator, quote);
    std::size_t columns = 0;
    for (const auto& row : rows) {
        // Counts only the columns that flat_sheet will write, so skipped ones do not use up the
        // sheet's limit: three fields with one skipped count as two.
        std::size_t kept = 0;
        for (std::size_t c = 0; c < row.size(); ++c)
            kept += !(c < column_kinds.size() && column_kinds[c] == kColumnSkipped);
        columns = std::max(columns, kept);
    }
    // Both limits are tested before anything is written, so a text that is too large leaves no
    // temporary file.
    if (rows.size() > kSheetRows)
        return vorn::fail(vorn::ErrorKind::InvalidData,
                          fmt::format("the text has {} rows; a sheet holds {}", rows.size(), kSheetRows));
    if (columns > kSheetColumns)
        return vorn::fail(vorn::ErrorKind::InvalidData,
                          fmt::format("the text has {} columns; a sheet holds {}", columns, kSheetColumns));
    // sheet stays in scope until the function returns, so the file is there for the whole of
    // load_document and is removed afterwards, whether the load succeeded or failed.
    auto sheet = TempSheet::write(flat_sheet(rows, column_kinds, sheet_name(url)));
    if (!sheet) return vorn::fail(sheet.error());
    // The engine is given the temporary file's URL, not the caller's, which is only read here.
    auto id = load_document(office, vorn_ipc::file_url(sheet->path()), std::nullopt, "");
    if (!id) return vorn::fail(id.error());
    log::info(kTextTarget, "lok-worker: read {} as {} rows of {} columns, split by {}", url, rows.size(),
              columns, quoted_char(separator));
    return id;
}

}  // namespace vorn_lok::worker
