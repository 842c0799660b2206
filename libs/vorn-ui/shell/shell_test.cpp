// The shell on the offscreen platform: the root view's commands, palette, app switches and menus, the side
// panels' slides and edge drags, the page fade, the quit slot, and the paths the app is asked to open through
// a real door with a real caller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileOpenEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <atomic>
#include <cstdlib>
#include <ranges>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "support/child.hpp"
#include "support/files.hpp"
#include "vorn-platform/instance/lock.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/commands/actions.hpp"
#include "vorn-ui/commands/app_menu.hpp"
#include "vorn-ui/opening/opening.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/settings/panels.hpp"
#include "vorn-ui/shell/output_toast.hpp"
#include "vorn-ui/shell/panel.hpp"
#include "vorn-ui/shell/root.hpp"
#include "vorn-ui/shell/shell.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/feedback/toast_viewport.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/shell/bars.hpp"
#include "vorn-widgets/shell/chrome.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace {

using namespace std::chrono_literals;
using vorn_qt::testing::logged;
using vorn_ui::shell::Shell;
using vorn_ui::shell::root::Root;
using vorn_ui::shell::root::RootOptions;
namespace door = vorn_platform::instance::door;

// Set in a hand-over caller's environment: the app folder, the time limit in milliseconds and the files,
// one a line.
constexpr std::string_view kHandOverEnv = "VORN_TEST_HAND_OVER";

// A hand-over caller started by OpeningTest runs here, before any test, and ends with 0 when its files were
// taken.
[[maybe_unused]] const bool kHandOverCaller = [] {
    // In an ordinary test run the variable is absent, so this returns false and the tests go on.
    // The std::string copy gives getenv a null-terminated name, which a string_view does not
    // promise.
    const char* request = std::getenv(std::string(kHandOverEnv).c_str());
    if (!request) return false;
    // A request of "/tmp/d\n3000\n/c.odt\n/d.odt" splits into four lines: the folder, the limit
    // and two files. A file name that itself contains a newline would arrive as two files.
    std::vector<std::string> lines;
    for (auto part : std::views::split(std::string_view(request), '\n'))
        lines.emplace_back(part.begin(), part.end());
    // Both lines[0] and lines[1] are read below, so a shorter request has to stop here. Code 3
    // tells a malformed request from the 1 of a refused one, and _exit ends the process without
    // running destructors or exit handlers while static initialization is still under way.
    if (lines.size() < 2) ::_exit(3);
    const std::vector<std::filesystem::path> files(lines.begin() + 2, lines.end());
    const std::chrono::milliseconds limit(std::stoll(lines[1]));
    ::_exit(door::hand_over(lines[0], files, limit) ? 0 : 1);
}();

// Fixture for all tests that need a window. Process-wide state is prepared once per suite, the
// quit handler is cleared before each test, and the window is owned here, so the roots and shells
// parented into it go when it goes.
class ShellTest : public vorn_widgets::test::KitTest {
  protected:
    // GoogleTest calls this once for each suite built on the class, so it runs again for the
    // opening suites derived from it.
    static void SetUpTestSuite() {
        // Being static, the folder is made once and lives until the process ends, so XDG_DATA_HOME
        // still names an existing folder in later suites. The variable is set before
        // load_settings, so that whatever is resolved through it lands in the temporary folder and
        // not in the user's own data.
        static vorn_test_support::TempDir data("vorn-shell-test");
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        vorn_qt::testing::ensure_app();
        vorn_ui::settings::load_settings(vorn::AppKind::Doc);
        vorn_ui::commands::bind_office_keys();
    }
    void SetUp() override {
        KitTest::SetUp();
        // The handler outlives a test, and the one QuitRunsTheStoredQuitFlow installs refers to a
        // local counter. Clearing it here keeps a later test from calling into a finished one.
        vorn_ui::commands::set_quit_handler(nullptr);
    }

