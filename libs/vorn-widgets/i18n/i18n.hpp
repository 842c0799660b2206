#pragma once
// Text lookup: the built-in locales, the application's catalogs (the `I18n` global), the strict lookup of
// application texts, the lenient lookup of the kit's own texts and the placeholder filler.
#include <QString>

#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn_widgets::i18n {

struct Locale {
    std::string_view tag;  // "en-US"
    std::string_view native_name;
    std::string_view group_separator;    // one character, UTF-8
    std::string_view decimal_separator;  // one character, UTF-8
    std::string_view date_pattern;       // strftime notation
    bool right_to_left = false;

    // The built-in record of the tag (exact bytes); another text stops the program ("no locale {}").
    static Locale by_tag(std::string_view tag);
};

// The seven built-in locales in order.
std::span<const Locale> locales();

// A named argument: (name, value).
using Arg = std::pair<std::string_view, std::string_view>;
using Args = std::initializer_list<Arg>;
using Pair = std::pair<std::string_view, std::string_view>;

// Fills "{name}" placeholders from the arguments (first equal name wins); the error text is "a { without }"
// or "no argument {}".
std::expected<std::string, std::string> format_args(std::string_view message, std::span<const Arg> args);

class I18n {
  public:
    // An I18n of the locale `tag` with no catalogs; an unknown tag stops the program.
    explicit I18n(std::string_view tag);
    // Adds the catalog of `tag` from program-lifetime (key, message) pairs. The first catalog is the
    // reference: every later one must have exactly its keys. Inconsistent data stops the program.
    I18n&& catalog(std::string_view tag, std::span<const Pair> pairs) &&;

    const Locale& locale() const { return locale_; }
    // The filled message of `key` in the active locale's catalog; never falls back. Missing data stops.
    QString text(std::string_view key, std::span<const Arg> args = {}) const;
    QString text(std::string_view key, Args args) const {
        return text(key, std::span<const Arg>(args.begin(), args.size()));
    }

  private:
    friend QString tr(std::string_view key, std::span<const Arg> args);
    struct Catalog {
        std::string_view tag;
        std::unordered_map<std::string_view, std::string_view> messages;
    };
    const Catalog* active_catalog() const;

    Locale locale_;
    std::vector<Catalog> catalogs_;
};

// Installs the application's I18n (read-only from then on); uninstall() is for tests.
void install(I18n i18n);
void uninstall();
const I18n* installed();

// The kit's lookup: the installed catalog's text when it has the key, else the built-in text of the active
// locale (en-US with no I18n installed). A right-to-left locale gets U+200F in front while an I18n is
// installed.
QString tr(std::string_view key, std::span<const Arg> args = {});
inline QString tr(std::string_view key, Args args) {
    return tr(key, std::span<const Arg>(args.begin(), args.size()));
}

}  // namespace vorn_widgets::i18n
