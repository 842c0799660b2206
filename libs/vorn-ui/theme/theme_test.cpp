/*
 * Drives the theme code from three ends: the environment overrides by themselves, a reload called
 * directly on a folder, and the whole chain from a change on disk to a repainted window. The theme
 * in force is app-wide state, so the fixture resets it before a test and ends the watch
 * afterwards. Results are read from the global Theme, the stored Omarchy theme and the captured
 * log. Transitions run on a virtual clock that has to be advanced before colours are compared,
 * while the watcher's thread lives in real time, so the tests that need both either pace them
 * together or drop the virtual clock.
 */
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <filesystem>

#include "vorn-platform/core_test_support.hpp"
#include "vorn-ui/settings/watch_retry.hpp"
#include "vorn-ui/theme/omarchy/colors.hpp"
#include "vorn-ui/theme/theme.hpp"
#include "vorn-ui/theme/watch.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/feedback/messages.hpp"
#include "vorn-widgets/feedback/update_banner.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_ui::theme;
using vorn_platform::logging::Level;
using vorn_platform::testing::EnvScope;
using vorn_qt::testing::logged;
using vorn_qt::testing::was_logged;
using vorn_widgets::theme::Theme;
using vorn_widgets::theme::ThemeMode;

namespace {

constexpr std::string_view kThemeTarget = "vorn_ui::theme";
// Has to equal kTarget in watch.cpp: the log lookups pass the target along with the text, so a
// rename there breaks the expectations here.
constexpr std::string_view kWatch = "vorn_ui::theme::watch";

// A window that paints itself in the theme's background, as every shell surface does.
class Surface : public QWidget {
  public:
    Surface() {
        resize(40, 40);
        // The palette is read at paint time and not stored in the widget, so a repaint is all a
        // theme change needs.
        connect(&Theme::global(), &Theme::changed, this, [this] { update(); });
    }
    // grab() renders the widget through paintEvent, so the colour comes from the theme of this
    // moment. The pixel at 20, 20 is the middle of the 40 by 40 window; a test that enlarges the
    // window should not rely on this.
    QColor shown() { return grab().toImage().pixelColor(20, 20); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::global().palette.bg.qcolor());
    }
};

// An Omarchy "current" folder in a temp dir: theme.name and a `theme` symlink to a fixture theme.
class OmarchyFolder {
  public:
    OmarchyFolder() : root_(vorn_test_support::make_temp_dir("vorn-omarchy")) {}
    // The error code overload keeps a failed clean-up from throwing out of a destructor.
    // remove_all deletes the `theme` symlink itself and does not follow it, so the fixture themes
    // stay on disk.
    ~OmarchyFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Points `theme` at the fixture theme (or at an empty folder for ""), as a theme switch does.
    void use(const std::string& theme, const std::string& name) {
        const fs::path target =
            theme.empty() ? root_ / "empty" : fs::path(VORN_OMARCHY_FIXTURE) / "themes" / theme;
        fs::create_directories(root_ / "empty");
        // The new link is made beside the old one and renamed over it, so `theme` exists at every
        // moment of a switch and a reload cannot mistake the gap for a missing colors.toml. The
        // rename also uses up `theme.new`, which leaves the name free for the next call.
        const fs::path link = current() / "theme", staged = current() / "theme.new";
        fs::create_directories(current());
        fs::create_directory_symlink(target, staged);
        fs::rename(staged, link);
        // Written after the link has moved, so one switch raises several events in the watched
        // folder. The newline at the end makes the reload trim the name.
        vorn_test_support::write_file(current() / "theme.name", name + "\n");
    }
    fs::path current() const { return root_ / "current"; }
    fs::path root() const { return root_; }

  private:
    fs::path root_;
};