    // A window filled by a root; `content` none gives the empty shell.
    // A window made beforehand for a content view that needs it is kept.
    Root* make_root(bool has_document, QWidget* content = nullptr) {
        // A layout marks a window that an earlier make_root already filled, so a second call in
        // one test replaces it and destroys the earlier root with it. Pointers kept from the first
        // call are then dangling. A window without a layout is reused, which lets a test parent
        // its content to the window before calling this.
        if (!window_ || window_->layout()) window_ = std::make_unique<QWidget>();
        window_->resize(1200, 720);
        RootOptions o;
        o.has_document = has_document;
        o.content = content;
        o.commands = vorn_ui::commands::doc_file_commands();
        auto* root = new Root(std::move(o), window_.get());
        // Constructing the layout with the window installs it there, which is what the check at
        // the top looks for on the next call. Zero margins give the root the full 1200 × 720.
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(root);
        // Shown last, so the root is already in place at its final size in the first frame. A test
        // that needs to change something before a first frame hides the window again.
        window_->show();
        return root;
    }

    // Owns the widget tree of the test. Resetting it in the middle of a test is how the main
    // window is made to disappear.
    std::unique_ptr<QWidget> window_;
};

// Turns one menu level into strings that compare in a single expectation and print readably on
// failure. A disabled Save becomes "Save (disabled)", a separator "-", and a submenu its name
// followed by " >". The items inside a submenu are not visited.
std::vector<std::string> labels(const vorn_widgets::menus::bar::AppMenu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items) {
        if (auto* a = std::get_if<vorn_widgets::menus::bar::MenuAction>(&item.value))
            out.push_back(a->name + (a->disabled ? " (disabled)" : ""));
        else if (std::holds_alternative<vorn_widgets::menus::bar::MenuSeparator>(item.value))
            out.push_back("-");
        else if (auto* m = std::get_if<vorn_widgets::menus::bar::AppMenu>(&item.value))
            out.push_back(m->name + " >");
    }
    return out;
}

TEST_F(ShellTest, AnEmptyRootShowsAShellTitledWithTheAppAndItsMenus) {
    Root* root = make_root(false);
    // With neither a document nor a content view, the root builds a shell of its own, and this is
    // the way to reach it.
    Shell* shell = root->empty_shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(vorn_qt::testing::find_by_id(shell, "resize-border")->isVisible(), true);
    ASSERT_NE(shell->menu_bar(), nullptr);
    EXPECT_EQ(shell->menu_bar()->objectName(), "menu-bar");
    EXPECT_EQ(shell->title_bar()->objectName(), "titlebar");
    const auto& menus = shell->menu_bar()->menus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].name, "VornDoc");
    // No sibling app lies beside the test program, so there is no switch submenu.
    EXPECT_EQ(labels(menus[0]), (std::vector<std::string>{"Settings…", "-", "Quit VornDoc"}));
    EXPECT_EQ(menus[1].name, "File");
    // New and Open need no document and stay enabled; the four commands that act on one are listed
    // but disabled.
    EXPECT_EQ(labels(menus[1]),
              (std::vector<std::string>{"New", "Open…", "Save (disabled)", "Save As… (disabled)",
                                        "Export… (disabled)", "Print… (disabled)"}));
    EXPECT_FALSE(shell->left()->isVisible());
    EXPECT_FALSE(shell->right()->isVisible());
    // The toast layer works without a content view.
    root->push_toast("hello", 0);
    // The toast is pushed straight to the root, so its presence shows that the toaster belongs to
    // the root and not to a content view.
    EXPECT_EQ(root->toaster()->toasts().size(), 1u);
    EXPECT_EQ(root->toast_viewport()->objectName(), "toast-viewport");
}

TEST_F(ShellTest, TheWordProcessorsMenusOfferTheSixFileCommandsAndTheUpdateEntryOnlyWithItsHandle) {
    auto commands = vorn_ui::commands::doc_file_commands();
    // Both flags are on here. Compared with the menus of the empty root, that adds the update
    // entry after Settings… and clears the disabled marks, while the extra View menu lands after
    // File.
    auto menus = vorn_ui::commands::app_menu(vorn::AppKind::Doc, commands, true, true, {{"View", {}}});
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(labels(menus[0]),
              (std::vector<std::string>{"Settings…", "Check for Updates…", "-", "Quit VornDoc"}));
    EXPECT_EQ(labels(menus[1]),
              (std::vector<std::string>{"New", "Open…", "Save", "Save As…", "Export…", "Print…"}));
    EXPECT_EQ(menus[2].name, "View");
}

