// The settings window against the real settings store, real files in a private XDG_DATA_HOME and real
// programs standing in for Git.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <fstream>

#include "vorn-platform/apps.hpp"
#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/settings.hpp"
#include "vorn-platform/storage.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/settings/diagnostics_section.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/settings/storage_section.hpp"
#include "vorn-ui/settings/window.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/settings/section.hpp"

namespace fs = std::filesystem;
namespace s = vorn_ui::settings;
namespace w = vorn_ui::settings::window;
using vorn_platform::logging::Level;
using vorn_platform::testing::read_file;
using vorn_platform::testing::write_file;
using vorn_qt::testing::was_logged;
using vorn_widgets::i18n::tr;

namespace {

// Sets or clears the immutable flag of a file; false where the file system has no such flag.
bool set_immutable(const fs::path& file, bool on) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Only the immutable bit changes and the other flags go back as they were read. If reading
    // fails, flags starts from 0, but done is false then and the short circuit below keeps that
    // value from being written.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Gives the value as JSON text, so a stored string comes back with its quotes ("dark" is compared
// as "\"dark\"") and a boolean as true. An unreadable file or an absent key gives an empty result,
// which differs from a stored empty string: that one dumps as two quotes.
std::string json_at(const fs::path& file, const std::string& key) {
    auto object = vorn_platform::settings::read_settings_object(file);
    if (!object || !object->contains(key)) return "";
    return object->at(key).dump();
}

// A program that prints `out` (and `err` on standard error) and exits with `code`.
fs::path fake_program(const fs::path& folder, const std::string& name, const std::string& out,
                      const std::string& err = "", int code = 0) {
    const fs::path p = folder / name;
    // Both texts go into single quotes in the shell script, so neither may contain a single quote.
    // An empty `out` still prints one empty line, while an empty `err` leaves its printf out
    // altogether.
    write_file(p, "#!/bin/sh\nprintf '%s\\n' '" + out + "'\n" +
                      (err.empty() ? "" : "printf '%s\\n' '" + err + "' >&2\n") + "exit " +
                      std::to_string(code) + "\n");
    ::chmod(p.c_str(), 0755);
    return p;
}

// Fixture that gives each test its own data home and environment. The settings window, the state
// behind limiting() and the save panel are reached through free functions and outlive a fixture,
// so SetUp and TearDown have to reset them. Tests write their files first, then call open(), then
// settle() before they look at widgets.
class SettingsWindow : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        env_.set("HOME", (home_.root() / "home" / "ann").string());
        env_.set("USER", "ann").set("USERNAME", std::nullopt).set("VORN_APPEARANCE", std::nullopt);
        // The folder named here does not exist, so the Omarchy row stays away until a test creates
        // a folder and points the variable at it.
        env_.set("VORN_REDUCE_MOTION", std::nullopt)
            .set("VORN_OMARCHY_DIR", (home_.root() / "no-omarchy").string());
        fs::create_directories(home_.root() / "home" / "ann");
        // A recovery limit still waiting to be saved, or a failed save, would otherwise carry over
        // from the test before and show in this one's storage section.
        s::storage::limiting().pending.reset();
        s::storage::limiting().save_failed.reset();
    }
    void TearDown() override {
        // Views go first, then the jobs they started are waited for. The entries of views_ are
        // QPointers, so a view that is already gone reads as null and is not deleted twice.
        if (w::SettingsView* v = w::settings_window()) delete v;
        for (auto& v : views_)
            if (v) delete v.data();
        // Jobs must end while home_ still exists, since members are destroyed only after TearDown;
        // a late write would otherwise miss this test's folder or run into the next test.
        wait_for_jobs();
        // A test may install a panel that captures its local variables by reference. Those are
        // gone by now, even when an assertion ended the test early, so the function must not stay
        // behind.
        s::diagnostics::save_panel() = {};
        KitTest::TearDown();
    }

    // Loads the settings before the window is made, so files written before this call are what the
    // window shows. The pointer becomes invalid once the window closes or is deleted, and a failed
    // expectation here does not stop the caller.
    w::SettingsView* open(vorn::AppKind app = vorn::AppKind::Doc) {
        s::load_settings(app);
        w::open_settings_window(app);
        auto* view = w::settings_window();
        EXPECT_TRUE(view);
        return view;
    }
    // A second window beside the one of open(), for other app kinds.
    w::SettingsView* view_for(vorn::AppKind app) {
        auto* v = new w::SettingsView(app);
        views_.push_back(v);
        return v;
    }
    bool wait_for_jobs() {
        // This waits in real time, unlike follow(), and gives false if jobs are still pending
        // after ten seconds.
        return wait_until([] { return vorn_qt::synchronizer().pending() == 0; }, std::chrono::seconds(10));
    }
    // Waits for every job and the render they ask for.
    void settle(w::SettingsView* v) {
        // A failed assertion leaves only this helper: the calling test records the failure and
        // goes on. Jobs started by the events or the render below are not waited for here, which
        // is why some tests settle twice.
        ASSERT_TRUE(wait_for_jobs());
        QCoreApplication::processEvents();
        v->render_now();
        QCoreApplication::processEvents();  // new widgets show on the next turn
    }
    // Runs the virtual clock, as the settings watch waits on it, until `done` holds.
    bool follow(const std::function<bool()>& done) {
        // At most 100 rounds of 50 ms make 5 seconds of virtual time. Each round also grants up to
        // 20 ms of real time, because work set off by the clock needs real time to finish; the
        // loop ends as soon as `done` holds.
        for (int i = 0; i < 100 && !done(); ++i) {
            advance(std::chrono::milliseconds(50));
            wait_until(done, std::chrono::milliseconds(20));
        }
        return done();
    }
    // Gives null both when no widget has this id and when the widget is of another class than T,
    // so a check for absence is only sound with the default QWidget.
    template <class T = QWidget>
    T* find(w::SettingsView* v, std::string_view path) {
        return qobject_cast<T*>(vorn_qt::ids::find(v, path));
    }
    void click(QWidget* target) {
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    // The row of a section by its label: its description as shown.
    QString row_description(w::SettingsView* v, const QString& label) {
        // The id is built from the visible label, for example "settings-row-Recovery copies", so
        // changing a label's wording breaks the lookup. A missing row yields a readable text
        // instead of a null access.
        QWidget* row = vorn_qt::ids::find(v, ("settings-row-" + label).toStdString());
        return row ? row->accessibleDescription() : QStringLiteral("<no row>");
    }
    fs::path shared() const { return home_.suite() / "settings.json"; }

    vorn_platform::testing::DataHome home_;
    vorn_platform::testing::EnvScope env_;
    std::vector<QPointer<w::SettingsView>> views_;
};

