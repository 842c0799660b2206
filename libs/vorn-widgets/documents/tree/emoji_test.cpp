/*
 * These tests run text through replace_shortcodes with a ShortcodeScan and compare the result byte
 * for byte, then look names up directly through shortcode_emoji. The scan carries the decision
 * from call to call, so a test picks between a fresh scan, a shared one and a reset one.
 */
#include "vorn-widgets/documents/tree/emoji.hpp"

#include <gtest/gtest.h>

namespace vorn_widgets::documents::tree {
namespace {

TEST(Shortcodes, AreReplacedOnlyInRunsThatReadLikeProse) {
    struct Case {
        const char* text;
        const char* out;
    };
    // "::smile:" stays whole because its first candidate follows a colon. In ":smile: ::smile:"
    // the first candidate stands at the run's start and turns replacement on, so the later glued
    // one is replaced too.
    for (const Case& c : {
             Case{":smile: and :rocket:", "\U0001F604 and \U0001F680"},
             Case{"Ship it :+1:", "Ship it \U0001F44D"},
             Case{"Meet at 12:30:45 :smile:", "Meet at 12:30:45 :smile:"},
             Case{"word:smile:", "word:smile:"},
             Case{"word :smile:", "word \U0001F604"},
             Case{":nosuchcode: :smile:", ":nosuchcode: \U0001F604"},
             Case{"::smile:", "::smile:"},
             Case{":smile: ::smile:", "\U0001F604 :\U0001F604"},
             Case{":SMILE:", ":SMILE:"},
             Case{"  :tada:", "  \U0001F389"},
             Case{"no colon here", "no colon here"},
         }) {
        // A new scan for each case keeps one text's decision from leaking into the next.
        ShortcodeScan scan;
        EXPECT_EQ(replace_shortcodes(scan, c.text), c.out) << c.text;
    }
}

TEST(Shortcodes, TheTableCoversTheNamesAuthorsUse) {
    struct Case {
        const char* name;
        const char* emoji;
    };
    for (const Case& c :
         {Case{"grinning", "\U0001F600"}, Case{"laughing", "\U0001F606"}, Case{"satisfied", "\U0001F606"},
          Case{"sweat_smile", "\U0001F605"}, Case{"thumbsup", "\U0001F44D"}, Case{"-1", "\U0001F44E"},
          Case{"heart", "\u2764\uFE0F"}, Case{"100", "\U0001F4AF"}, Case{"white_check_mark", "\u2705"},
          Case{"warning", "\u26A0\uFE0F"}, Case{"mozambique", "\U0001F1F2\U0001F1FF"}}) {
        auto found = shortcode_emoji(c.name);
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_EQ(*found, c.emoji) << c.name;
    }
    // Lookup does not fold case: "smile" is a code, "Smile" is not.
    EXPECT_FALSE(shortcode_emoji("Smile").has_value());
}

TEST(Shortcodes, TheDecisionHoldsForTheRestOfTheRunUntilAReset) {
    ShortcodeScan scan;
    EXPECT_EQ(replace_shortcodes(scan, "at 12:30:45"), "at 12:30:45");
    // The space would allow this code, but "12:30:45" has already turned the run off.
    EXPECT_EQ(replace_shortcodes(scan, " :smile:"), " :smile:");
    reset(scan);
    EXPECT_EQ(replace_shortcodes(scan, " :smile:"), " \U0001F604");
    // A run with no candidate yet remembers what came before: "a" then ":smile:" is a glued word.
    ShortcodeScan glued;
    EXPECT_EQ(replace_shortcodes(glued, "a"), "a");
    EXPECT_EQ(replace_shortcodes(glued, ":smile:"), ":smile:");
}

}  // namespace
}  // namespace vorn_widgets::documents::tree