TEST_F(ShellTest, TheRootRecordsFileCommandsNewestFirstWithoutDuplicatesAndAtMostFive) {
    struct Case {
        std::vector<std::string> run;
        std::vector<std::string> recent;
    };
    // In the first case the second file.save moves the existing entry to the front and leaves no
    // duplicate, so three runs give two entries. In the second, six different commands run and the
    // oldest, file.new, drops off the end.
    const Case cases[] = {
        {{"file.save", "file.new", "file.save"}, {"file.save", "file.new"}},
        {{"file.new", "file.open", "file.save", "file.save_as", "file.export", "file.print"},
         {"file.print", "file.export", "file.save_as", "file.save", "file.open"}},
    };
    for (const auto& c : cases) {
        // Each case gets its own window and root, so the first case's commands are not carried in
        // the list that the second one checks.
        Root* root = make_root(true);
        for (const auto& id : c.run) root->run_command(id);
        EXPECT_EQ(root->recent(), c.recent);
        EXPECT_FALSE(logged("command: file.save ran in VornDoc", "vorn_ui::shell::root").empty());
    }
}

TEST_F(ShellTest, ARootWithoutADocumentRefusesSaveFromThePaletteButDispatchesNew) {
    auto* content = new QWidget;
    Root* root = make_root(false, content);
    int news = 0, saves = 0;
    // The comma expression counts the call and then returns true as the listener's result. The two
    // counters show which action arrived, and that the refused Save never reached its listener.
    vorn_qt::actions::on_action(content, "office::New", [&] { return ++news, true; });
    vorn_qt::actions::on_action(content, "office::Save", [&] { return ++saves, true; });
    // The listeners sit on the content widget, so it takes the focus before an action is
    // dispatched from the window.
    content->setFocusPolicy(Qt::StrongFocus);
    content->setFocus();
    // The check has side effects: a refusal writes a log line and raises a warning toast, both of
    // which carry the same reason. A caller that asks twice can therefore report twice.
    EXPECT_TRUE(root->check_blocked("file.save"));
    EXPECT_FALSE(logged("command: file.save blocked: No open document", "vorn_ui::shell::root").empty());
    ASSERT_EQ(root->toaster()->toasts().size(), 1u);
    EXPECT_EQ(root->toaster()->toasts()[0].toast.message, "No open document");
    EXPECT_EQ(root->toaster()->toasts()[0].toast.kind, vorn_widgets::feedback::MessageKind::Warning);
    EXPECT_FALSE(root->check_blocked("file.new"));
    vorn_ui::commands::run_command_by_name("file.new", window_.get());
    EXPECT_EQ(news, 1);
    EXPECT_EQ(saves, 0);
}

TEST_F(ShellTest, TheDocumentRootNeverRefusesAFileCommand) {
    Root* root = make_root(true);
    // The loop covers the whole command table, including file.rename, which the word processor's
    // own list of six leaves out. The id is streamed so that a failure names the command.
    for (const auto& c : vorn_ui::commands::kFileCommands) EXPECT_FALSE(root->check_blocked(c.id)) << c.id;
    EXPECT_TRUE(root->toaster()->toasts().empty());
}

// Ids are compared exactly. The three samples miss by letter case, by a trailing space and by
// being only a prefix, and each has to end in a warning rather than in a near match.
TEST_F(ShellTest, DispatchByNameIgnoresAnythingButATableIdByteForByte) {
    make_root(true);
    for (const char* id : {"File.Save", "file.save ", "file"}) {
        // Cleared in each round, so the warning found below comes from this id and not from the
        // one before.
        vorn_platform::logging::capture_log::clear();
        vorn_ui::commands::run_command_by_name(id, window_.get());
        EXPECT_TRUE(vorn_qt::testing::was_logged(vorn_platform::logging::Level::Warn, "vorn_ui::commands",
                                                 "commands: " + std::string(id) + " is not a command"))
            << id;
    }
    // file.rename is in the table, so it passes the name check and its action is dispatched. That
    // nobody listens is not an error, and the log has to stay empty; only an unknown name earns a
    // warning.
    vorn_platform::logging::capture_log::clear();
    vorn_ui::commands::run_command_by_name("file.rename", window_.get());  // nothing hears office::Rename
    EXPECT_TRUE(vorn_platform::logging::capture_log::records().empty());
}

