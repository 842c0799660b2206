/*
 * These tests run theme text through parse_omarchy_colors, often feed the result to
 * omarchy_palette, and exercise colour_math directly. Theme text comes from fixture files or from
 * short literals, many of them built on kPlain. Expected colours are compared through near when a
 * conversion lies between them and with == when the value should be an exact copy. Error messages
 * are matched in full, so rewording one in the parser or the palette breaks a test here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/theme/omarchy/colors.hpp"
#include "vorn-widgets/theme/color.hpp"

using namespace vorn_ui::theme::omarchy::colors;
using vorn_widgets::theme::contrast;
using vorn_widgets::theme::hex;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

// A file that cannot be opened yields an empty string, which then shows up as a parse failure
// about the missing background.
std::string fixture(const std::string& theme) {
    std::ifstream in(std::string(VORN_OMARCHY_FIXTURE) + "/themes/" + theme + "/colors.toml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks for the whole message at warning level; part of a message does not match.
bool warned(std::string_view message) {
    for (const auto& r : capture_log::records())
        if (r.level == vorn_platform::logging::Level::Warn && r.message == message) return true;
    return false;
}

OmarchyColors parsed(std::string_view text, bool light_mode = false) {
    auto c = parse_omarchy_colors(text, light_mode);
    // A failed parse is recorded without stopping the test, and the caller then receives a default
    // OmarchyColors.
    EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().message);
    return c.value_or(OmarchyColors{});
}

// Compares in RGB because parsed colours have been through HSL. The tolerance of 0.001 is well
// below one 8-bit step, 1 / 255 or about 0.0039, so a channel off by one still fails. Alpha is not
// compared.
bool near(Hsla a, Hsla b) {
    auto x = vorn_widgets::theme::rgba_of(a), y = vorn_widgets::theme::rgba_of(b);
    return std::abs(x.r - y.r) < 1e-3 && std::abs(x.g - y.g) < 1e-3 && std::abs(x.b - y.b) < 1e-3;
}

// The smallest text that parses: the two required colours and nothing else. Its background sums to
// 26 + 27 + 38 = 91, so it counts as dark.
constexpr const char* kPlain = "background = \"#1a1b26\"\nforeground = \"#c0caf5\"\n";

}  // namespace

TEST(OmarchyColors, ReadsTheLinesOfARealThemeFile) {
    OmarchyColors c = parsed(fixture("nightfall"));
    EXPECT_TRUE(near(c.background, hex("#191a25")));
    EXPECT_TRUE(near(c.foreground, hex("#aab2d8")));
    EXPECT_TRUE(near(*c.red, hex("#f4768c")));
    EXPECT_TRUE(near(*c.magenta, hex("#b899f2")));
    EXPECT_TRUE(near(c.bright_foreground, hex("#c3cbf2")));
    EXPECT_TRUE(near(c.selection, hex("#33467c")));  // selection_background before color8
    EXPECT_TRUE(near(*c.accent, hex("#7a9ff0")));
    EXPECT_TRUE(near(*c.orange, hex("#dfaf68")));  // no orange: the yellow
    EXPECT_TRUE(c.dark);

    OmarchyColors day = parsed(fixture("daybreak"), true);
    EXPECT_FALSE(day.dark);
    EXPECT_TRUE(near(*day.red, hex("#c4343f")));  // a value in double quotes with a comment after it
    // The fixture gives no bright red, so the expected value repeats the parser's own step of a
    // fifth towards white.
    EXPECT_TRUE(near(*day.bright_red, vorn_widgets::theme::mix(*day.red, {0, 0, 1, 1}, 0.2f)));
    EXPECT_TRUE(near(day.selection, hex("#d6e1f5")));  // selection_background, in single quotes
}

TEST(OmarchyColors, SkipsLinesItCannotReadAndKeepsTheRest) {
    capture_log::capture();
    // The exact record count below holds only if messages from earlier tests are gone before the
    // parse.
    capture_log::clear();
    // Each line takes a different path: a table header, a comment, a quoted and an unquoted value,
    // a bad value, a bad name, no "=", and quotes around the name. All end in \r\n, so carriage
    // returns are covered as well.
    OmarchyColors c = parsed(
        "[colors]\r\n# a comment = \"#ffffff\"\r\nbackground = \"#101010\"\r\n"
        "foreground=#e0e0e0\r\nred = \"#ff0000;\"\r\nbad*name = \"#00ff00\"\r\nlonely\r\n"
        "'blue' = '#0000ff\r\n");
    EXPECT_TRUE(warned("theme: omarchy colors skip '[colors]', its name has unsupported characters"));
    EXPECT_TRUE(warned("theme: omarchy colors skip 'red', its value has unsupported characters"));
    EXPECT_TRUE(warned("theme: omarchy colors skip 'bad*name', its name has unsupported characters"));
    EXPECT_EQ(capture_log::records().size(), 3u);  // the comment and the line without "=" say nothing
    // The ";" keeps the value out of the map, so red is merely absent. Had it been stored,
    // parse_hex would have failed the whole theme.
    EXPECT_FALSE(c.red.has_value());
    EXPECT_TRUE(near(*c.blue, hex("#0000ff")));  // an unclosed quote runs to the line end, the \r excluded
    EXPECT_TRUE(near(c.foreground, hex("#e0e0e0")));
}

TEST(OmarchyColors, NamesTriedFirstWinAndALaterLineReplacesAnEarlierOne) {
    OmarchyColors c = parsed(
        "bg = \"#000000\"\nbackground = \"#111111\"\nbackground = \"#222222\"\n"
        "fg = \"#eeeeee\"\ncolor1 = \"#aa0000\"\n");
    // "bg" stands first in the text but second in the parser's list of names, so it loses to
    // "background", whose last line wins.
    EXPECT_TRUE(near(c.background, hex("#222222")));
    EXPECT_TRUE(near(c.foreground, hex("#eeeeee")));
    EXPECT_TRUE(near(*c.red, hex("#aa0000")));
}

TEST(OmarchyColors, RefusesMalformedColoursMissingGroupsAndUnknownModes) {
    // The third case shows that an empty value counts as missing. In the accent and color9 cases
    // the characters are all allowed, so the refusal comes from parse_hex and names the key.
    // color9 is read even though the text has no red.
    const std::pair<std::string, std::string> cases[] = {
        {"foreground = \"#ffffff\"\n", "'background' is missing"},
        {"background = \"#000000\"\n", "'foreground' is missing"},
        {"background = \"\"\nforeground = \"#ffffff\"\n", "'background' is missing"},
        {std::string(kPlain) + "accent = #7aa2f7 # the blue\n",
         "key 'accent': '#7aa2f7 # the blue' is not #rrggbb"},
        {std::string(kPlain) + "red = \"#12345\"\n", "key 'red': '#12345' is not #rrggbb"},
        {std::string(kPlain) + "color9 = \"rgb(1,2,3)\"\n", "key 'color9': 'rgb(1,2,3)' is not #rrggbb"},
        {std::string(kPlain) + "mode = \"Dark\"\n", "mode is 'Dark', not dark or light"},
    };
    for (const auto& [text, error] : cases) {
        auto c = parse_omarchy_colors(text, false);
        // Stops the test on an unexpected success, since the next line reads the error.
        ASSERT_FALSE(c.has_value()) << text;
        EXPECT_EQ(c.error().message, error);
    }
    // The quoted form of the same accent line reads the colour between the quotes.
    EXPECT_TRUE(
        near(*parsed(std::string(kPlain) + "accent = \"#7aa2f7\" # the blue\n").accent, hex("#7aa2f7")));
}

TEST(OmarchyColors, ModeComesFromTheFileThenTheMarkerThenTheBackground) {
    // The cases run from strongest source to weakest: an explicit mode beats a dark background, an
    // empty mode gives way to theme_type, "dark" beats the marker, and the marker beats the
    // background. The last three sit around the sum of 383 where dark ends.
    struct Case {
        const char* text;
        bool light_mode;
        bool dark;
    } cases[] = {
        {"background=\"#101010\"\nforeground=\"#eeeeee\"\nmode=\"light\"\n", false, false},
        {"background=\"#101010\"\nforeground=\"#eeeeee\"\nmode=\"\"\ntheme_type=\"light\"\n", false, false},
        {"background=\"#f0f0f0\"\nforeground=\"#111111\"\nmode=\"dark\"\n", true, true},
        {"background=\"#101010\"\nforeground=\"#eeeeee\"\n", true, false},
        {"background=\"#808080\"\nforeground=\"#000000\"\n", false, false},  // 384
        {"background=\"#7f7f7f\"\nforeground=\"#ffffff\"\n", false, true},   // 381
        {"background=\"#7f8080\"\nforeground=\"#ffffff\"\n", false, false},  // 383
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.text, c.light_mode).dark, c.dark) << c.text;
}

TEST(OmarchyPalette, BuildsAReadablePaletteFromARealTheme) {
    // Each theme is paired with its light marker, so both the dark and the light kit palettes
    // serve as a base.
    for (auto [theme, light_mode] : {std::pair{"nightfall", false}, std::pair{"daybreak", true}}) {
        auto built = omarchy_palette(parsed(fixture(theme), light_mode));
        ASSERT_TRUE(built.has_value()) << theme << ": " << built.error().message;
        EXPECT_TRUE(built->lacking.empty()) << theme;
        const Palette& p = built->palette;
        // Both the strongest and the faintest searched foreground must read on all six surfaces.
        for (auto bg : {p.bg, p.surface, p.sunken, p.overlay, p.hover, p.active}) {
            EXPECT_GE(contrast(p.fg, bg), 4.5f) << theme;
            EXPECT_GE(contrast(p.fg_subtle, bg), 4.5f) << theme;
        }
        // Exact equality works here because these fields are copies of one another, with no
        // conversion between.
        EXPECT_EQ(p.tooltip_fg, p.bg);
        EXPECT_EQ(p.ansi[0], p.bg);
        EXPECT_EQ(p.ansi[7], p.fg);
        EXPECT_EQ(p.syntax.variable, p.fg);
    }
}

TEST(OmarchyPalette, FillsMissingColoursFromTheKitAndNamesThem) {
    auto only = omarchy_palette(parsed(kPlain));
    ASSERT_TRUE(only.has_value()) << only.error().message;
    // Compares the order as well as the names, which pins the order of the lookups in
    // omarchy_palette.
    EXPECT_EQ(only->lacking,
              (std::vector<std::string>{"red", "green", "yellow", "blue", "magenta", "cyan", "accent"}));
    EXPECT_EQ(only->palette.accent, Palette::dark().accent);
    EXPECT_EQ(only->palette.shadow, Palette::dark().shadow);  // kept from the built-in palette

    auto blue = omarchy_palette(parsed(std::string(kPlain) + "blue = \"#7aa2f7\"\n"));
    ASSERT_TRUE(blue.has_value());
    // The theme's blue becomes the accent, so neither name may appear among the missing ones.
    EXPECT_TRUE(near(blue->palette.accent, hex("#7aa2f7")));
    EXPECT_EQ(std::count(blue->lacking.begin(), blue->lacking.end(), "accent"), 0);
    EXPECT_EQ(std::count(blue->lacking.begin(), blue->lacking.end(), "blue"), 0);
}

TEST(OmarchyPalette, RefusesAThemeWhoseTextCannotBeMadeReadable) {
    // Black is the better extreme (4.12 against white's 3.95) and still misses 4.5 on `active`.
    auto built = omarchy_palette(parsed("background = \"#808080\"\nforeground = \"#000000\"\n"));
    ASSERT_FALSE(built.has_value());
    // The plain background gives black about 5.3 and hover, the next darkest, still about 4.6. The
    // 14% mix towards black is the first to fall below 4.5, hence "active" in the message.
    EXPECT_EQ(built.error().message, "fg on active reads 4.12:1, needs 4.5:1");
}

TEST(ColourMath, TakesTheFirstReadableCandidateElseTheTarget) {
    const Hsla white{0, 0, 1, 1}, black{0, 0, 0, 1}, grey = hex("#777777");
    const Hsla dark_bg[] = {hex("#101010")};
    EXPECT_EQ(colour_math(white, dark_bg, white, white, 4.5f), white);  // already readable: itself
    // Grey on a grey background never reaches 21: the search ends on the target.
    const Hsla grey_bg[] = {grey};
    // White can only come from the end of the second leg here, as the search starts at grey and
    // passes through black.
    EXPECT_EQ(colour_math(grey, grey_bg, black, white, 21.0f), white);
    // A mid grey on black moves towards white until it first reads at 7.
    Hsla seven = colour_math(grey, std::span<const Hsla>(&black, 1), white, white, 7.0f);
    EXPECT_GE(contrast(seven, black), 7.0f);
    // Mixing by 0 gives the starting grey, which reads about 4.7 on black. This shows that the
    // search had to move to reach 7.
    EXPECT_LT(contrast(vorn_widgets::theme::mix(grey, white, 0.0f), black), 7.0f);
    // Every background must reach the minimum.
    const Hsla both[] = {black, white};
    // No colour can exceed about 4.58 on black and white at once, the square root of 21, so very
    // few greys pass. The steps miss them: #777777 reads about 4.48 on white, and the next step
    // towards black only about 4.3 on black. The search therefore ends on its target.
    EXPECT_EQ(colour_math(grey, both, black, white, 4.5f), white);
}
