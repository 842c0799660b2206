/*
 * Checks how binding texts are parsed and turned into platform captions. A table sends each text
 * through parse and hands the result to both captions and single_line. A second test covers the
 * edges of parse and split, including texts that must end the program.
 */
#include "vorn-widgets/typography/keys.hpp"

#include <gtest/gtest.h>

using namespace vorn_widgets::typography::keys;
using P = Platform;
using V = std::vector<std::string>;

TEST(KeyCaptions, PerPlatform) {
    struct Case {
        const char* text;
        // Used for both parsing and captions: it decides what "secondary" becomes as well as how
        // the modifiers are written.
        Platform platform;
        V captions;
        const char* line;
    } cases[] = {
        {"secondary-shift-p", P::Linux, {"Ctrl", "Shift", "P"}, "Ctrl+Shift+P"},
        // Modifiers always come in the order control, alt, shift, platform, function.
        {"secondary-shift-p", P::Mac, {"⇧", "⌘", "P"}, "⇧⌘P"},
        {"secondary-s", P::Windows, {"Ctrl", "S"}, "Ctrl+S"},
        {"alt-enter", P::Mac, {"⌥", "↩"}, "⌥↩"},
        {"alt-enter", P::Windows, {"Alt", "Enter"}, "Alt+Enter"},
        {"super-x", P::Windows, {"Win", "X"}, "Win+X"},
        {"super-x", P::Linux, {"Super", "X"}, "Super+X"},
        {"fn-shift-alt-ctrl-super-f6",
         P::Linux,
         {"Ctrl", "Alt", "Shift", "Super", "Fn", "F6"},
         "Ctrl+Alt+Shift+Super+Fn+F6"},
        {"fn-shift-alt-ctrl-cmd-f6", P::Mac, {"⌃", "⌥", "⇧", "⌘", "fn", "F6"}, "⌃⌥⇧⌘fnF6"},
        {"escape", P::Mac, {"⎋"}, "⎋"},
        {"escape", P::Linux, {"Esc"}, "Esc"},
        {"shift-tab", P::Linux, {"Shift", "Tab"}, "Shift+Tab"},
        {"delete", P::Mac, {"⌦"}, "⌦"},
        {"backspace", P::Linux, {"Backspace"}, "Backspace"},
        {"pagedown", P::Mac, {"PgDn"}, "PgDn"},
        {"up", P::Linux, {"↑"}, "↑"},
        {"space", P::Mac, {"Space"}, "Space"},
    };
    for (const auto& c : cases) {
        auto ks = parse(c.text, c.platform);
        EXPECT_EQ(captions(ks, c.platform), c.captions) << c.text;
        EXPECT_EQ(single_line(ks, c.platform), c.line) << c.text;
    }
}

TEST(KeyCaptions, SecondaryIsRewrittenOnlyAsAWholePart) {
    EXPECT_TRUE(parse("secondary-s", P::Linux).control);
    EXPECT_TRUE(parse("secondary-s", P::Mac).platform);
    EXPECT_FALSE(parse("secondary-s", P::Mac).control);
    // The part is left as written and then refused as an unknown modifier. EXPECT_DEATH runs the
    // call in a child process, so the test itself goes on.
    EXPECT_DEATH(parse("secondaryx-s", P::Linux), "bad keystroke secondaryx-s: unknown modifier secondaryx");
    // No key follows the last hyphen; the pattern leaves the reason open.
    EXPECT_DEATH(parse("ctrl-", P::Linux), "bad keystroke ctrl-: ");
    // Leading, doubled and trailing blanks add no empty keystrokes, and the chords keep their
    // written order.
    auto chords = split("  ctrl-k  ctrl-s ", P::Linux);
    // Must be fatal, since chords[1] is read next.
    ASSERT_EQ(chords.size(), 2u);
    EXPECT_EQ(captions(chords[1], P::Linux), (V{"Ctrl", "S"}));
    EXPECT_TRUE(split("", P::Linux).empty());
}