TEST_F(ShellTest, TheToggleOpensThePaletteAndASecondToggleClosesItThroughEscape) {
    Root* root = make_root(true);
    vorn_qt::actions::dispatch(root, "office::ToggleCommandPalette");
    ASSERT_TRUE(root->palette_open());
    EXPECT_EQ(root->palette()->objectName(), "command-palette");
    // The section list is checked for emptiness first because back() on an empty vector is
    // undefined. Only the last title is fixed here, so other sections may stand before File.
    ASSERT_FALSE(root->palette()->sections().empty());
    EXPECT_EQ(root->palette()->sections().back().title, "File");
    vorn_qt::actions::dispatch(root, "office::ToggleCommandPalette");
    // Closing need not be finished when dispatch returns, so the test polls until the root reports
    // the palette gone.
    EXPECT_TRUE(wait_until([&] { return !root->palette_open(); }));
}

TEST_F(ShellTest, AnAppThatIsNotInstalledIsReportedInTheLogAndAsAToast) {
    Root* root = make_root(true);
    vorn_qt::actions::dispatch(root, "apps::OpenVornPdf");
    // The failure is reported after the dispatch has returned, so the test waits for the toast
    // before it reads the log. The two carry the same text.
    ASSERT_TRUE(wait_until([&] { return !root->toaster()->toasts().empty(); }));
    EXPECT_TRUE(vorn_qt::testing::was_logged(vorn_platform::logging::Level::Error, "vorn_ui::shell::root",
                                             "apps: VornPDF did not open: VornPDF is not installed"));
    EXPECT_EQ(root->toaster()->toasts()[0].toast.message, "VornPDF did not open: VornPDF is not installed");
    EXPECT_EQ(root->toaster()->toasts()[0].toast.kind, vorn_widgets::feedback::MessageKind::Danger);
}

TEST_F(ShellTest, QuitRunsTheStoredQuitFlow) {
    int asked = 0;
    // The handler is shared as a pointer to a const function and captures the counter by
    // reference, so it is valid only until this test ends; the next SetUp drops it.
    vorn_ui::commands::set_quit_handler(std::make_shared<const std::function<void()>>([&] { ++asked; }));
    make_root(true);
    // This dispatch runs before register_quit_action. The final count of 1 shows that it did not
    // reach the stored handler, although the handler was already set.
    vorn_qt::actions::dispatch(window_.get(), "office::Quit");  // nobody but the app-wide listener hears it
    vorn_ui::commands::register_quit_action();
    // The window was first shown before the listener was registered, so it is hidden and shown
    // once more to pick the listener up. Without this the dispatch below would find nobody.
    window_->hide();
    window_->show();  // a shown window carries the app-wide listeners
    EXPECT_TRUE(vorn_qt::actions::dispatch(window_.get(), "office::Quit"));
    EXPECT_EQ(asked, 1);
}

TEST_F(ShellTest, ASidePanelSlidesOpenAndClosedAndDrawsItsViewWhileItCloses) {
    Root* root = make_root(true);
    // Hidden first, so that the shell receives its panel before it has ever been on screen. A
    // panel set on a visible shell slides open instead, and the fraction would not be 1 at once.
    window_->hide();
    auto* shell = new Shell("VornDoc", window_.get(), root);
    root->layout()->addWidget(shell);
    auto* view = new QWidget;
    shell->set_left_panel(view);  // open from the first frame: no slide
    window_->show();
    EXPECT_FLOAT_EQ(shell->left()->fraction(), 1.0f);
    // No width is stored, so the left panel takes its default of 220, which fits easily in a 1200
    // px window.
    EXPECT_FLOAT_EQ(shell->left()->full_width(), 220);
    // Passing nullptr starts the closing slide, but the panel keeps hold of the old view so that
    // there is something to draw until the slide ends.
    shell->set_left_panel(nullptr);
    EXPECT_EQ(shell->left()->held_view(), view);
    // After 100 ms the panel stands at half its width, the midpoint of a 200 ms slide. The next
    // 120 ms bring the total to 220 ms, safely past the end.
    advance(100ms);
    EXPECT_FLOAT_EQ(shell->left()->fraction(), 0.5f);
    EXPECT_EQ(shell->left()->held_view(), view);
    advance(120ms);
    // The panel lets go of the view but does not delete it: the same pointer is handed back to the
    // shell below.
    EXPECT_EQ(shell->left()->held_view(), nullptr);
    EXPECT_FALSE(shell->left()->isVisible());
    // Reduced motion: the slide is over within 1 ms.
    vorn_widgets::theme::Theme::global().reduced_motion = true;
    shell->set_left_panel(view);
    advance(2ms);
    EXPECT_FLOAT_EQ(shell->left()->fraction(), 1.0f);
    // The theme is shared by the whole process, so the flag is put back; otherwise later tests
    // that look at a slide halfway would find it already finished.
    vorn_widgets::theme::Theme::global().reduced_motion = false;
}

