#include "vorn-platform/update/semver.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>

namespace vorn_platform::update::semver {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool ident_char(char c) { return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }
bool numeric(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), digit); }

vorn::Error bad(std::string m) { return vorn::Error::invalid_data(std::move(m)); }

std::string char_text(std::string_view rest) {
    return rest.empty() ? "end of input" : fmt::format("character '{}'", rest.front());
}

vorn::Result<std::uint64_t> number(std::string_view& rest, const char* part) {
    if (rest.empty())
        return vorn::fail(bad(fmt::format("unexpected end of input while parsing {} version number", part)));
    if (!digit(rest.front()))
        return vorn::fail(
            bad(fmt::format("unexpected {} while parsing {} version number", char_text(rest), part)));
    std::size_t n = 0;
    while (n < rest.size() && digit(rest[n])) ++n;
    if (n > 1 && rest.front() == '0')
        return vorn::fail(bad(fmt::format("invalid leading zero in {} version number", part)));
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + n, value);
    if (ec != std::errc())
        return vorn::fail(bad(fmt::format("value of {} version number exceeds u64::MAX", part)));
    rest.remove_prefix(n);
    return value;
}

vorn::Status dot(std::string_view& rest, const char* after) {
    if (rest.empty())
        return vorn::fail(bad(fmt::format("unexpected end of input while parsing {} version number", after)));
    if (rest.front() != '.')
        return vorn::fail(bad(fmt::format("unexpected {} after {} version number", char_text(rest), after)));
    rest.remove_prefix(1);
    return {};
}

vorn::Result<std::vector<std::string>> identifiers(std::string_view& rest, bool pre) {
    const char* what = pre ? "pre-release identifier" : "build metadata";
    std::vector<std::string> out;
    while (true) {
        std::size_t n = 0;
        while (n < rest.size() && ident_char(rest[n])) ++n;
        std::string_view id = rest.substr(0, n);
        if (id.empty()) {
            if (rest.empty()) return vorn::fail(bad(fmt::format("empty identifier segment in {}", what)));
            return vorn::fail(bad(fmt::format("unexpected {} while parsing {}", char_text(rest), what)));
        }
        if (pre && numeric(id) && id.size() > 1 && id.front() == '0')
            return vorn::fail(bad("invalid leading zero in pre-release identifier"));
        out.emplace_back(id);
        rest.remove_prefix(n);
        if (rest.empty() || rest.front() != '.') return out;
        rest.remove_prefix(1);
    }
}

// Identifier lists by precedence: numeric ones numerically and below alphanumeric ones, which compare as
// ASCII text; a list that is a prefix of the other is lower.
std::strong_ordering compare_ids(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool na = numeric(a[i]), nb = numeric(b[i]);
        if (na && nb) {
            if (a[i].size() != b[i].size()) return a[i].size() <=> b[i].size();
            if (auto c = a[i] <=> b[i]; c != 0) return c;
        } else if (na != nb) {
            return na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = a[i] <=> b[i]; c != 0) {
            return c;
        }
    }
    return a.size() <=> b.size();
}

}  // namespace

vorn::Result<Version> Version::parse(std::string_view text) {
    if (text.empty()) return vorn::fail(bad("empty string, expected a semver version"));
    std::string_view rest = text;
    Version v;
    auto major = number(rest, "major");
    if (!major) return vorn::fail(major.error());
    if (auto d = dot(rest, "major"); !d) return vorn::fail(d.error());
    auto minor = number(rest, "minor");
    if (!minor) return vorn::fail(minor.error());
    if (auto d = dot(rest, "minor"); !d) return vorn::fail(d.error());
    auto patch = number(rest, "patch");
    if (!patch) return vorn::fail(patch.error());
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    if (!rest.empty() && rest.front() == '-') {
        rest.remove_prefix(1);
        auto pre = identifiers(rest, true);
        if (!pre) return vorn::fail(pre.error());
        v.pre = std::move(*pre);
    }
    if (!rest.empty() && rest.front() == '+') {
        rest.remove_prefix(1);
        auto build = identifiers(rest, false);
        if (!build) return vorn::fail(build.error());
        v.build = std::move(*build);
    }
    if (!rest.empty())
        return vorn::fail(bad(fmt::format("unexpected {} after patch version number", char_text(rest))));
    return v;
}

std::string Version::text() const {
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre.empty()) out += "-" + fmt::format("{}", fmt::join(pre, "."));
    if (!build.empty()) out += "+" + fmt::format("{}", fmt::join(build, "."));
    return out;
}

std::strong_ordering Version::operator<=>(const Version& o) const {
    if (auto c = std::tie(major, minor, patch) <=> std::tie(o.major, o.minor, o.patch); c != 0) return c;
    if (pre.empty() != o.pre.empty())
        return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto c = compare_ids(pre, o.pre); c != 0) return c;
    return compare_ids(build, o.build);
}

}  // namespace vorn_platform::update::semver
