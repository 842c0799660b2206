/*
 * Tests the kit's start, the theme's timed palette changes and two small change trackers. The
 * start tests swap the global asset source and compare global state, log records and key bindings
 * before and after init(). The switching tests advance a virtual clock by hand, so the palette at
 * a given millisecond can be computed with the same easing calls and compared exactly. Theme,
 * keymap and asset source are shared by the whole process, which is why the start test measures
 * against a snapshot and does not assume a blank state.
 */
#include "vorn-widgets/lib.hpp"

#include <QFontDatabase>
#include <QWidget>

#include <cstring>
#include <set>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/motion/duration.hpp"
#include "vorn-widgets/theme/color.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::theme;
using namespace std::chrono_literals;
using vorn_platform::logging::Level;
using vorn_qt::testing::was_logged;

namespace {

// Compares raw bytes, with no tolerance for rounding: an expected blend has to be computed through
// the same mix and easing functions as the theme's.
bool same(const Palette& a, const Palette& b) { return std::memcmp(&a, &b, sizeof(Palette)) == 0; }

// Serves the real assets except for three paths, which it reports as absent and not as errors.
class Missing final : public vorn_qt::AssetSource {
  public:
    vorn::Result<std::optional<std::span<const std::byte>>> load(std::string_view path) const override {
        if (path == "fonts/Inter-Italic.ttf" || path == "icons/x.svg" || path == "maps/countries.geojson")
            return std::optional<std::span<const std::byte>>{};
        return Assets().load(path);
    }
    // Empty although load() serves files: the expected count of 3 shows that the check goes by
    // loading, not by this listing.
    std::vector<std::string> list(std::string_view) const override { return {}; }
};

class Start : public vorn_qt::testing::GuiTest {};
class Switching : public test::KitTest {};

// Runs first in its own process under ctest; run in one process with the others it checks only what a
// failed start must leave alone.
TEST_F(Start, AMissingAssetFailsBeforeAnythingIsInstalled) {
    const bool theme_before = Theme::is_installed();
    const bool fonts_before = QFontDatabase::families().contains("IBM Plex Sans");
    // The count is compared with itself after the failed start, so bindings left by an earlier
    // test do not matter.
    const std::size_t bindings_before = vorn_qt::actions::keymap().bindings().size();
    vorn_qt::set_asset_source(std::make_shared<Missing>());
    auto status = init();
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message,
              "vorn: the asset source lacks 3 of Vorn's files, first fonts/Inter-Italic.ttf: not found; pass "
              "`vorn_widgets::Assets`, or `Assets::before` your own, to `vorn_qt::set_asset_source`");
    EXPECT_EQ(Theme::is_installed(), theme_before);
    EXPECT_EQ(QFontDatabase::families().contains("IBM Plex Sans"), fonts_before);
    EXPECT_EQ(vorn_qt::actions::keymap().bindings().size(), bindings_before);
    // The missing log line shows that the start ended before the font step, even where the
    // families were registered earlier.
    EXPECT_TRUE(vorn_qt::testing::logged("assets: registering 7 fonts").empty());

    // Clearing the source makes init() fall back to its empty one, so every file it checks for is
    // missing.
    vorn_qt::set_asset_source(nullptr);
    auto none = init();
    ASSERT_FALSE(none.has_value());
    EXPECT_TRUE(
        none.error().message.starts_with("vorn: the asset source lacks 322 of Vorn's files, first "
                                         "fonts/Inter-Italic.ttf: not found;"));
}