TEST_F(ShellTest, DraggingTheLeftEdgeStoresTheNewWidth) {
    Root* root = make_root(true);
    auto* shell = new Shell("VornDoc", window_.get(), root);
    // This shell is not put into the root's layout, so it needs an explicit size: the width rules
    // depend on the width available.
    shell->resize(1200, 720);
    shell->show();
    shell->set_left_panel(new QWidget);
    QWidget* edge = vorn_qt::testing::find_by_id(shell->left(), "edge");
    // The press is aimed at the middle of the narrow edge. The global position is taken once,
    // before the drag, because the edge itself moves as the panel widens.
    const QPointF at(edge->width() / 2.0, 10);
    const QPointF global = edge->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edge, &press);
    // The offsets are measured from the press, not from the previous move. The result is therefore
    // 220 + 50 = 270; adding up the steps would give 290.
    for (qreal dx : {0.0, 20.0, 50.0}) {
        // In Qt a move event names no button of its own and lists the held ones separately, hence
        // NoButton followed by LeftButton.
        QMouseEvent move(QEvent::MouseMove, at + QPointF(dx, 0), global + QPointF(dx, 0), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edge, &move);
    }
    // The drag writes to the settings shared by the process as well as to the panel on screen, so
    // both are checked.
    EXPECT_EQ(vorn_ui::settings::panels::panels().left, 270.0f);
    EXPECT_FLOAT_EQ(shell->left()->full_width(), 270);
    // The stored width is removed again, so that other tests see the default of 220.
    vorn_ui::settings::panels::panels().left.reset();
}

TEST_F(ShellTest, ThePageFadesInFromFourTenthsWhenItsKeyChanges) {
    // Halfway through, the ease-out cubic gives 1 − 0.5³ = 0.875, so the opacity is 0.4 + 0.6 ×
    // 0.875 = 0.925. Past the end it stays at 1 and does not overshoot.
    EXPECT_FLOAT_EQ(vorn_ui::shell::page_opacity(0ms, 200ms), 0.4f);
    EXPECT_FLOAT_EQ(vorn_ui::shell::page_opacity(100ms, 200ms), 0.4f + 0.6f * 0.875f);
    EXPECT_FLOAT_EQ(vorn_ui::shell::page_opacity(300ms, 200ms), 1.0f);
    Root* root = make_root(true);
    auto* shell = new Shell("VornDoc", window_.get(), root);
    // The shell has no key yet, so the first key already counts as a change and starts the fade.
    shell->set_page(new QWidget, QString("tab-1"));
    EXPECT_FLOAT_EQ(shell->page_opacity_now(), 0.4f);
    // 210 ms is just past the 200 ms fade. The opacity effect is then taken off the page
    // altogether, not left in place at full opacity.
    advance(210ms);
    EXPECT_FLOAT_EQ(shell->page_opacity_now(), 1.0f);
    EXPECT_EQ(shell->page()->graphicsEffect(), nullptr);
}

TEST_F(ShellTest, AReleaseCheckTheUserAskedForEndsInATitlelessToast) {
    Root* root = make_root(true);
    // No error means that the check found nothing newer and gives a success toast; a text means
    // failure and is appended to a fixed opening. The toasts keep the order of the calls, so index
    // 0 is the success.
    root->update_toast(std::nullopt);
    root->update_toast(QString("cannot read the update manifest"));
    const auto& toasts = root->toaster()->toasts();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].toast.message, "VornDoc 0.1.8 is the latest version.");
    EXPECT_EQ(toasts[0].toast.kind, vorn_widgets::feedback::MessageKind::Success);
    EXPECT_EQ(toasts[1].toast.message, "The update did not finish: cannot read the update manifest");
    EXPECT_EQ(toasts[1].toast.kind, vorn_widgets::feedback::MessageKind::Danger);
    // Both outcomes share the same five seconds and offer no button.
    for (const auto& t : toasts) {
        EXPECT_EQ(t.toast.duration, std::chrono::nanoseconds(5s));
        EXPECT_FALSE(t.toast.action);
    }
}

