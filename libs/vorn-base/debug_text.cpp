#include "vorn-base/debug_text.hpp"

#include <cstdio>

namespace vorn {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i, or -1 for an invalid byte.
long decode(std::string_view s, size_t& i) {
    unsigned char c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return -1;
    }
    long cp = len == 1 ? c : c & (0x7f >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char d = s[i + k];
        if ((d & 0xc0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (d & 0x3f);
    }
    i += len;
    return cp;
}

void append_utf8(std::string& out, long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

}  // namespace

std::string debug_text(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        long cp = decode(text, i);
        if (cp < 0) cp = 0xfffd;
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                // Control characters (C0, DEL and C1) are written as escapes.
                if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) {
                    char buf[24];  // room for any value the compiler thinks `cp` may hold
                    std::snprintf(buf, sizeof buf, "\\u{%lx}", cp);
                    out += buf;
                } else {
                    append_utf8(out, cp);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace vorn