TEST_F(SettingsWindow, OpensOnceAndListsTheSectionsOfItsAppKind) {
    auto* first = open();
    w::open_settings_window(vorn::AppKind::Doc);
    EXPECT_EQ(w::settings_window(), first);
    // The count has to come before the view_for() calls below, because those add further
    // SettingsView windows on the top level.
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<w::SettingsView*>(top)) ++windows;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(first->windowTitle(), "Settings");
    EXPECT_EQ(first->open_section, "general");

    struct Case {
        vorn::AppKind app;
        std::vector<QString> sections;
    };
    const Case cases[] = {
        {vorn::AppKind::Doc, {"general", "documents", "storage", "diagnostics"}},
        {vorn::AppKind::Pdf, {"general", "documents", "storage", "diagnostics"}},
        {vorn::AppKind::Tree, {"general", "git", "storage", "diagnostics"}},
        {vorn::AppKind::Mail, {"general", "storage", "diagnostics"}},
        {vorn::AppKind::Agent, {"general", "storage", "diagnostics"}},
    };
    for (const auto& c : cases) EXPECT_EQ(view_for(c.app)->section_ids(), c.sections);

    // The app's action raises the same window.
    QWidget main;
    main.show();
    w::handle_open_settings(&main, vorn::AppKind::Doc);
    vorn_qt::testing::send_keys(&main, "secondary-,");
    EXPECT_EQ(w::settings_window(), first);

    // Closed, the next opening makes a new window on the General section.
    first->open_section = "storage";
    first->close();
    // The window is still registered for a while after close(), so the next shortcut must wait
    // until it is gone or it could reach the old one.
    ASSERT_TRUE(wait_until([] { return w::settings_window() == nullptr; }));
    vorn_qt::testing::send_keys(&main, "secondary-,");
    ASSERT_TRUE(w::settings_window());
    // The old view was left on storage, so general here shows that a new view was made rather than
    // the old one raised.
    EXPECT_EQ(w::settings_window()->open_section, "general");
}

// Without a window manager the window has no close control of its own: Escape is the way out, and the
// author being typed is committed on the way, as a close by the window manager commits it.
TEST_F(SettingsWindow, EscapeClosesTheWindowAndCommitsTheAuthorBeingTyped) {
    auto* v = open();
    v->select_section("documents");
    settle(v);
    v->show();
    v->author_field->setFocus();
    v->author_field->set_text("Dee");
    // The key goes to the focused widget, the author field, and not straight to the window. This
    // covers the case where a text field gets Escape first.
    vorn_qt::testing::send_keys(QApplication::focusWidget(), "escape");
    ASSERT_TRUE(wait_until([] { return w::settings_window() == nullptr; }));
    // The window goes before its last write is known to have landed, so the file is waited for
    // separately.
    ASSERT_TRUE(wait_until([&] { return json_at(shared(), "author") == "\"Dee\""; }));
}