// Gives each test the default settings, no stored theme and no overrides from the developer's own
// environment. Tests that start a watch need the clean-up in TearDown, since the watch is held in
// a static and would run on into the next test.
class ThemeTest : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        env_.set("VORN_APPEARANCE", std::nullopt).set("VORN_OMARCHY_SYNC", std::nullopt);
        env_.set("VORN_REDUCE_MOTION", "1");  // the mode changes in one step of the clock
        // Both are globals that outlive a test. The defaults are sync on and the appearance
        // following the system, the combination in which a loaded Omarchy theme is shown.
        theme_settings() = {};
        omarchy_state().reset();
    }
    void TearDown() override {
        // A test's OmarchyFolder is a local and is already deleted here, which the watch may have
        // noticed; stopping first joins its thread before the kit is torn down.
        watch::stop_watching();
        KitTest::TearDown();
    }
    // Lets a started transition finish.
    void settle() { advance(std::chrono::milliseconds(300)); }

    EnvScope env_;
};

// The settings say light and sync off, the opposite of the defaults, so a result that falls back
// to the settings can be told from one that falls back to ThemeSettings{}. The spelling is matched
// exactly: "Dark" is refused with a warning and light stays, while the valid "0" beside it still
// counts. A variable set to the empty text is a bad value and not an unset one.
TEST_F(ThemeTest, EnvironmentOverridesWinOverTheSettingsAndBadValuesAreIgnored) {
    struct Case {
        std::optional<std::string> appearance, sync;
        Appearance expect_appearance;
        bool expect_sync;
        const char* warning;
    } cases[] = {
        {std::nullopt, std::nullopt, Appearance::Light, false, nullptr},
        {"dark", std::nullopt, Appearance::Dark, false, nullptr},
        {"system", "1", Appearance::System, true, nullptr},
        {"Dark", "0", Appearance::Light, false,
         "theme: VORN_APPEARANCE=Dark is not system, light or dark, ignored"},
        {"", "yes", Appearance::Light, false,
         "theme: VORN_APPEARANCE= is not system, light or dark, ignored"},
    };
    SharedSettings settings;
    settings.appearance = Appearance::Light;
    settings.omarchy_sync = false;
    for (const Case& c : cases) {
        // Cleared for each case, so a warning left by an earlier case cannot satisfy a later one.
        vorn_platform::logging::capture_log::clear();
        env_.set("VORN_APPEARANCE", c.appearance).set("VORN_OMARCHY_SYNC", c.sync);
        ThemeSettings got = theme_env(settings);
        EXPECT_EQ(got.appearance, c.expect_appearance) << c.appearance.value_or("unset");
        EXPECT_EQ(got.omarchy_sync, c.expect_sync) << c.sync.value_or("unset");
        if (c.warning) {
            EXPECT_TRUE(was_logged(Level::Warn, kThemeTarget, c.warning));
        }
    }
    // Still in the log after the loop because the last case sets "yes" and the log is cleared at
    // the start of a case, not at its end. The line comes from the platform's environment code,
    // hence the other target.
    EXPECT_TRUE(
        was_logged(Level::Warn, "vorn_platform::env", "env: VORN_OMARCHY_SYNC=yes is not 0 or 1, ignored"));
}

