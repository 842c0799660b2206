// Keys the document view sends to the engine as key events, and the ones it leaves to the text path.
#include <gtest/gtest.h>

#include <gtest/gtest-death-test.h>

#include <optional>

#include "vorn-lok/view/keyboard.hpp"

using namespace vorn_lok::view;
using vorn_qt::actions::Keystroke;

namespace {

// Builds a keystroke with the flags in the order Control, Alt, Shift, Super. The Fn flag keeps its
// default, so no case here covers it.
Keystroke key(std::string name, bool control = false, bool alt = false, bool shift = false,
              bool platform = false) {
    Keystroke k;
    k.key = std::move(name);
    k.control = control;
    k.alt = alt;
    k.shift = shift;
    k.platform = platform;
    return k;
}

// Runs a table of keystrokes through the translation, where an empty code stands for a keystroke
// left to the text path. The refused cases matter as much as the others: a key wrongly accepted
// would be queued as a key event and never reach the text path.
TEST(ViewKeyboard, TranslatesNamedKeysChordsAndFunctionKeys) {
    struct Case {
        const char* name;
        Keystroke keystroke;
        std::optional<std::int32_t> code;
    };
    // Expected codes are a base plus modifier bits, for instance 512 + 25 = 537 for "z". The
    // function key cases test both edges of the range, 1 and 26, and the number syntax: a plus and
    // a leading zero pass, a minus and trailing letters do not.
    const Case cases[] = {
        {"a letter is text", key("a"), std::nullopt},
        {"Control+a", key("a", true), 512 | 0x2000},
        {"Control+Shift+z", key("z", true, false, true), 537 | 0x1000 | 0x2000},
        {"Alt+5", key("5", false, true), 261 | 0x4000},
        {"Super+c selects the chord but is not sent", key("c", false, false, false, true), 514},
        {"space is text", key("space"), std::nullopt},
        {"Control+Space", key("space", true), 1284 | 0x2000},
        {"f12", key("f12"), 779},
        {"f26", key("f26"), 793},
        {"f27", key("f27"), std::nullopt},
        {"f0", key("f0"), std::nullopt},
        {"f+5", key("f+5"), 772},
        {"f05", key("f05"), 772},
        {"f-5", key("f-5"), std::nullopt},
        {"f1x", key("f1x"), std::nullopt},
        {"f alone with Control is the letter f", key("f", true), 517 | 0x2000},
        {"Shift+Tab", key("tab", false, false, true), 5378},
        {"Shift+Left", key("left", false, false, true), 1026 | 0x1000},
        {"Escape", key("escape"), 1281},
        {"Enter", key("enter"), 1280},
        {"Delete", key("delete"), 1286},
        {"pagedown", key("pagedown"), 1031},
        {"Control with a non-ASCII letter", key("é", true), std::nullopt},
        {"Control with an upper-case name", key("A", true), std::nullopt},
        {"Control with punctuation", key("-", true), std::nullopt},
        {"an unknown name", key("menu"), std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = translate_keystroke(c.keystroke);
        // This one asserts, because the lines below read both optionals; a mismatch ends the test,
        // while a wrong code lets the remaining cases run.
        ASSERT_EQ(got.has_value(), c.code.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->key_code, *c.code) << c.name;
            EXPECT_EQ(got->char_code, 0u) << c.name;
        }
    }
}

// Shift+Tab is 1282 + 4096 = 5378.
TEST(ViewKeyboard, TheFieldKeysTranslateFromTheirTexts) {
    EXPECT_EQ(translate_constant_keystroke("tab"), (input::Key{0, 1282}));
    EXPECT_EQ(translate_constant_keystroke("shift-tab"), (input::Key{0, 5378}));
}

// Both stops in the function carry the same message, so these cases hold whether the text fails to
// parse or parses to a keystroke without an engine key.
TEST(ViewKeyboardDeathTest, AKeystrokeTextThatDoesNotTranslateStops) {
    EXPECT_DEATH(translate_constant_keystroke("a"), "a keystroke");
    EXPECT_DEATH(translate_constant_keystroke("nope-nope"), "a keystroke");
}

}  // namespace
