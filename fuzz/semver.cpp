// Versions as a release record gives them: a version that parses writes back to a text that parses the
// same, and comparing it with a second one is an order (antisymmetric, equal only to its equals).
#include <compare>

#include "fuzz.hpp"
#include "vorn-platform/update/semver.hpp"

using vorn_platform::update::semver::Version;

VORN_FUZZ_TARGET {
    std::string_view text = vorn_fuzz::as_text(data, size);
    auto cut = text.find('\n');
    auto a = Version::parse(text.substr(0, cut));
    if (!a) return 0;
    auto again = Version::parse(a->text());
    vorn_fuzz::check(again && *again == *a && again->text() == a->text(),
                     "a version changes through its text");
    if (cut == std::string_view::npos) return 0;
    auto b = Version::parse(text.substr(cut + 1));
    if (!b) return 0;
    auto ab = *a <=> *b, ba = *b <=> *a;
    vorn_fuzz::check(ab == 0 ? ba == 0 : (ab < 0) == (ba > 0), "version order is not antisymmetric");
    vorn_fuzz::check((ab == 0) == (a->text() == b->text()), "versions compare equal but read differently");
    return 0;
}