TEST_F(ThemeTest, ALoadedOmarchyThemeShowsWhileTheAppearanceFollowsTheSystem) {
    OmarchyFolder omarchy;
    omarchy.use("nightfall", "Nightfall");
    // Called directly, without a watch, so the result is there on return and just the transition
    // is left to settle.
    ASSERT_TRUE(watch::reload_omarchy_theme(omarchy.current()).has_value());
    settle();
    ASSERT_TRUE(omarchy_state().has_value());
    EXPECT_EQ(omarchy_state()->name, "Nightfall");
    EXPECT_TRUE(was_logged(Level::Info, kThemeTarget, "theme: omarchy Nightfall applied, Dark"));
    EXPECT_EQ(Theme::global().mode, ThemeMode::Dark);
    EXPECT_EQ(Theme::global().palette, omarchy_state()->palette);
    EXPECT_EQ(appearance_preference(), AppearancePreference::Dark);

    // With the appearance on light the theme is kept but not shown; back on system it shows again.
    theme_settings().appearance = Appearance::Light;
    apply_theme(false);
    settle();
    EXPECT_EQ(Theme::global().mode, ThemeMode::Light);
    EXPECT_EQ(Theme::global().palette, vorn_widgets::theme::Palette::light());
    theme_settings().appearance = Appearance::System;
    apply_theme(false);
    settle();
    EXPECT_EQ(Theme::global().palette, omarchy_state()->palette);

    // Sync off: the kit's own colours, the stored theme stays current.
    theme_settings().omarchy_sync = false;
    // Applied at once, so the palette is compared without settle(). The stored theme is still
    // there to compare with: switching sync off hides it and does not discard it.
    apply_theme(true);
    EXPECT_NE(Theme::global().palette, omarchy_state()->palette);
}

// The fixture name carries two spaces on either side and use() adds a newline, yet the log line
// shows the bare name. The palette must land in the light slot alone: filling the dark slot too
// would show light colours in dark mode.
TEST_F(ThemeTest, ALightThemeIsAppliedInLightModeFromItsMarker) {
    OmarchyFolder omarchy;
    omarchy.use("daybreak", "  Daybreak  ");
    ASSERT_TRUE(watch::reload_omarchy_theme(omarchy.current()).has_value());
    settle();
    EXPECT_TRUE(was_logged(Level::Info, kThemeTarget, "theme: omarchy Daybreak applied, Light"));
    EXPECT_EQ(Theme::global().mode, ThemeMode::Light);
    EXPECT_EQ(Theme::global().light_slot.owner, omarchy_state()->palette);
    EXPECT_FALSE(Theme::global().dark_slot.owner.has_value());
}

// Two outcomes that must not be confused: a theme that is present but unusable changes nothing,
// while a theme without colors.toml gives up the stored colours. The steps build on each other,
// since the refusals can prove that something stayed only after nightfall has been loaded.
TEST_F(ThemeTest, ARefusedThemeLeavesTheCurrentColoursAndAMissingFileDropsThem) {
    OmarchyFolder omarchy;
    omarchy.use("nightfall", "Nightfall");
    ASSERT_TRUE(watch::reload_omarchy_theme(omarchy.current()).has_value());
    settle();
    const auto before = Theme::global().palette;

    // A theme of its own whose text cannot be read on it.
    const fs::path bad = omarchy.root() / "grey";
    // Black on #808080 itself reads about 5.3:1 and would pass the 4.5:1 limit. The refusal names
    // the active shade, a colour this file does not set, where the same text reads 4.12:1.
    vorn_platform::testing::write_file(bad / "colors.toml",
                                       "background = \"#808080\"\nforeground = \"#000000\"\n");
    // The old link has to go first, since creating a symlink fails when the name is taken;
    // removing it leaves the fixture theme it points to.
    fs::remove(omarchy.current() / "theme");
    fs::create_directory_symlink(bad, omarchy.current() / "theme");
    EXPECT_FALSE(watch::reload_omarchy_theme(omarchy.current()).has_value());
    EXPECT_TRUE(was_logged(Level::Error, kWatch,
                           "theme: omarchy theme ignored, the current colors stay: " +
                               (omarchy.current() / "theme" / "colors.toml").string() +
                               " is not a usable theme: fg on active reads 4.12:1, needs 4.5:1"));
    EXPECT_EQ(omarchy_state()->name, "Nightfall");
    EXPECT_EQ(Theme::global().palette, before);

    // An unreadable theme name (a folder) refuses too.
    omarchy.use("nightfall", "Nightfall");
    // Opening a folder for reading succeeds and the read then fails, so this goes through the
    // second error branch of read_text and not the one for a failed open.
    fs::remove(omarchy.current() / "theme.name");
    fs::create_directory(omarchy.current() / "theme.name");
    EXPECT_FALSE(watch::reload_omarchy_theme(omarchy.current()).has_value());
    EXPECT_FALSE(logged("theme: omarchy theme ignored, the current colors stay: cannot read " +
                        (omarchy.current() / "theme.name").string() + ": Is a directory (os error 21)")
                     .empty());
    // use() writes theme.name as a plain file, which cannot be done while a folder holds that
    // name.
    fs::remove(omarchy.current() / "theme.name");

    // No colors.toml: the kit's own colours again, once.
    omarchy.use("", "Nothing");
    EXPECT_TRUE(watch::reload_omarchy_theme(omarchy.current()).has_value());
    settle();
    EXPECT_FALSE(omarchy_state().has_value());
    EXPECT_EQ(logged("theme: omarchy theme has no colors.toml, Vorn's own colors again", kWatch).size(), 1u);
    // With nothing stored any more, a second reload succeeds without a log line or another apply,
    // so the count stays at one.
    EXPECT_TRUE(watch::reload_omarchy_theme(omarchy.current()).has_value());
    EXPECT_EQ(logged("theme: omarchy theme has no colors.toml, Vorn's own colors again", kWatch).size(), 1u);
}

