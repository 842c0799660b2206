/*
 * Maps keystrokes to engine key codes and queues them on the view. A base code is looked for among
 * the named keys, then the function keys, then the letters and digits of a chord; the modifier
 * bits are added last. A keystroke without a base code is refused, which hands it to the text
 * path.
 */
#include "vorn-lok/view/keyboard.hpp"

#include <charconv>
#include <string_view>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-lok/view/formula.hpp"
#include "vorn-lok/view/lok_view.hpp"

namespace vorn_lok::view {

namespace {

constexpr std::pair<std::string_view, std::int32_t> kNamedKeys[] = {
    {"down", 1024},   {"up", 1025},        {"left", 1026},     {"right", 1027},  {"home", 1028},
    {"end", 1029},    {"pageup", 1030},    {"pagedown", 1031}, {"enter", 1280},  {"escape", 1281},
    {"tab", kTabKey}, {"backspace", 1283}, {"space", 1284},    {"insert", 1285}, {"delete", 1286},
};

// "f1" to "f26": the digits after the "f" with an optional sign, as a decimal integer that fits 32 bits.
std::optional<std::int32_t> function_key(std::string_view name) {
    if (name.size() < 2 || name[0] != 'f') return std::nullopt;
    std::string_view digits = name.substr(1);
    // `from_chars` takes no leading plus, so it is dropped here. It does take a minus, and the
    // range test below then refuses the number.
    if (digits.front() == '+') digits.remove_prefix(1);
    std::int32_t n = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    if (n < 1 || n > 26) return std::nullopt;
    // "f1" gives 768 and "f26" gives 793.
    return 767 + n;
}

}  // namespace

std::optional<input::Key> translate_keystroke(const vorn_qt::actions::Keystroke& k) {
    bool command = k.control || k.platform || k.alt;
    std::optional<std::int32_t> base;
    for (const auto& [name, code] : kNamedKeys) {
        // Space is a key only with Control, Alt or Super; with Shift alone it remains text.
        if (k.key == name && (name != "space" || command)) base = code;
    }
    if (!base) base = function_key(k.key);
    // A lone "f" gets here because `function_key` wants at least two characters. With Control it
    // becomes 517 | 0x2000.
    if (!base && command && k.key.size() == 1) {
        char c = k.key[0];
        if (c >= 'a' && c <= 'z') base = 512 + (c - 'a');
        if (c >= '0' && c <= '9') base = 256 + (c - '0');
    }
    if (!base) return std::nullopt;
    std::int32_t code = *base;
    if (k.shift) code |= kShiftBit;
    if (k.control) code |= kControlBit;
    if (k.alt) code |= kAltBit;
    return input::Key{0, code};
}

input::Key translate_constant_keystroke(std::string_view text) {
    auto keystroke = vorn_qt::actions::parse_keystroke(text);
    if (!keystroke) vorn::contract_stop("a keystroke");
    auto key = translate_keystroke(*keystroke);
    if (!key) vorn::contract_stop("a keystroke");
    return *key;
}

bool on_key_down(LokView& view, const vorn_qt::actions::Keystroke& k) {
    // Any modifier, Fn included, sends the arrow to the engine even while completions show.
    bool bare = !k.control && !k.alt && !k.shift && !k.platform && !k.function;
    if (bare && !view.shown.functions.empty() && (k.key == "up" || k.key == "down")) {
        move_completion(view, k.key == "down");
        return true;
    }
    auto key = translate_keystroke(k);
    if (!key) return false;
    view.push_input(*key);
    return true;
}

}  // namespace vorn_lok::view