TEST_F(ShellTest, AnOutputThatDoesNotOpenIsLoggedAndShownAsAnErrorToast) {
    Root* root = make_root(true);
    // The file does not exist, yet the toast still says Success and offers Open: the path is not
    // tried until the button's handler runs.
    vorn_ui::shell::root::show_toast(*root, "Exported", 1, "/nowhere/notes.odt");
    ASSERT_EQ(root->toaster()->toasts().size(), 1u);
    const auto& toast = root->toaster()->toasts()[0].toast;
    ASSERT_TRUE(toast.action);
    EXPECT_EQ(toast.action->label, "Open");
    EXPECT_EQ(toast.kind, vorn_widgets::feedback::MessageKind::Success);
    // No desktop opener can be found.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", "/nonexistent", 1);
    // The handler reports its failure through a second toast, and the first one stays in the list.
    // The wait ends before PATH is restored, so the search for an opener cannot run against the
    // real PATH.
    toast.action->handler();
    ASSERT_TRUE(wait_until([&] { return root->toaster()->toasts().size() == 2; }));
    ::setenv("PATH", path.c_str(), 1);
    // What follows the prefix depends on the system's error text, so only the beginning is
    // compared, here and in the log.
    EXPECT_TRUE(root->toaster()->toasts()[1].toast.message.startsWith("The file did not open: "))
        << root->toaster()->toasts()[1].toast.message.toStdString();
    EXPECT_EQ(root->toaster()->toasts()[1].toast.kind, vorn_widgets::feedback::MessageKind::Danger);
    bool logged_error = false;
    for (const auto& r : vorn_platform::logging::capture_log::records())
        logged_error |=
            r.target == "vorn_ui::shell::root" && r.message.starts_with("apps: the output did not open: ");
    EXPECT_TRUE(logged_error);
}

// The frame with everything it can hold: title bar, menu bar, both side panels and the status bar.
TEST_F(ShellTest, ScreenshotsOfTheFullShellInLightAndDark) {
    for (bool dark : {false, true}) {
        // The mode is set before any widget is made, because the pane helper copies a colour out
        // of the current palette when it builds a label.
        vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                               : vorn_widgets::theme::ThemeMode::Light);
        // A fresh window without a layout is made first, so that the shell can be parented to it
        // and make_root then keeps that window instead of replacing it.
        window_ = std::make_unique<QWidget>();
        auto* shell = new Shell("Quarterly report.odt — VornDoc", window_.get());
        make_root(true, shell);  // the content view's own shell, as the word processor's window gives
        auto pane = [](const char* id, const char* text) {
            auto* w = new QLabel(text);
            vorn_qt::ids::set_id(w, id);
            w->setAlignment(Qt::AlignCenter);
            QPalette colours = w->palette();
            colours.setColor(QPalette::WindowText,
                             vorn_widgets::theme::Theme::global().palette.fg_muted.qcolor());
            w->setPalette(colours);
            return w;
        };
        shell->set_page(pane("page-text", "The page"));
        shell->set_left_panel(pane("outline", "Outline"));
        shell->set_right_panel(pane("comments", "Comments"));
        auto* status = new vorn_widgets::shell::bars::StatusBar;
        auto* words = new vorn_widgets::shell::bars::StatusBarItem("doc-words");
        words->text("1,204 words");
        status->left(words);
        shell->set_status_bar(status);
        // 250 ms is longer than the 200 ms slides, so the picture shows both panels fully open.
        advance(250ms);
        EXPECT_TRUE(shell->left()->isVisible());
        EXPECT_TRUE(shell->right()->isVisible());
        EXPECT_TRUE(vorn_qt::testing::grab_png(
            window_.get(),
            vorn_qt::testing::screenshot_dir() / (dark ? "shell-full-dark.png" : "shell-full-light.png")));
    }
    // The mode is global, so the light one is restored for the tests that follow.
    vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Light);
}

// ---- the paths the app is asked to open