TEST_F(SettingsWindow, GeneralRowsChangeTheRunningKitAndTheSharedFileAndFollowOtherApps) {
    auto* v = open();
    auto& theme = vorn_widgets::theme::Theme::global();
    // Later checks wait for a change to Dark, which would prove nothing if the kit had started
    // there.
    ASSERT_EQ(theme.mode, vorn_widgets::theme::ThemeMode::Light);
    // The four rows (no Omarchy folder here), each control showing what the store holds.
    auto* appearance = find<vorn_widgets::buttons::SegmentedControl>(v, "settings-appearance");
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->selected(), "theme.system");
    EXPECT_FALSE(find(v, "settings-omarchy"));

    click(appearance->segment(1));
    ASSERT_TRUE(wait_until([&] { return theme.mode == vorn_widgets::theme::ThemeMode::Dark; }));
    EXPECT_EQ(json_at(shared(), "appearance"), "\"dark\"");
    settle(v);
    // The control is looked up again after each settle, since a render may replace the widgets and
    // leave an earlier pointer dangling.
    EXPECT_EQ(find<vorn_widgets::buttons::SegmentedControl>(v, "settings-appearance")->selected(),
              "theme.dark");

    click(find<vorn_widgets::buttons::SegmentedControl>(v, "settings-motion")->segment(1));
    ASSERT_TRUE(wait_until([&] { return theme.reduced_motion; }));
    EXPECT_EQ(json_at(shared(), "motion"), "\"reduce\"");
    EXPECT_TRUE(was_logged(Level::Info, "vorn_ui::theme", "theme: reduced motion on"));

    // The language is stored for the next start; this window keeps its own.
    settle(v);
    click(find<vorn_widgets::buttons::SegmentedControl>(v, "settings-language")->segment(2));
    ASSERT_TRUE(wait_until([&] { return json_at(shared(), "language") == "\"zh-CN\""; }));
    settle(v);
    EXPECT_EQ(find<vorn_widgets::buttons::SegmentedControl>(v, "settings-language")->selected(), "zh-CN");
    EXPECT_EQ(v->windowTitle(), "Settings");

    auto* updates = find<vorn_widgets::forms::Switch>(v, "settings-updates");
    ASSERT_TRUE(updates);
    click(updates);
    ASSERT_TRUE(wait_until([&] { return json_at(shared(), "check_updates") == "true"; }));

    // Another app writes the file: the open window and the kit follow.
    settle(v);
    // Starting from the stored object keeps the language and update keys written above. The new
    // text goes to a second file that is then renamed over the shared one, so a reader sees either
    // the old or the new file whole, and the watch has to notice a replaced file.
    auto object = *vorn_platform::settings::read_settings_object(shared());
    object["appearance"] = "light";
    object["motion"] = "full";
    write_file(home_.suite() / "other.tmp", vorn_platform::settings::written_form(object));
    fs::rename(home_.suite() / "other.tmp", shared());
    ASSERT_TRUE(follow([&] { return theme.mode == vorn_widgets::theme::ThemeMode::Light; }));
    ASSERT_TRUE(follow([&] { return !theme.reduced_motion; }));
    settle(v);
    EXPECT_EQ(find<vorn_widgets::buttons::SegmentedControl>(v, "settings-appearance")->selected(),
              "theme.light");
    EXPECT_EQ(find<vorn_widgets::buttons::SegmentedControl>(v, "settings-motion")->selected(), "full");

    // The Omarchy row comes with its theme folder, at the next drawing.
    fs::create_directories(home_.root() / "omarchy");
    env_.set("VORN_OMARCHY_DIR", (home_.root() / "omarchy").string());
    settle(v);
    auto* omarchy = find<vorn_widgets::forms::Switch>(v, "settings-omarchy");
    ASSERT_TRUE(omarchy);
    EXPECT_TRUE(omarchy->on());
}

TEST_F(SettingsWindow, AStoreProblemShowsAboveEverySection) {
    // The file is valid JSON; it is the value slow that the store refuses. One bad key has to
    // raise the banner in all sections, including those that do not show motion.
    write_file(shared(), R"({"motion": "slow"})");
    auto* v = open();
    for (const QString& id : v->section_ids()) {
        v->select_section(id);
        settle(v);
        auto* banner = find(v, "settings-unreadable");
        ASSERT_TRUE(banner) << id.toStdString();
        EXPECT_TRUE(banner->isVisibleTo(v));
    }
}