TEST_F(ThemeTest, AThemeSwitchOnDiskRecoloursTheRunningWindow) {
    OmarchyFolder omarchy;
    omarchy.use("daybreak", "Daybreak");
    env_.set("VORN_OMARCHY_DIR", omarchy.current().string());
    // Takes the folder from VORN_OMARCHY_DIR, loads daybreak at once and leaves the watch running,
    // so the window opens in the light colours.
    init_theme({});
    Surface window;
    window.show();
    const QColor light = window.shown();
    EXPECT_EQ(light, omarchy_state()->palette.bg.qcolor());

    // The virtual clock is driven at the real clock's pace, so the watch's quiet time and the file events of
    // the switch (delivered by the watcher's thread) meet as they would in the app.
    const auto start = std::chrono::steady_clock::now();
    std::chrono::milliseconds driven{0};
    // Returns true as soon as `done` holds and false when the time is up; with a null `done` it
    // just runs the time out. The clock gets the difference since the last turn: at 130 ms real
    // with 100 ms driven it advances by 30.
    auto run_for = [&](std::chrono::milliseconds span, const std::function<bool()>& done) {
        for (;;) {
            const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            if (real >= span) return false;
            advance(real - driven);  // never ahead of the real clock
            driven = real;
            if (done && done()) return true;
        }
    };
    omarchy.use("nightfall", "Nightfall");
    const QColor night = vorn_widgets::theme::hex("#191a25").qcolor();
    EXPECT_TRUE(run_for(std::chrono::seconds(30), [&] { return window.shown() == night; }));
    // The burst of the switch (a symlink renamed, the name rewritten) gives one reload, and the reload's own
    // reading of the folder starts no other.
    run_for(std::chrono::milliseconds(1600), nullptr);
    EXPECT_EQ(logged("theme: omarchy Nightfall applied, Dark", kThemeTarget).size(), 1u);
}

// HOME points at an empty folder as well, because the machine running the test may have an Omarchy
// folder of its own that would be found without the variable.
TEST_F(ThemeTest, NoOmarchyFolderLeavesTheKitsColours) {
    EnvScope home;
    home.set("VORN_OMARCHY_DIR", std::nullopt)
        .set("HOME", vorn_test_support::make_temp_dir("vorn-home").string());
    init_theme({});
    EXPECT_TRUE(was_logged(Level::Info, kThemeTarget, "theme: no Omarchy on this machine"));
    EXPECT_FALSE(omarchy_state().has_value());
}

