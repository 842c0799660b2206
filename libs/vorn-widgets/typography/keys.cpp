/*
 * Converts binding text into keystrokes and keystrokes into the captions shown for a platform.
 * split cuts a binding at whitespace and hands each piece to parse, which resolves the platform's
 * command key before the actual parsing. In the other direction, captions lists the modifiers and
 * the key, and single_line joins that list into one string.
 */
#include "vorn-widgets/typography/keys.hpp"

#include <QString>

#include <cctype>

#include "vorn-base/contract.hpp"

namespace vorn_widgets::typography::keys {

Keystroke parse(std::string_view text, Platform platform) {
    const std::string_view command = platform == Platform::Mac ? "cmd" : "ctrl";
    std::string rewritten;
    std::size_t start = 0;
    for (;;) {
        auto dash = text.find('-', start);
        auto part =
            text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        // Only a whole part equal to "secondary" is replaced: "secondary-shift-p" becomes
        // "cmd-shift-p" on Mac and "ctrl-shift-p" elsewhere. Empty parts are kept, so a text such
        // as "ctrl--" is rebuilt unchanged.
        rewritten += part == "secondary" ? command : part;
        if (dash == std::string_view::npos) break;
        rewritten += '-';
        start = dash + 1;
    }
    auto parsed = vorn_qt::actions::parse_keystroke(rewritten);
    // A keystroke that can't be parsed ends in a contract stop, so callers get no error value to
    // check.
    if (!parsed) vorn::contract_stop("bad keystroke " + rewritten + ": " + parsed.error().message);
    return *parsed;
}

std::vector<Keystroke> split(std::string_view binding, Platform platform) {
    std::vector<Keystroke> out;
    std::size_t i = 0;
    while (i < binding.size()) {
        while (i < binding.size() && std::isspace(static_cast<unsigned char>(binding[i]))) ++i;
        std::size_t j = i;
        while (j < binding.size() && !std::isspace(static_cast<unsigned char>(binding[j]))) ++j;
        // With trailing whitespace the last pass finds no characters and j equals i; without this
        // check an empty keystroke would go to parse.
        if (j > i) out.push_back(parse(binding.substr(i, j - i), platform));
        i = j;
    }
    return out;
}

std::string key_caption(std::string_view key, Platform platform) {
    const bool mac = platform == Platform::Mac;
    struct Row {
        std::string_view key, mac, other;
    } static constexpr rows[] = {
        {"up", "↑", "↑"},
        {"down", "↓", "↓"},
        {"left", "←", "←"},
        {"right", "→", "→"},
        {"home", "Home", "Home"},
        {"end", "End", "End"},
        {"pageup", "PgUp", "PgUp"},
        {"pagedown", "PgDn", "PgDn"},
        {"space", "Space", "Space"},
        {"tab", "⇥", "Tab"},
        {"enter", "↩", "Enter"},
        {"escape", "⎋", "Esc"},
        {"delete", "⌦", "Del"},
        {"backspace", "⌫", "Backspace"},
    };
    for (const Row& r : rows)
        if (r.key == key) return std::string(mac ? r.mac : r.other);
    // Keys outside the table are upper-cased through QString, which also handles letters beyond
    // ASCII: "f5" becomes "F5" and "é" becomes "É".
    return QString::fromUtf8(key.data(), static_cast<int>(key.size())).toUpper().toStdString();
}

std::vector<std::string> captions(const Keystroke& ks, Platform platform) {
    const bool mac = platform == Platform::Mac;
    std::vector<std::string> out;
    // The order of these checks is the order on screen, whatever order the binding was written in.
    // The key comes last and is always present, so the list is never empty.
    if (ks.control) out.emplace_back(mac ? "⌃" : "Ctrl");
    if (ks.alt) out.emplace_back(mac ? "⌥" : "Alt");
    if (ks.shift) out.emplace_back(mac ? "⇧" : "Shift");
    if (ks.platform) out.emplace_back(mac ? "⌘" : platform == Platform::Windows ? "Win" : "Super");
    if (ks.function) out.emplace_back(mac ? "fn" : "Fn");
    out.push_back(key_caption(ks.key, platform));
    return out;
}

std::string single_line(const Keystroke& ks, Platform platform) {
    std::string out;
    for (const auto& c : captions(ks, platform)) {
        // Mac symbols stand side by side while other platforms get "+": control, shift and p read
        // "⌃⇧P" on Mac and "Ctrl+Shift+P" elsewhere.
        if (!out.empty() && platform != Platform::Mac) out += '+';
        out += c;
    }
    return out;
}

}  // namespace vorn_widgets::typography::keys