TEST_F(SettingsWindow, TheAuthorCommitsTrimmedOnEnterAndFocusLossAndTheLaterCommitWins) {
    auto* v = open();
    v->select_section("documents");
    settle(v);
    auto* field = v->author_field;
    ASSERT_TRUE(field->isVisibleTo(v));

    field->set_text("  Ann Lee  ");
    field->submit();
    ASSERT_TRUE(wait_until([&] { return v->committed_author == "Ann Lee"; }));
    EXPECT_EQ(json_at(shared(), "author"), "\"Ann Lee\"");
    EXPECT_EQ(field->text(), "  Ann Lee  ");  // the field keeps what was typed

    // Enter again on the same name writes nothing.
    const auto written = vorn_qt::testing::logged("settings: changed on disk").size();
    // The field still holds the name with its spaces. Trimmed, it equals committed_author, so the
    // commit ends before any write and the count of change messages stays the same.
    field->submit();
    settle(v);
    EXPECT_EQ(vorn_qt::testing::logged("settings: changed on disk").size(), written);

    // Focus loss commits; the store's redraws keep the field and its focus.
    field->setFocus();
    field->set_text("Bob");
    // Renders while the text is typed but not committed: the field must survive as the same widget
    // and keep its focus, or typing would be interrupted by every store change.
    v->render_now();
    EXPECT_EQ(QApplication::focusWidget(), field);
    find(v, "settings-autosave")->setFocus();
    ASSERT_TRUE(wait_until([&] { return v->committed_author == "Bob"; }));

    // Two commits while the file lock is held elsewhere: the first is overtaken, the second lands.
    {
        // Holding the lock until the end of this block keeps both commits waiting. By the time the
        // lock is free, Second has been submitted, so the commit of First finds itself overtaken
        // and gives up instead of writing an older name.
        auto lock = vorn_platform::settings::lock_file(home_.suite() / ".settings.lock");
        ASSERT_TRUE(lock);
        field->set_text("First");
        field->submit();
        field->set_text("Second");
        field->submit();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(wait_until([&] { return v->committed_author == "Second"; }));
    EXPECT_EQ(json_at(shared(), "author"), "\"Second\"");
    EXPECT_FALSE(vorn_qt::testing::logged("settings: author overtaken while waiting").empty());

    // Another app renames the author: the field follows unless the user is editing it.
    auto object = *vorn_platform::settings::read_settings_object(shared());
    object["author"] = "Cy";
    write_file(shared(), vorn_platform::settings::written_form(object));
    // The field held Second, equal to the committed name, so it counted as unedited and takes over
    // Cy.
    ASSERT_TRUE(follow([&] { return field->text() == "Cy"; }));
    EXPECT_EQ(v->committed_author, "Cy");
    // The field has no focus at this point. Its text differing from the committed Cy is enough to
    // mark it as being edited, so Eve must not replace it.
    field->set_text("Dee (typing)");
    object["author"] = "Eve";
    write_file(shared(), vorn_platform::settings::written_form(object));
    // The wait is on the store and not on the field: the field must stay unchanged, so only the
    // store can show that the new name has arrived.
    ASSERT_TRUE(follow([&] { return s::current_settings().shared.author == "Eve"; }));
    EXPECT_EQ(field->text(), "Dee (typing)");

    // Closing the window with the field focused commits what it holds.
    field->setFocus();
    field->set_text("Zed");
    // The view and its field must not be used after this close; what was committed can only be
    // checked in the file.
    v->close();
    ASSERT_TRUE(wait_until([] { return w::settings_window() == nullptr; }));
    ASSERT_TRUE(wait_until([&] { return json_at(shared(), "author") == "\"Zed\""; }));
}

// The author and Git fields take their share of the row and grow with the window, no fixed width.
TEST_F(SettingsWindow, TheTextFieldsTakeTheWidthOfTheirControlArea) {
    struct Case {
        vorn::AppKind app;
        const char* section;
        const char* field;
    };
    w::SettingsView* doc = open();
    for (const Case& c : {Case{vorn::AppKind::Doc, "documents", "settings-author"},
                          Case{vorn::AppKind::Tree, "git", "settings-git"}}) {
        SCOPED_TRACE(c.field);
        auto* v = c.app == vorn::AppKind::Doc ? doc : view_for(c.app);
        v->show();
        v->select_section(c.section);
        settle(v);
        QWidget* field = find(v, c.field);
        ASSERT_NE(field, nullptr);
        std::vector<int> widths;
        for (const int width : {760, 1100}) {
            v->resize(width, 600);
            // The resize can post further layout requests while the first turn runs; the second
            // turn handles those, so the width is read from a finished layout.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            widths.push_back(field->width());
        }
        EXPECT_GT(widths[1], widths[0]);
        EXPECT_NE(widths[0], 260);
    }
}

TEST_F(SettingsWindow, GitAcceptsOnlyAProgramOfGitTwoFortyOrLater) {
    const fs::path bin = home_.root() / "bin";
    struct Case {
        std::string name;
        fs::path program;
        bool accepted;
        std::string error_has;
    };
    // The accepted program must stay first, because each refusal below checks that cases[0] is
    // still the stored value. An empty error_has accepts any message: searching for an empty
    // string finds it at position 0, never npos.
    const Case cases[] = {
        {"2.40.0", fake_program(bin, "git-new", "git version 2.40.0"), true, ""},
        {"2.39.5", fake_program(bin, "git-old", "git version 2.39.5"), false, "is older than 2.40"},
        {"not git", fake_program(bin, "not-git", "hello"), false, "is no Git"},
        {"exit 3", fake_program(bin, "git-fails", "", "broken", 3), false, "--version failed"},
        {"missing", bin / "nothing-here", false, ""},
    };
    auto* v = open(vorn::AppKind::Tree);
    v->select_section("git");
    settle(v);
    const fs::path tree_file = home_.suite() / "vorn-tree" / "settings.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the captured log for each case, so a refusal logged by an earlier program cannot
        // satisfy this one's check.
        vorn_platform::logging::capture_log::clear();
        // The path is padded with spaces on both ends, while the stored value expected below has
        // none: the commit trims before it checks and saves.
        v->git_field->set_text("  " + c.program.string() + " ");
        v->git_field->submit();
        settle(v);
        if (c.accepted) {
            EXPECT_FALSE(v->git_message);
            EXPECT_EQ(json_at(tree_file, "git"), "\"" + c.program.string() + "\"");
            EXPECT_FALSE(v->git_frame()->invalid());
            EXPECT_FALSE(find(v, "settings-git-error"));
            continue;
        }
        // Runs the same check directly to get the exact error text, which the window's message and
        // its log line must both contain.
        auto refusal = vorn_platform::apps::check_git_version(c.program.string());
        ASSERT_FALSE(refusal);
        EXPECT_NE(refusal.error().message.find(c.error_has), std::string::npos) << refusal.error().message;
        ASSERT_TRUE(v->git_message);
        EXPECT_EQ(*v->git_message,
                  tr("settings.git.bad", {{"path", c.program.string()}, {"error", refusal.error().message}}));
        EXPECT_TRUE(was_logged(Level::Warn, "vorn_ui::settings::window",
                               "settings: Git setting refused: " + refusal.error().message));
        EXPECT_TRUE(v->git_frame()->invalid());
        EXPECT_TRUE(find(v, "settings-git-error"));
        // The accepted program stays stored.
        EXPECT_EQ(json_at(tree_file, "git"), "\"" + cases[0].program.string() + "\"");
    }
    // The stored value again: no program runs and the message goes.
    v->git_field->set_text(cases[0].program.string());
    v->git_field->submit();
    // No settle comes before this check: going back to the stored value clears the message within
    // submit() itself.
    EXPECT_FALSE(v->git_message);

    // Two quick commits: only the second one's outcome shows.
    v->git_field->set_text(cases[1].program.string());
    v->git_field->submit();
    v->git_field->set_text("");
    v->git_field->submit();
    settle(v);
    EXPECT_FALSE(v->git_message);
    EXPECT_EQ(json_at(tree_file, "git"), "\"\"");
    // Each commit takes the next ticket, so the overtaken one is the current number less one. If
    // the ticket reads 8 after the second commit, the log must name check 7, exactly once.
    EXPECT_EQ(vorn_qt::testing::logged("settings: Git check " + std::to_string(v->git_ticket->load() - 1) +
                                       " was overtaken")
                  .size(),
              1u);
}