TEST_F(ThemeTest, AFolderThatCannotBeWatchedIsReadOnceAndSaysSo) {
    OmarchyFolder omarchy;
    omarchy.use("nightfall", "Nightfall");
    const fs::path file = omarchy.root() / "not-a-folder";
    vorn_test_support::write_file(file, "");
    // A plain file stands where the folder should be. The first read fails on it, and the watch is
    // still attempted; its own error line is the one checked here.
    watch::watch_omarchy_folder(file);
    EXPECT_TRUE(was_logged(Level::Error, kWatch,
                           "theme: omarchy sync does not follow changes: cannot watch " + file.string() +
                               ": Not a directory (os error 20)"));
}

TEST_F(ThemeTest, AWatcherFailureIsLoggedAndTheWatchGoesOn) {
    OmarchyFolder omarchy;
    omarchy.use("daybreak", "Daybreak");
    vorn_qt::set_clock(nullptr);  // the pauses after the failures and the quiet time pass in real time
    // Makes the watcher's first three waits fail. Each failure is logged and followed by a pause,
    // so three equal lines show that the thread came back after each one.
    vorn_ui::settings::testing::poll_failures = 3;
    watch::watch_omarchy_folder(omarchy.current());
    const std::string failure = "theme: watching failed: " + vorn::Error::from_errno(ENOMEM).message;
    ASSERT_TRUE(wait_until([&] { return logged(failure, kWatch).size() == 3; }, std::chrono::seconds(30)));
    EXPECT_TRUE(was_logged(Level::Warn, kWatch, failure));

    // A switch made after the failures has to arrive through the same watch, which proves the
    // thread did not give up.
    omarchy.use("nightfall", "Nightfall");
    EXPECT_TRUE(wait_until([] { return omarchy_state() && omarchy_state()->name == "Nightfall"; },
                           std::chrono::seconds(30)));
}

// Checks that the pictures can be written and compares no pixels; they are there to be looked at.
// The files are named after the theme, such as omarchy-daybreak.png.
TEST_F(ThemeTest, WritesScreenshotsOfTheKitInOmarchyColours) {
    using vorn_widgets::buttons::Button;
    using vorn_widgets::buttons::ButtonVariant;
    using vorn_widgets::feedback::Banner;
    using vorn_widgets::feedback::MessageKind;
    using vorn_widgets::feedback::UpdateBanner;
    using vorn_widgets::feedback::UpdateState;
    OmarchyFolder omarchy;
    for (const char* theme : {"daybreak", "nightfall"}) {
        omarchy.use(theme, theme);
        ASSERT_TRUE(watch::reload_omarchy_theme(omarchy.current()).has_value());
        settle();
        Surface window;
        window.resize(560, 220);
        // Widgets take the window as parent and the layouts hang from its layout, so everything
        // made with `new` goes when the window leaves scope at the end of the turn.
        auto* column = new QVBoxLayout(&window);
        auto* update = new UpdateBanner("update-banner", "0.1.9", &window);
        update->set_on_download([] {});
        update->set_on_dismiss([] {});
        update->set_state(UpdateState::Available);
        column->addWidget(update);
        column->addWidget(
            new Banner("warning", "The document engine stopped.", MessageKind::Warning, &window));
        column->addWidget(new Banner("error", "The update did not finish.", MessageKind::Danger, &window));
        auto* row = new QHBoxLayout;
        for (auto [id, variant] :
             {std::pair{"primary", ButtonVariant::Primary}, std::pair{"secondary", ButtonVariant::Secondary},
              std::pair{"danger", ButtonVariant::Danger}, std::pair{"link", ButtonVariant::Link}}) {
            auto* b = new Button(id, QString::fromUtf8(id), &window);
            b->set_variant(variant);
            row->addWidget(b);
        }
        column->addLayout(row);
        EXPECT_TRUE(vorn_qt::testing::grab_png(
            &window, vorn_qt::testing::screenshot_dir() / (std::string("omarchy-") + theme + ".png")));
    }
}

}  // namespace