class OpeningTest : public ShellTest {
  protected:
    // Builds on the shell fixture, then clears the opening state of the process. Without the
    // reset, the second test to call on_open would abort, since it may run only once per app.
    void SetUp() override {
        ShellTest::SetUp();
        vorn_ui::opening::reset_for_tests();
        folder_ = std::make_unique<vorn_test_support::TempDir>("vorn-opening");
        // The caller speaks only to the door of the copy that holds the instance lock: this test process.
        auto lock = vorn_platform::instance::take_instance_lock_in(vorn::AppKind::Doc, folder_->path(), {});
        ASSERT_TRUE(lock) << lock.error().message;
        // The result is a variant; std::get throws if it holds anything but the lock, and the test
        // fails there. The door is moved out because each test hands it on to its own listener.
        door_ = std::move(std::get<vorn_platform::instance::InstanceLock>(*lock).door);
    }
    // Hands the files over from another process, as a second copy does (a record lock is the process's
    // own, so the caller cannot be this one); 1 when they were taken, 2 when refused. The caller is a fresh
    // start of this program (see kHandOverCaller): a plain fork of this many-threaded process can block
    // for good on a lock that another thread held at the fork.
    std::thread hand_over(std::vector<std::filesystem::path> files, std::atomic<int>& result,
                          std::chrono::milliseconds limit = 3s) {
        // The child receives everything in one variable, for example
        // "VORN_TEST_HAND_OVER=/tmp/d\n3000\n/c.odt". The order has to match what kHandOverCaller
        // reads: folder, limit, files.
        std::string request = fmt::format("{}={}\n{}", kHandOverEnv, folder_->path().string(), limit.count());
        for (const auto& file : files) request += "\n" + file.string();
        // The child is waited for on a second thread, so that the test's own thread stays free to
        // run the event loop that answers it. The request is copied, but the result is held by
        // reference, so a test must join the thread before its atomic goes out of scope.
        return std::thread([request, &result, limit] {
            vorn_test_support::Child caller({std::filesystem::read_symlink("/proc/self/exe").string()},
                                            {request});
            // The extra 60 s cover the start of the process, so the hand-over's own limit decides
            // the outcome. Exit codes 1 and 3 both become 2, and 0 in the atomic means not
            // finished yet.
            result = caller.wait(limit + 60s) == 0 ? 1 : 2;
        });
    }

    std::unique_ptr<vorn_test_support::TempDir> folder_;
    door::Door door_;
};

TEST_F(OpeningTest, LaunchFilesComeFirstAndHandOversReachOnOpenOnceTheRelayRuns) {
    // The calls follow the order of an app start: open the listener, take the receiver, read the
    // launch files, set on_open, build the window, and only then start the relay that connects the
    // two.
    auto ends = vorn_ui::opening::open_door_listener({"/a.odt", "/b.odt"}, std::move(door_));
    ASSERT_TRUE(ends) << ends.error().message;
    auto relay = vorn_ui::opening::take_open_receiver(std::move(*ends));
    EXPECT_EQ(vorn_ui::opening::launch_files(), (std::vector<std::filesystem::path>{"/a.odt", "/b.odt"}));
    std::vector<std::filesystem::path> opened;
    vorn_ui::opening::on_open([&](const std::filesystem::path& p) { opened.push_back(p); });
    make_root(true);
    vorn_ui::opening::start_hand_over_relay(std::move(relay), window_.get());
    std::atomic<int> result = 0;
    auto caller = hand_over({"/c.odt", "/d.odt"}, result);
    // wait_until keeps the UI working while the other process waits for its answer. A bare join
    // here would block the very thread that has to take the files.
    EXPECT_TRUE(wait_until([&] { return result != 0; }));
    caller.join();
    EXPECT_EQ(result, 1);
    // They reached the app before the other copy had its answer.
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{"/c.odt", "/d.odt"}));
    EXPECT_FALSE(
        logged("instance: another copy handed over 2 files", "vorn_platform::instance::door").empty());
}

TEST_F(OpeningTest, AHandOverThatTheBusyUiDoesNotTakeInTimeIsRefusedAndNeverOpens) {
    // The app's limit of 300 ms is far below the caller's 5 s, so the refusal comes from the app
    // and not from a caller that gave up waiting.
    auto ends = vorn_ui::opening::open_door_listener({}, std::move(door_), 300ms);
    ASSERT_TRUE(ends) << ends.error().message;
    auto relay = vorn_ui::opening::take_open_receiver(std::move(*ends));
    std::vector<std::filesystem::path> opened;
    vorn_ui::opening::on_open([&](const std::filesystem::path& p) { opened.push_back(p); });
    // The window is still being built, so nothing takes the list within the limit: the copy hears no, and
    // says that the files were not taken. They are withdrawn, so that this stays true.
    std::atomic<int> result = 0;
    auto caller = hand_over({"/late.odt"}, result, 5s);
    // Joining without running the event loop plays the part of the busy UI.
    caller.join();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(logged("instance: a hand-over failed: the app is quitting and took no files",
                     "vorn_platform::instance::door")
                  .size(),
              1u);
    make_root(true);
    // The relay starts after the refusal. If the refused list were still queued, it would be
    // delivered now and /late.odt would turn up in the final list.
    vorn_ui::opening::start_hand_over_relay(std::move(relay), window_.get());
    // A later copy, answered by the free UI, is the only one whose file opens.
    std::atomic<int> next = 0;
    auto again = hand_over({"/next.odt"}, next);
    EXPECT_TRUE(wait_until([&] { return next != 0; }));
    again.join();
    EXPECT_EQ(next, 1);
    // Gives work that is still queued a chance to run, so that a late delivery would be seen and
    // not missed.
    advance(0ms);
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{"/next.odt"}));
}