TEST_F(SettingsWindow, AGitValueThatIsNoTextOpensWithTheUnreadableMessage) {
    write_file(home_.suite() / "vorn-tree" / "settings.json", R"({"git": 7})");
    auto* v = open(vorn::AppKind::Tree);
    // Checked without settle or a change of section: the message is there as soon as the window is
    // open. The number 7 is valid JSON but no text, so the field stays empty rather than showing
    // it.
    EXPECT_EQ(v->git_field->text(), "");
    EXPECT_EQ(v->git_message, tr("settings.unreadable", {{"error", "settings: git cannot be 7"}}));
    EXPECT_TRUE(was_logged(Level::Error, "vorn_ui::settings::window",
                           "settings: the Git setting is unreadable: settings: git cannot be 7"));
}

TEST_F(SettingsWindow, StorageRowsLimitsAndClearing) {
    // Sizes are rounded up to whole KB: 1025 bytes are one more than 1024 and show as 2 KB, and
    // the single byte of the recovery file shows as 1 KB. Only an empty log reads 0 KB.
    write_file(home_.app() / "vorn.log", std::string(1025, 'x'));
    write_file(home_.app() / "recovery" / "tab" / "points" / "1.bin", "y");
    auto* v = open();
    v->select_section("storage");
    settle(v);
    EXPECT_EQ(row_description(v, "This app's log"), "2 KB");
    EXPECT_EQ(row_description(v, "Recovery copies"), "1 KB");
    auto* keep = find<vorn_widgets::buttons::SegmentedControl>(v, "storage-keep");
    auto* space = find<vorn_widgets::buttons::SegmentedControl>(v, "storage-space");
    ASSERT_TRUE(keep && space);
    EXPECT_EQ(keep->selected(), "20");
    EXPECT_EQ(space->selected(), "64");

    // Two limits chosen quickly: both show at once and both end in the file.
    click(keep->segment(2));
    // The second click comes before the first save is waited for, so it must build on the limits
    // just chosen. Starting from the stored 20 and 64 would end in 20 and 256 and lose the first
    // choice.
    click(space->segment(2));
    EXPECT_EQ(std::get<w::RecoveryLimits>(v->limits), (w::RecoveryLimits{50, 256}));
    settle(v);
    EXPECT_EQ(json_at(home_.app() / "settings.json", "recovery"), R"({"keep":50,"megabytes":256})");
    EXPECT_FALSE(s::storage::limiting().pending);
    EXPECT_EQ(find<vorn_widgets::buttons::SegmentedControl>(v, "storage-keep")->selected(), "50");

    // A limit chosen just before the window closes is still saved and shows in the next window.
    click(find<vorn_widgets::buttons::SegmentedControl>(v, "storage-keep")->segment(0));
    // The chosen limit is kept in limiting(), outside the view, so it survives this delete. The
    // pointers keep and space belong to the deleted view, hence the fresh lookups below.
    delete v;
    v = open();
    v->select_section("storage");
    settle(v);
    EXPECT_EQ(json_at(home_.app() / "settings.json", "recovery"), R"({"keep":10,"megabytes":256})");
    EXPECT_EQ(find<vorn_widgets::buttons::SegmentedControl>(v, "storage-keep")->selected(), "10");

    // The log clears at once after the confirmation.
    click(find(v, "storage-clear-Log"));
    // The dialog is made by the render and not by the click, so it can only be fetched after this
    // call.
    v->render_now();
    ASSERT_TRUE(v->clear_dialog());
    EXPECT_EQ(v->clear_asked, w::StorageKind::Log);
    v->clear_dialog()->confirm();
    EXPECT_FALSE(v->clear_asked);
    settle(v);
    // The first settle ends the clearing; a job begun by its events or render, such as measuring
    // the log again, is only waited for by the second.
    settle(v);
    EXPECT_EQ(fs::file_size(home_.app() / "vorn.log"), 0u);
    EXPECT_EQ(row_description(v, "This app's log"), "0 KB");
    EXPECT_FALSE(find<vorn_widgets::buttons::Button>(v, "storage-clear-Log")->isEnabled());

    // Cancelling the recovery clear keeps everything; confirming it leaves a marker for the next start.
    v->ask_clear(w::StorageKind::Recovery);
    v->render_now();
    ASSERT_TRUE(v->clear_dialog());
    v->clear_dialog()->close_dialog();
    EXPECT_FALSE(v->clear_asked);
    v->ask_clear(w::StorageKind::Recovery);
    v->render_now();
    v->clear_dialog()->confirm();
    settle(v);
    settle(v);
    // Confirming deletes no recovery copy while the app runs: only the marker file appears, and
    // the row shows a waiting note in place of its button.
    EXPECT_TRUE(fs::exists(home_.app() / ".clear-recovery"));
    EXPECT_TRUE(fs::exists(home_.app() / "recovery" / "tab" / "points" / "1.bin"));
    EXPECT_TRUE(find(v, "storage-waiting-Recovery"));
    EXPECT_FALSE(find(v, "storage-clear-Recovery"));
    // Stands for the next start: the marker makes this call delete the recovery folder, and the
    // marker goes with it.
    ASSERT_TRUE(vorn_platform::storage::clear_recovery_if_asked(vorn::AppKind::Doc));
    EXPECT_FALSE(fs::exists(home_.app() / "recovery"));
    EXPECT_FALSE(fs::exists(home_.app() / ".clear-recovery"));
}