TEST_F(Start, RunsItsStepsInOrder) {
    vorn_qt::set_asset_source(std::make_shared<Assets>());
    ASSERT_TRUE(init().has_value());
    auto records = vorn_platform::logging::capture_log::records();
    std::vector<std::string> lines;
    for (auto& r : records) lines.push_back(r.target + " " + r.message);
    // Gives the position of the first matching line, or lines.size() when there is none.
    auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const auto checked = at("vorn_widgets assets: the app's source loads all of Vorn's files");
    const auto fonts = at("vorn_widgets::assets assets: registering 7 fonts");
    // Both positions are checked against the size first: a missing font line would sit at
    // lines.size() and still pass as later than the check.
    ASSERT_LT(checked, static_cast<long>(lines.size()));
    ASSERT_LT(fonts, static_cast<long>(lines.size()));
    EXPECT_LT(checked, fonts);
    EXPECT_TRUE(QFontDatabase::families().contains("IBM Plex Sans"));

    Theme& t = Theme::global();
    EXPECT_EQ(t.mode, ThemeMode::Light);
    EXPECT_TRUE(same(t.palette, Palette::light()));
    EXPECT_FALSE(t.light_slot.owner || t.dark_slot.owner);
    EXPECT_EQ(t.ui_font, "Inter");
    EXPECT_EQ(t.code_font, "JetBrains Mono");
    EXPECT_EQ(t.epoch, 0u);
    EXPECT_EQ(t.radius_scale, 1.0f);
    EXPECT_EQ(t.text_scale, 1.0f);
    EXPECT_FALSE(t.reduced_motion);
    EXPECT_EQ(t.density, Density::Regular);
    EXPECT_EQ(t.platform, Platform::Linux);

    // A set, so the order of binding does not matter. The text is built from the first key of each
    // binding, which is enough for single-key bindings.
    std::set<std::string> focus;
    for (const auto& b : vorn_qt::actions::keymap().bindings())
        if (b.context_text == "VornFocus") focus.insert(b.keys[0].text() + " " + b.action);
    EXPECT_EQ(focus,
              (std::set<std::string>{"tab vorn::FocusNext", "f6 vorn::FocusNext", "shift-tab vorn::FocusPrev",
                                     "shift-f6 vorn::FocusPrev", "f10 vorn::OpenMenuBar"}));

    // The focus keys reach a focus scope's handler through the dispatcher.
    QWidget scope;
    vorn_qt::actions::set_key_context(&scope, "VornFocus");
    // The keys go to the child while context and handlers sit on its parent, so the counts also
    // prove that an action travels up from the focused widget.
    auto* inside = new QWidget(&scope);
    inside->setFocusPolicy(Qt::StrongFocus);
    int next = 0, prev = 0;
    vorn_qt::actions::on_action(&scope, "vorn::FocusNext", [&] { return ++next; });
    vorn_qt::actions::on_action(&scope, "vorn::FocusPrev", [&] { return ++prev; });
    // Tab and f6 give next = 2; shift-tab and twice shift-f6 give prev = 3.
    vorn_qt::testing::send_keys(inside, "tab f6 shift-tab shift-f6 shift-f6");
    EXPECT_EQ(next, 2);
    EXPECT_EQ(prev, 3);
}

// Steps run every 8 ms over a 280 ms transition, so advancing to a time between two steps shows
// the palette of the earlier one.
TEST_F(Switching, AnimatedModeChangeOnTheVirtualClock) {
    Theme& t = Theme::global();
    const Palette light = Palette::light(), dark = Palette::dark();
    int changes = 0;
    QObject::connect(&t, &Theme::changed, [&] { ++changes; });
    t.set_mode(ThemeMode::Dark);
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::theme", "theme: mode -> Dark"));
    EXPECT_EQ(t.mode, ThemeMode::Dark);
    EXPECT_TRUE(same(t.palette, light));  // nothing moves before the first step
    advance(8ms);
    const float t1 = vorn_qt::motion::ease_in_out_cubic(vorn_qt::motion::progress(8ms, 280ms));
    EXPECT_TRUE(same(t.palette, Palette::mix(light, dark, t1)));
    EXPECT_EQ(changes, 1);
    advance(132ms);  // 140 ms: the last step ran at 136 ms
    // Step 17 falls at 17 * 8 = 136 ms; the next would be at 144, after the clock's 140.
    const float t17 = vorn_qt::motion::ease_in_out_cubic(vorn_qt::motion::progress(136ms, 280ms));
    EXPECT_TRUE(same(t.palette, Palette::mix(light, dark, t17)));
    advance(136ms);  // 276 ms: not there yet
    EXPECT_FALSE(same(t.palette, dark));
    // Step 35 falls at 35 * 8 = 280 ms, inside this advance from 276 to 284. That makes 35 change
    // signals in all, and no timer may stay behind.
    advance(8ms);  // 284 ms: the last step writes the target exactly
    EXPECT_TRUE(same(t.palette, dark));
    EXPECT_EQ(clock_.waiting(), 0u);
    EXPECT_EQ(changes, 35);  // a step every 8 ms up to 280 ms
}

