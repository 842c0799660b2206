/*
 * Decides whether a worker may serve requests. EngineClient::handshake fetches the version text
 * and passes it to version_refusal, which reads members through version_field and compares them
 * with the pinned values; then it writes the check document and asks the worker to paint it. The
 * JSON reader is a strict cursor that accepts just what a flat object needs, so broken text and an
 * absent member look the same to its caller. The outcome is kept in handshake_, which leaves
 * Unchecked once and then answers later calls without new work.
 */
#include "vorn-lok/handshake.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>

#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::handshake {

std::string_view pinned_product_version() { return VORN_LOK_PRODUCT_VERSION; }
std::string_view pinned_build_id() { return VORN_LOK_BUILD_ID; }

std::string_view check_document() {
    // Adjacent raw literals join into one text with no line breaks, and the tests hold its size at
    // 729 bytes, so an edit here needs the test changed too. The later count of red pixels relies
    // on the colour #ff0000.
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
           R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
           R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
           R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
           R"(<office:automatic-styles><style:style style:name="T1" style:family="text">)"
           R"(<style:text-properties fo:color="#ff0000" fo:font-size="28pt" fo:font-weight="bold"/>)"
           R"(</style:style></office:automatic-styles>)"
           R"(<office:body><office:text><text:p><text:span text:style-name="T1">verify</text:span></text:p>)"
           R"(</office:text></office:body></office:document>)";
}

namespace {

// A cursor over one flat JSON object; every parse step returns false on the first thing it does not accept.
class FlatReader {
  public:
    explicit FlatReader(std::string_view text) : s_(text) {}