TEST_F(SettingsWindow, AStartThatCannotClearTheRecoveryCopiesKeepsThePendingMarker) {
    const fs::path stuck = home_.app() / "recovery" / "tab" / "stuck.bin";
    write_file(stuck, "z");
    auto* v = open();
    v->ask_clear(w::StorageKind::Recovery);
    v->render_now();
    ASSERT_TRUE(v->clear_dialog());
    v->clear_dialog()->confirm();
    settle(v);
    settle(v);
    ASSERT_TRUE(fs::exists(home_.app() / ".clear-recovery"));

    // A file that even root cannot delete stops the clearing at the next start.
    if (!set_immutable(stuck, true)) GTEST_SKIP() << "no immutable flag on this file system";
    // Clears the flag however the test ends, also on a failed assertion. As a local it is
    // destroyed before the fixture's home_, whose folder could not be deleted while the file is
    // immutable.
    struct Unstick {
        fs::path file;
        ~Unstick() { set_immutable(file, false); }
    } unstick{stuck};
    EXPECT_FALSE(vorn_platform::storage::clear_recovery_if_asked(vorn::AppKind::Doc));
    // The marker outlives the failed attempt, so a later start tries again and the new window
    // below still shows the clearing as waiting.
    EXPECT_TRUE(fs::exists(home_.app() / ".clear-recovery"));
    delete v;
    v = open();
    v->select_section("storage");
    settle(v);
    EXPECT_TRUE(find(v, "storage-waiting-Recovery"));
}

