/*
 * Turns message keys into display text. An I18n gathers catalogs whose key sets must agree; a
 * lookup takes the one with the active locale's tag, fills the placeholders and marks
 * right-to-left text. `text` stops when that catalog or key is absent, while `tr` goes on to the
 * built-in tables. Catalogs hold views, so the data handed to them must outlive the I18n. One
 * optional instance, shared by install, uninstall and installed, serves the whole process.
 */
#include "vorn-widgets/i18n/i18n.hpp"

#include <algorithm>
#include <array>

#include "vorn-base/contract.hpp"
#include "vorn-widgets/i18n/builtin.hpp"

namespace vorn_widgets::i18n {

namespace {

constexpr std::array<Locale, 7> builtin_locales = {{
    {"en-US", "English (US)", ",", ".", "%-m/%-d/%y", false},
    {"en-GB", "English (UK)", ",", ".", "%d/%m/%Y", false},
    {"de-DE", "Deutsch", ".", ",", "%d.%m.%y", false},
    {"fr-FR", "Français", "\u202f", ",", "%d/%m/%Y", false},
    {"ja-JP", "日本語", ",", ".", "%Y/%m/%d", false},
    {"zh-CN", "中文", ",", ".", "%Y/%-m/%-d", false},
    {"he-IL", "עברית", ",", ".", "%-d.%-m.%Y", true},
}};

// A zero-width character with strong right-to-left direction: a text that opens with Latin letters
// still reads as right-to-left where the direction comes from the first strong character.
constexpr std::string_view rtl_mark = "\u200f";

// The keys come out of hash maps in no fixed order, so they are sorted to keep the stop message
// stable.
std::string key_list(std::vector<std::string_view> keys) {
    std::sort(keys.begin(), keys.end());
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ", ";
        out += '"';
        out += keys[i];
        out += '"';
    }
    return out + "]";
}

std::optional<I18n>& global() {
    static std::optional<I18n> g;
    return g;
}

QString shared(const std::string& text, bool rtl) {
    return QString::fromUtf8(rtl ? std::string(rtl_mark) + text : text);
}

}  // namespace

Locale Locale::by_tag(std::string_view tag) {
    for (const Locale& l : builtin_locales)
        if (l.tag == tag) return l;
    vorn::contract_stop("no locale " + std::string(tag));
}

std::span<const Locale> locales() { return builtin_locales; }

// Copies the text before each brace, appends the value and cuts the message behind the closing
// brace. In "Quit {app}" the braces are at 5 and 9, so the name is the 3 characters from 6. Values
// go straight to the output and are not scanned again, so braces inside a value stay as they are.
std::expected<std::string, std::string> format_args(std::string_view message, std::span<const Arg> args) {
    std::string out;
    out.reserve(message.size());
    for (;;) {
        auto open = message.find('{');
        if (open == std::string_view::npos) {
            out += message;
            return out;
        }
        out += message.substr(0, open);
        auto close = message.find('}', open + 1);
        if (close == std::string_view::npos) return std::unexpected(std::string("a { without }"));
        auto name = message.substr(open + 1, close - open - 1);
        auto arg = std::find_if(args.begin(), args.end(), [&](const Arg& a) { return a.first == name; });
        if (arg == args.end()) return std::unexpected("no argument " + std::string(name));
        out += arg->second;
        message = message.substr(close + 1);
    }
}

I18n::I18n(std::string_view tag) : locale_(Locale::by_tag(tag)) {}

I18n&& I18n::catalog(std::string_view tag, std::span<const Pair> pairs) && {
    const Locale locale = Locale::by_tag(tag);
    // The tag is taken from the built-in record, whose text lives as long as the program; the
    // caller's `tag` may not.
    Catalog c{locale.tag, {}};
    for (const auto& [key, message] : pairs) c.messages.emplace(key, message);
    // emplace skips a key it already holds, so a repeat shows as a map smaller than the input.
    if (c.messages.size() != pairs.size()) vorn::contract_stop(std::string(tag) + " repeats a key");
    for (const Catalog& other : catalogs_)
        if (other.tag == locale.tag) vorn::contract_stop(std::string(tag) + " has a catalog");
    if (!catalogs_.empty()) {
        const Catalog& first = catalogs_.front();
        std::vector<std::string_view> missing, extra;
        for (const auto& [key, _] : first.messages)
            if (!c.messages.contains(key)) missing.push_back(key);
        if (!missing.empty())
            vorn::contract_stop(std::string(tag) + " misses " + key_list(missing) + " from " +
                                std::string(first.tag));
        for (const auto& [key, _] : c.messages)
            if (!first.messages.contains(key)) extra.push_back(key);
        if (!extra.empty())
            vorn::contract_stop(std::string(tag) + " has " + key_list(extra) + ", which " +
                                std::string(first.tag) + " lacks");
    }
    catalogs_.push_back(std::move(c));
    // This refers to the object the call was made on, so a chain that starts at a temporary must
    // be moved into an I18n before the statement ends.
    return std::move(*this);
}

const I18n::Catalog* I18n::active_catalog() const {
    for (const Catalog& c : catalogs_)
        if (c.tag == locale_.tag) return &c;
    return nullptr;
}

QString I18n::text(std::string_view key, std::span<const Arg> args) const {
    const Catalog* c = active_catalog();
    if (!c) vorn::contract_stop("no catalog for " + std::string(locale_.tag));
    auto it = c->messages.find(key);
    if (it == c->messages.end())
        vorn::contract_stop("no message " + std::string(key) + " in " + std::string(locale_.tag));
    auto filled = format_args(it->second, args);
    if (!filled)
        vorn::contract_stop(std::string(key) + " in " + std::string(locale_.tag) + ": " + filled.error());
    return shared(*filled, locale_.right_to_left);
}

// emplace destroys an I18n installed before, and with it the catalogs that earlier lookups pointed
// into.
void install(I18n i18n) { global().emplace(std::move(i18n)); }
void uninstall() { global().reset(); }
const I18n* installed() { return global() ? &*global() : nullptr; }

QString tr(std::string_view key, std::span<const Arg> args) {
    const I18n* g = installed();
    std::string_view message;
    if (!g) {
        message = builtin::message("en-US", key);
    } else {
        const I18n::Catalog* c = g->active_catalog();
        // An optional rather than an empty view, so that an empty message in the catalog still
        // counts as found.
        std::optional<std::string_view> own;
        if (c)
            if (auto it = c->messages.find(key); it != c->messages.end()) own = it->second;
        message = own ? *own : builtin::message(g->locale().tag, key);
    }
    auto filled = format_args(message, args);
    if (!filled) vorn::contract_stop(std::string(key) + ": " + filled.error());
    return shared(*filled, g && g->locale().right_to_left);
}

}  // namespace vorn_widgets::i18n