TEST_F(OpeningTest, OnceTheMainWindowIsGoneEveryHandOverIsRefusedWithItsOwnWarning) {
    auto ends = vorn_ui::opening::open_door_listener({}, std::move(door_));
    ASSERT_TRUE(ends) << ends.error().message;
    auto relay = vorn_ui::opening::take_open_receiver(std::move(*ends));
    // Any file that arrives fails the test, whatever the caller is told.
    vorn_ui::opening::on_open([](const std::filesystem::path&) { ADD_FAILURE() << "opened"; });
    make_root(true);
    vorn_ui::opening::start_hand_over_relay(std::move(relay), window_.get());
    // The relay was started with this window and is still running when the window is destroyed, so
    // it has to notice the loss at each hand-over.
    window_.reset();
    // The log is not cleared between the rounds, so the count has to be 1 and then 2: the warning
    // is repeated for each refusal, not written once.
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        std::atomic<int> result = 0;
        auto caller = hand_over({"/x.odt"}, result, 5s);
        EXPECT_TRUE(wait_until([&] { return result != 0; }, 30s));
        caller.join();
        EXPECT_EQ(result, 2);
        EXPECT_EQ(logged("run: the main window is gone, so a hand-over is refused: window not found",
                         "vorn_ui::opening")
                      .size(),
                  attempt);
    }
}

// File events from the desktop take a different way in: no window is made and no relay is started
// here, yet the path reaches on_open.
TEST_F(OpeningTest, TheDesktopsFileUrlsOpenAndOtherUrlsAreIgnored) {
    auto ends = vorn_ui::opening::open_door_listener({}, std::move(door_));
    ASSERT_TRUE(ends);
    (void)vorn_ui::opening::take_open_receiver(std::move(*ends));
    std::vector<std::filesystem::path> opened;
    vorn_ui::opening::on_open([&](const std::filesystem::path& p) { opened.push_back(p); });
    // The escape %20 has to arrive as a space in the path. The https URL also ends in .odt, so it
    // is the scheme and not the extension that rules it out.
    QFileOpenEvent file(QUrl("file:///home/u/My%20Letter.odt"));
    QApplication::sendEvent(qApp, &file);
    QFileOpenEvent web(QUrl("https://example.org/a.odt"));
    QApplication::sendEvent(qApp, &web);
    // The path is looked for only after queued work has had a turn, because it need not arrive
    // during sendEvent.
    advance(0ms);
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{"/home/u/My Letter.odt"}));
    EXPECT_EQ(logged("run: the system asks to open a file", "vorn_ui::opening").size(), 1u);
    EXPECT_EQ(logged("run: not a file URL, ignored", "vorn_ui::opening").size(), 1u);
}

using OpeningDeathTest = OpeningTest;

TEST_F(OpeningDeathTest, OnOpenRunsOncePerAppAndLaunchFilesComesBeforeIt) {
    // In this style GoogleTest starts the program afresh for each death check instead of only
    // forking it, which matters in a process that has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto ends = vorn_ui::opening::open_door_listener({}, std::move(door_));
    ASSERT_TRUE(ends);
    (void)vorn_ui::opening::take_open_receiver(std::move(*ends));
    // The first call is the permitted one. The calls inside EXPECT_DEATH run in a child process,
    // so their aborts leave this process and its state as they were.
    vorn_ui::opening::on_open([](const std::filesystem::path&) {});
    EXPECT_DEATH(vorn_ui::opening::on_open([](const std::filesystem::path&) {}), "on_open runs once per app");
    EXPECT_DEATH((void)vorn_ui::opening::launch_files(), "launch_files comes before on_open");
}

}  // namespace