TEST_F(SettingsWindow, AStorageFailureShowsInItsOwnNotice) {
    // A folder where the log belongs: it measures, but cannot be emptied.
    write_file(home_.app() / "vorn.log" / "inner", "abc");
    // Zero copies is a value the store refuses, so the section shows its storage-limits notice in
    // place of the segmented control.
    write_file(home_.app() / "settings.json", R"({"recovery": {"keep": 0, "megabytes": 64}})");
    auto* v = open();
    v->select_section("storage");
    settle(v);
    auto* unread = find(v, "storage-limits");
    ASSERT_TRUE(unread);
    EXPECT_FALSE(find(v, "storage-keep"));
    // Starts the clearing directly, without the dialog, since only the outcome of the failure
    // matters here.
    v->storage_section_clear(w::StorageKind::Log);
    settle(v);
    settle(v);
    ASSERT_TRUE(v->storage_failed);
    EXPECT_TRUE(v->storage_failed->startsWith("Not done: ")) << v->storage_failed->toStdString();
    EXPECT_TRUE(find(v, "storage-failed"));
    EXPECT_TRUE(fs::exists(home_.app() / "vorn.log" / "inner"));
}

TEST_F(SettingsWindow, DiagnosticsExportWithAndWithoutRedaction) {
    const std::string home = (home_.root() / "home" / "ann").string();
    std::string log = "partial line cut by the tail\n";
    // The first line takes 29 bytes and this one 4,194,265. The lines added below push the file
    // past 4,194,304 bytes, so a tail of that size begins inside the run of z. That cut line is
    // dropped as well, leaving only the lines after it.
    log += std::string(4'194'304 - 40, 'z') + "\n";
    const std::string tail =
        "opened " + home + "/report.odt (42 KB)\nfile='/tmp/a b.odt' ok\nann saved, annb stays? Anna stays\n";
    // A key that found its way into the log leaves in neither form of the export.
    const std::string key_line = "sealed with " + std::string(64, 'e') + "\n";
    log += tail + key_line;
    write_file(home_.app() / "vorn.log", log);
    auto* v = open();
    v->select_section("diagnostics");
    settle(v);
    auto* line = find(v, "settings-parts/settings-part[0]");
    ASSERT_TRUE(line);
    // The log is slightly larger than 4096 KB, which would round up to 4097; the line shows how
    // much an export takes, not the size of the file.
    EXPECT_EQ(qobject_cast<QLabel*>(line)->text(), "This app's log · 4096 KB");
    ASSERT_TRUE(find<vorn_widgets::buttons::Button>(v, "settings-export")->isEnabled());

    const fs::path out = home_.root() / "out";
    fs::create_directories(out);
    fs::path answer_with;
    s::diagnostics::save_panel() = [&](QWidget*, const fs::path&, const QString& name,
                                       std::function<void(s::diagnostics::SavePanelAnswer)> answer) {
        EXPECT_EQ(name, "VornDoc-diagnostics.txt");
        if (answer_with.empty())
            answer(std::optional<fs::path>());
        else
            answer(answer_with);
    };
    // Cancelled: nothing changes on screen.
    v->export_diagnostics();
    EXPECT_TRUE(
        was_logged(Level::Info, "vorn_ui::settings::diagnostics", "settings: diagnostics export cancelled"));
    EXPECT_FALSE(v->export_notice);

    answer_with = out / "redacted.txt";
    v->export_diagnostics();
    settle(v);
    ASSERT_TRUE(v->export_notice);
    EXPECT_EQ(v->export_notice->kind, vorn_widgets::feedback::MessageKind::Success);
    EXPECT_EQ(v->export_notice->text, "Saved to " + QString::fromStdString(answer_with.string()));
    EXPECT_TRUE(find(v, "settings-export-status"));
    const std::string redacted = read_file(answer_with);
    EXPECT_TRUE(redacted.starts_with("VornDoc ")) << redacted.substr(0, 80);
    EXPECT_NE(redacted.find(" diagnostics\nsystem: linux x86_64\n"), std::string::npos);
    EXPECT_EQ(redacted.find("partial line"), std::string::npos);  // the tail starts at a whole line
    EXPECT_EQ(redacted.find(home), std::string::npos);
    // A path without quotes may contain spaces, so the rest of its line goes with it, including
    // (42 KB). A quoted path ends at its closing quote, so ok stays. The user name is replaced as
    // a whole word only, which leaves Anna alone.
    EXPECT_NE(redacted.find("opened <path>\nfile='<path>' ok\n<user> saved"), std::string::npos);
    EXPECT_NE(redacted.find("Anna stays"), std::string::npos);
    EXPECT_TRUE(was_logged(Level::Info, "vorn_ui::settings::diagnostics",
                           "settings: diagnostics exported, redacted true"));

    v->set_redact(false);
    answer_with = out / "plain.txt";
    v->export_diagnostics();
    settle(v);
    const std::string plain = read_file(answer_with);
    // Without redaction the paths and names stay exactly as logged, but the 64-digit key is still
    // replaced.
    EXPECT_TRUE(plain.ends_with(tail + "sealed with <key>\n"));
    EXPECT_NE(redacted.find("sealed with <key>\n"), std::string::npos);
    EXPECT_TRUE(was_logged(Level::Info, "vorn_ui::settings::diagnostics",
                           "settings: diagnostics exported, redacted false"));

    // A target that cannot be replaced: a failure notice and no temporary file left behind.
    fs::create_directories(out / "taken");
    // The target is a folder with a file in it, and a file cannot be renamed over a folder, so the
    // export fails at its last step, when a temporary file could be left over.
    write_file(out / "taken" / "keep", "k");
    answer_with = out / "taken";
    v->export_diagnostics();
    settle(v);
    ASSERT_TRUE(v->export_notice);
    EXPECT_EQ(v->export_notice->kind, vorn_widgets::feedback::MessageKind::Danger);
    EXPECT_TRUE(v->export_notice->text.startsWith("Not exported: ")) << v->export_notice->text.toStdString();
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_FALSE(e.path().filename().string().starts_with(".tmp")) << e.path();

    // A panel that never answers logs its failure and changes nothing.
    const auto before = v->export_notice->text;
    s::diagnostics::save_panel() = [](QWidget*, const fs::path&, const QString&,
                                      std::function<void(s::diagnostics::SavePanelAnswer)> answer) {
        // The callback moves into a local and is destroyed uncalled when the panel returns. That
        // destruction is what reports the missing answer, so the log line is already there right
        // after export_diagnostics().
        auto dropped = std::move(answer);
    };
    v->export_diagnostics();
    EXPECT_TRUE(was_logged(Level::Error, "vorn_ui::settings::diagnostics",
                           "settings: the save panel failed: the save panel closed without an answer"));
    EXPECT_EQ(v->export_notice->text, before);
}