// With reduced motion the first 8 ms step already lands on the target and nothing stays scheduled.
// Durations shrink to 1 ms, not to zero, and return in full once the flag is cleared.
TEST_F(Switching, ReducedMotionReachesTheTargetInOneStep) {
    Theme& t = Theme::global();
    t.reduced_motion = true;
    t.set_mode(ThemeMode::Dark);
    advance(8ms);
    EXPECT_TRUE(same(t.palette, Palette::dark()));
    EXPECT_EQ(clock_.waiting(), 0u);
    EXPECT_EQ(motion::duration(200ms), 1ms);
    t.reduced_motion = false;
    EXPECT_EQ(motion::duration(200ms), 200ms);
}

TEST_F(Switching, ANewerChangeTakesOver) {
    Theme& t = Theme::global();
    t.set_mode(ThemeMode::Dark);
    advance(104ms);  // 13 steps
    // A copy, needed because the theme's own palette moves on while this one serves as the start
    // of the expected blend.
    const Palette midway = t.palette;
    EXPECT_FALSE(same(midway, Palette::light()));
    t.set_mode(ThemeMode::Light);
    advance(8ms);
    // The second transition starts from the half-blended palette; the first writes nothing more.
    const float e = vorn_qt::motion::ease_in_out_cubic(vorn_qt::motion::progress(8ms, 280ms));
    EXPECT_TRUE(same(t.palette, Palette::mix(midway, Palette::light(), e)));
    // Longer than a whole transition: if the first one were still running, it would pull the
    // palette back towards dark here.
    advance(400ms);
    EXPECT_TRUE(same(t.palette, Palette::light()));
    EXPECT_EQ(clock_.waiting(), 0u);

    // Switching at once during a transition: the palette jumps, the transition stops writing.
    t.set_mode(ThemeMode::Dark);
    advance(40ms);
    t.set_mode_now(ThemeMode::Light);
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::theme", "theme: mode -> Light, at once"));
    EXPECT_TRUE(same(t.palette, Palette::light()));
    // Gives a transition that was not cancelled the time to write again, which the comparison
    // below would catch.
    advance(400ms);
    EXPECT_TRUE(same(t.palette, Palette::light()));
}

TEST_F(Switching, AnOwnerPaletteWinsForItsMode) {
    Theme& t = Theme::global();
    Palette owner = Palette::dark();
    // One changed colour makes the owner's palette differ from the library's dark one, so the
    // comparisons can tell them apart.
    owner.accent = hex("#ff0000");
    t.set_palette(ThemeMode::Dark, PaletteSlot::of_owner(owner));
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::theme", "theme: Dark palette -> the owner's"));
    advance(400ms);
    EXPECT_TRUE(
        same(t.palette, Palette::light()));  // Light is in force: the change ran between equal palettes
    t.set_mode(ThemeMode::Dark);
    advance(400ms);
    EXPECT_TRUE(same(t.palette, owner));
    // Dark is now in force, so dropping the owner's palette runs a visible transition back to the
    // library's.
    t.set_palette(ThemeMode::Dark, PaletteSlot::library());
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::theme", "theme: Dark palette -> Vorn's"));
    advance(400ms);
    EXPECT_TRUE(same(t.palette, Palette::dark()));
}

// The first value seeds the tracker and counts 0; each later value that differs from the one
// before adds one. Thus true, true, false, false, true gives 0, 0, 1, 1, 2.
TEST(ChangeTrackers, CountsAndSeeds) {
    motion::Changes changes;
    std::vector<std::uint64_t> counts;
    for (bool v : {true, true, false, false, true}) counts.push_back(changes.track(v));
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{0, 0, 1, 1, 2}));

    motion::Seeded fold(true);
    fold.value = false;  // the user folded it
    // Tracking the unchanged seed keeps the user's value. A changed seed overwrites it, as the
    // last line shows: false to true sets the value to true again.
    EXPECT_FALSE(fold.track(true).value);
    EXPECT_FALSE(fold.track(false).value);
    EXPECT_TRUE(fold.track(true).value);
}

}  // namespace