    void skip_ws() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool eat(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool at_end() const { return pos_ == s_.size(); }
    bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

    // The remaining text is clipped to the word's length, so a short rest compares unequal instead
    // of being read past its end. A miss moves nothing, which lets version_field try one word
    // after another. The character after the word is left to the caller: `truex` matches here and
    // then fails for want of a comma or brace.
    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // Moves past a number without keeping its value. After a failure the cursor may stand inside
    // the number, which is why version_field tries this last.
    bool number() {
        eat('-');
        // A leading zero is the whole integer part. For `01` this returns true with the cursor on
        // `1`, and version_field then refuses the text because neither `}` nor `,` follows.
        if (eat('0')) {
        } else if (!digits()) {
            return false;
        }
        if (eat('.') && !digits()) return false;
        if (eat('e') || eat('E')) {
            if (!eat('+')) eat('-');
            if (!digits()) return false;
        }
        return true;
    }

    // Appends to `out` without clearing it, so callers pass an empty string, and a false return
    // can leave part of the text there. Bytes from 0x80 up are copied as they are, with no UTF-8
    // check.
    bool string(std::string& out) {
        if (!eat('"')) return false;
        while (pos_ < s_.size()) {
            // Unsigned, because where char is signed a byte such as 0xC3 would be negative and
            // fall under the control character test below.
            auto c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            if (pos_ >= s_.size()) return false;
            char e = s_[pos_++];
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    std::uint32_t cp = 0;
                    for (int i = 0; i < 4; ++i) {
                        if (pos_ >= s_.size()) return false;
                        int d = hex(s_[pos_++]);
                        if (d < 0) return false;
                        cp = cp * 16 + static_cast<std::uint32_t>(d);
                    }
                    // UTF-8 has no form for surrogate code points, so a half cannot be encoded as
                    // it stands.
                    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
                    put_utf8(out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

  private:
    bool digits() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Three bytes are enough, since four hex digits reach 0xFFFF at most. U+00E9 takes the middle
    // branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits are 0x29, giving 0xA9.
    static void put_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // Borrowed, so the text must outlive the reader. `pos_` moves forward only and stays at or
    // below the size, which keeps `substr` in `literal` from throwing.
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::string> version_field(std::string_view json, std::string_view key) {
    FlatReader r(json);
    std::optional<std::string> found;
    r.skip_ws();
    if (!r.eat('{')) return std::nullopt;
    r.skip_ws();
    // An empty object closes here. Inside the loop a comma must be followed by another name, so
    // `{"a": "x",}` is refused.
    if (!r.eat('}')) {
        while (true) {
            std::string name;
            if (!r.string(name)) return std::nullopt;
            r.skip_ws();
            if (!r.eat(':')) return std::nullopt;
            r.skip_ws();
            if (r.peek('"')) {
                std::string value;
                if (!r.string(value)) return std::nullopt;
                if (name == key) found = std::move(value);
            } else {
                if (!(r.literal("true") || r.literal("false") || r.literal("null") || r.number()))
                    return std::nullopt;
                if (name == key) found.reset();
            }
            r.skip_ws();
            if (r.eat('}')) break;
            if (!r.eat(',')) return std::nullopt;
            r.skip_ws();
        }
    }
    r.skip_ws();
    // The match is held back until the whole text has been read, so `{"a": "x"} x` gives none even
    // though `a` was found.
    if (!r.at_end()) return std::nullopt;
    return found;
}

std::optional<std::string> version_refusal(std::string_view version_text) {
    const std::pair<std::string_view, std::string_view> wanted[] = {
        {"ProductName", kProductName},
        {"ProductVersion", pinned_product_version()},
        {"BuildId", pinned_build_id()},
    };
    for (const auto& [key, value] : wanted) {
        // Members are checked in the order listed and the first fault is the one reported.
        // Unreadable JSON therefore shows up as a missing ProductName.
        auto got = version_field(version_text, key);
        if (!got) return fmt::format("version misses {}: {}", key, version_text);
        if (*got != value) return fmt::format("version {} is {}, not {}", key, *got, value);
    }
    if (version_text.find(pinned_build_id()) == std::string_view::npos)
        return fmt::format("not the pinned build {}: {}", pinned_build_id(), version_text);
    return std::nullopt;
}

}  // namespace vorn_lok::handshake

namespace vorn_lok::client {

namespace fs = std::filesystem;
namespace logging = vorn_platform::logging;

namespace {

// Writes the check document over any earlier copy and gives its canonical path.
vorn::Result<fs::path> write_check_document(const fs::path& profile) {
    fs::path path = profile / handshake::kCheckFileName;
    // O_CLOEXEC keeps the descriptor out of programs started while the file is open, and the umask
    // narrows the 0666.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return vorn::fail_errno(errno);
    std::string_view doc = handshake::check_document();
    while (!doc.empty()) {
        // write may take fewer bytes than offered, so the loop drops what was taken and offers the
        // rest; an interrupted call is repeated.
        ssize_t n = ::write(fd, doc.data(), doc.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close can overwrite errno.
            int code = errno;
            ::close(fd);
            return vorn::fail_errno(code);
        }
        doc.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return vorn::fail_errno(errno);
    std::error_code ec;
    // Resolving the path needs the file to exist, so this comes after the write.
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return vorn::fail(vorn::Error::from_errno(ec.value()));
    return canonical;
}

}  // namespace

void EngineClient::reject(const std::string& reason) {
    logging::warn("vorn_lok::handshake", "lok: {}", reason);
    child_.kill();
    (void)child_.wait();
}

// A settled state answers at once: passed gives success, and failed gives the stored text again
// without a retry.
vorn::Status EngineClient::handshake() {
    if (std::holds_alternative<HandshakeState::Passed>(handshake_.state)) return {};
    if (auto* failed = std::get_if<HandshakeState::Failed>(&handshake_.state))
        return vorn::fail(vorn::Error::other("the worker failed its check: " + failed->text));
    // The folder is taken out before the next assignment destroys the Unchecked value that owns
    // it. The two returns above leave Unchecked as the state here, so std::get finds it.
    fs::path profile = std::move(std::get<HandshakeState::Unchecked>(handshake_.state).profile);
    // Passed before anything is sent, so that the check's own requests do not start another check.
    handshake_.state = HandshakeState::Passed{};

    // Run as a lambda so that each early return reaches the one place below that records a
    // failure.
    auto checked = [&]() -> vorn::Status {
        auto version = version_info();
        // A failed request is passed on without `reject`, so the worker is not killed here for it.
        // A wrong version or a paint without red does kill it.
        if (!version) return vorn::fail(version.error());
        if (auto why = handshake::version_refusal(*version)) {
            reject(*why);
            return vorn::fail(vorn::Error::invalid_data(*why));
        }
        auto check = write_check_document(profile);
        if (!check) return vorn::fail(check.error());
        auto reply = request(RequestKind::SelfCheck, SelfCheckRequest{vorn_ipc::file_url(*check)}.encode());
        if (!reply) return vorn::fail(reply.error());
        auto red = SelfCheckReply::decode(*reply);
        if (!red) return vorn::fail(red.error());
        if (red->red_pixels == 0) {
            std::string why =
                fmt::format("the pinned build {} paints no BGRA red (unpatched, or another order)",
                            handshake::pinned_build_id());
            reject(why);
            return vorn::fail(vorn::Error::invalid_data(why));
        }
        logging::info("vorn_lok::client", "lok: worker up, {}", *version);
        return {};
    }();
    // Replaces the early Passed whichever step went wrong, so even a disk error while writing the
    // document is final for this client.
    if (!checked) handshake_.state = HandshakeState::Failed{checked.error().message};
    return checked;
}

}  // namespace vorn_lok::client