TEST_F(SettingsWindow, NoLogMeansNothingToExport) {
    auto* v = open();
    v->select_section("diagnostics");
    settle(v);
    auto* line = qobject_cast<QLabel*>(find(v, "settings-parts/settings-part[0]"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "Nothing to export yet");
    EXPECT_FALSE(find<vorn_widgets::buttons::Button>(v, "settings-export")->isEnabled());
}

TEST(SettingsExport, KeyFormsNeverLeaveAndTheHomeFolderGoesWithRedaction) {
    // 64 hex digits and 43 Base64 characters with one = are the two written forms of 32 bytes. The
    // filter goes by these shapes alone, whatever the surrounding text says.
    const std::string hex(64, 'a');
    const std::string b64 = std::string(43, 'Q') + "=";
    struct Case {
        std::string in;
        std::optional<fs::path> home;
        std::string out;
    };
    // The length must match exactly: 63 digits stay, and so does the run that a trailing 9 extends
    // to 65. A home folder given with a trailing slash still matches without it, and only the
    // folder itself is replaced, so /x remains after <path>.
    const Case cases[] = {
        {"key " + hex + " end", std::nullopt, "key <key> end"},
        {"digest " + hex.substr(1) + " kept", std::nullopt, "digest " + hex.substr(1) + " kept"},
        {"k=" + b64 + ";", std::nullopt, "k=<key>;"},
        {"x" + hex + "9", std::nullopt, "x" + hex + "9"},
        {"at abc/home/ann/x and /home/ann", fs::path("/home/ann/"), "at abc<path>/x and <path>"},
        {"at /home/ann", std::nullopt, "at /home/ann"},
    };
    for (const auto& c : cases) EXPECT_EQ(s::diagnostics::without_secrets(c.in, c.home), c.out) << c.in;
}

TEST_F(SettingsWindow, WritesScreenshotsOfTheGeneralSection) {
    write_file(home_.app() / "vorn.log", std::string(3000, 'x') + "\n");
    auto* v = open();
    v->resize(720, 520);
    settle(v);
    const fs::path dir = vorn_qt::testing::screenshot_dir();
    EXPECT_TRUE(vorn_qt::testing::grab_png(v, dir / "settings-light.png"));
    // Switches the kit directly, without a click or a stored setting. The mode stays for the rest
    // of the test, so the sections drawn below are dark too.
    vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Dark);
    settle(v);
    EXPECT_TRUE(vorn_qt::testing::grab_png(v, dir / "settings-dark.png"));
    // The other sections, for a look at their rows.
    for (const QString& id :
         {QStringLiteral("documents"), QStringLiteral("storage"), QStringLiteral("diagnostics")}) {
        v->select_section(id);
        settle(v);
        EXPECT_TRUE(vorn_qt::testing::grab_png(v, dir / ("settings-" + id.toStdString() + "-dark.png")));
    }
}

}  // namespace
