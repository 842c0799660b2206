// The shell's rules as tables: launch-argument paths, the installer switch, the smoke mode, the stall report,
// file URLs, the side-panel widths and the default key bindings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-ui/commands/actions.hpp"
#include "vorn-ui/commands/file_commands.hpp"
#include "vorn-ui/opening/opening.hpp"
#include "vorn-ui/run/launch.hpp"
#include "vorn-ui/shell/output_toast.hpp"
#include "vorn-ui/shell/panel_widths.hpp"

namespace {

using namespace std::chrono_literals;
namespace run = vorn_ui::run;
namespace panel = vorn_ui::shell::panel;

// The path is worked out from text alone: neither /tmp/a nor the files need to exist. Resolving
// ".." would be wrong where the part before it is a link, so only "." and repeated separators are
// dropped.
TEST(LaunchArguments, AreMadeAbsoluteWithoutResolvingAnything) {
    struct Case {
        std::string arg, expected;
    };
    const Case cases[] = {
        {"../x.odt", "/tmp/a/../x.odt"},         // ".." stays
        {"x.odt", "/tmp/a/x.odt"},               // joined to the working folder
        {"./b//c/./x.odt", "/tmp/a/b/c/x.odt"},  // "." and repeated separators dropped
        {"/abs//p/./q", "/abs/p/q"},             // an absolute path keeps its place
        {"dir/", "/tmp/a/dir/"},                 // the trailing separator stays
        {".", "/tmp/a"},
        {"/", "/"},
        {"caf\xe9.odt", "/tmp/a/caf\xe9.odt"},  // bytes that are not UTF-8 pass unchanged
        {"link/../y", "/tmp/a/link/../y"},      // a link is not followed
    };
    for (const auto& c : cases) {
        auto p = run::absolute_path(c.arg, "/tmp/a");
        ASSERT_TRUE(p) << c.arg;
        // The strings are compared, not the paths: path equality goes element by element and would
        // accept a repeated separator.
        EXPECT_EQ(p->string(), c.expected) << c.arg;
    }
    // An empty argument is an error and does not quietly turn into the working folder, unlike ".".
    auto empty = run::absolute_path("", "/tmp/a");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "cannot make an empty path absolute");
}

TEST(SmokeMode, TakesOneOrHoldExactlyAndWarnsAboutOtherValues) {
    // Recording has to be on before the first call, because the test also checks that the accepted
    // values and the absent one log nothing.
    vorn_platform::logging::capture_log::capture();
    EXPECT_EQ(run::smoke_mode_of(std::nullopt), run::SmokeMode::None);
    EXPECT_EQ(run::smoke_mode_of("1"), run::SmokeMode::Smoke);
    EXPECT_EQ(run::smoke_mode_of("hold"), run::SmokeMode::Hold);
    EXPECT_TRUE(vorn_platform::logging::capture_log::records().empty());
    // "Hold" shows that case matters. The empty string is a variable that is set but has no value,
    // and it is warned about, while an absent one is not.
    for (const char* other : {"yes", "Hold", ""}) {
        vorn_platform::logging::capture_log::clear();
        EXPECT_EQ(run::smoke_mode_of(std::string(other)), run::SmokeMode::None) << other;
        auto records = vorn_platform::logging::capture_log::records();
        ASSERT_EQ(records.size(), 1u) << other;
        EXPECT_EQ(records[0].message, "run: VORN_SMOKE=" + std::string(other) + " is not 1 or hold, ignored");
        EXPECT_EQ(records[0].target, "vorn_ui::run");
    }
}

TEST(StallWatchdog, ReportsATickLateByMoreThanAHundredMillisecondsInWholeMilliseconds) {
    // The lateness is the measured time less a tick of 20 ms: 350 − 20 = 330. At 120 ms it is
    // exactly 100 and stays unreported; one nanosecond more is over the limit and is cut to a
    // whole 100. A tick after 5 ms is not late at all.
    EXPECT_EQ(run::stall_report(350ms), 330);
    EXPECT_EQ(run::stall_report(520ms), 500);
    EXPECT_EQ(run::stall_report(120ms), std::nullopt);  // exactly 100 ms late is not reported
    EXPECT_EQ(run::stall_report(120ms + 1ns), 100);
    EXPECT_EQ(run::stall_report(5ms), std::nullopt);
}

TEST(FileUrls, NameLocalPathsOnly) {
    struct Case {
        std::string url;
        std::optional<std::string> path;
    };
    // Only an empty host and localhost count as this machine. Escapes become raw bytes, so %ff
    // passes although it is not UTF-8, and "." and ".." stay as written. A cut or invalid escape,
    // or a URL without a path, gives nothing rather than a partial path.
    const Case cases[] = {
        {"file:///home/u/My%20Letter.odt", "/home/u/My Letter.odt"},
        {"file://localhost/tmp/a.odt", "/tmp/a.odt"},
        {"file:///t/%c3%A9/./../x", "/t/\xc3\xa9/./../x"},
        {"file:///t/%ff", "/t/\xff"},
        {"file://otherhost/tmp/a.odt", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file://", std::nullopt},
        {"file://localhost", std::nullopt},
        {"https://example.org/a.odt", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vorn_ui::opening::file_url_to_path(c.url), c.path) << c.url;
}

TEST(SidePanelWidths, ShareTheWindowByTheRules) {
    // The two optional widths are the stored ones, and an empty one means the default of 220 or
    // 320. Each expected pair is a width and whether the panel is open; a closed panel still gets
    // a width.
    struct Case {
        float window;
        std::optional<float> left, right;
        bool has_left, has_right;
        panel::PanelLayout expected;
    };
    // A stored 2000 is capped at 0.45 × 1000 = 450. With the left panel open at 220 it falls
    // further to 420, which leaves 360 for the page. At 500 px the right panel's minimum of 280
    // wins over 0.45 × 500 = 225, and at 700 px the cap is 315.
    const Case cases[] = {
        {1200, {}, {}, true, true, {{220, true}, {320, true}}},
        // 700 px: the right panel gives way, the left keeps 220.
        {700, {}, {}, true, true, {{220, true}, {315, false}}},
        // 500 px with only the left panel: no room for its minimum.
        {500, {}, {}, true, false, {{220, false}, {280, false}}},
        {1200, 100, {}, true, false, {{160, true}, {320, false}}},
        {1000, {}, 2000, false, true, {{220, false}, {450, true}}},
        {1000, {}, 2000, true, true, {{220, true}, {420, true}}},
        // No views: both closed at their clamped widths.
        {1200, 300, 400, false, false, {{300, false}, {400, false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panel::panel_layout(c.window, c.left, c.right, c.has_left, c.has_right), c.expected)
            << c.window << " " << c.has_left << c.has_right;
}

TEST(SidePanelWidths, FollowAnEdgeDragWithinTheirLimits) {
    // The arguments are the side, the width at the press, the pointer's x at the press and now,
    // and the window's width. The left panel grows to the right, 220 + 50 = 270. The right one is
    // mirrored: moving 50 to the right gives 270, which is raised to 280, and moving 100 to the
    // left gives 420.
    EXPECT_EQ(panel::dragged_width(panel::PanelSide::Left, 220, 500, 550, 1200), 270);
    EXPECT_EQ(panel::dragged_width(panel::PanelSide::Right, 320, 800, 850, 1200), 280);  // never below 280
    EXPECT_EQ(panel::dragged_width(panel::PanelSide::Right, 320, 800, 700, 1200), 420);
    EXPECT_EQ(panel::dragged_width(panel::PanelSide::Left, 220, 500, 1200, 1000), 450);  // 0.45 × window
}

TEST(OutputToast, OpensAPdfInThePdfAppOnlyWhenItIsInstalled) {
    struct Case {
        const char* path;
        bool installed, pdf_app;
    };
    // The extension counts in any letter case, and only the last one: report.pdf.odt is not a PDF,
    // and neither is a file merely called pdf.
    const Case cases[] = {
        {"/o/report.PDF", true, true}, {"/o/report.pdf", false, false},    {"/o/notes.odt", true, false},
        {"/o/pdf", true, false},       {"/o/report.pdf.odt", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vorn_ui::shell::root::opens_in_pdf_app(c.path, c.installed), c.pdf_app) << c.path;
}

TEST(OfficeKeys, AreTheElevenDefaultBindingsInOrder) {
    // The keymap is shared by the process, so it is emptied first; bindings left by anything
    // earlier would upset the count and the order.
    vorn_qt::actions::keymap().clear();
    vorn_ui::commands::bind_office_keys();
    struct Row {
        std::string keys, action, context;
    };
    const Row expected[] = {
        {"ctrl-p", "office::Print", "office"},
        {"ctrl-n", "office::New", "office"},
        {"ctrl-o", "office::Open", "office"},
        {"ctrl-s", "office::Save", "office"},
        {"ctrl-shift-s", "office::SaveAs", "office"},
        {"f2", "office::Rename", "office"},
        {"ctrl-e", "office::Export", "office"},
        {"ctrl-w", "office::CloseTab", "office"},
        {"ctrl-shift-p", "office::ToggleCommandPalette", "office"},
        {"ctrl-q", "office::Quit", ""},
        {"ctrl-,", "office::OpenSettings", ""},
    };
    const auto& bindings = vorn_qt::actions::keymap().bindings();
    // This has to stop the test on a mismatch, because the loop indexes the expected rows by the
    // position of the binding.
    ASSERT_EQ(bindings.size(), std::size(expected));
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        ASSERT_EQ(bindings[i].keys.size(), 1u);
        EXPECT_EQ(bindings[i].keys[0].text(), expected[i].keys) << i;
        EXPECT_EQ(bindings[i].action, expected[i].action) << i;
        EXPECT_EQ(bindings[i].context_text, expected[i].context) << i;
    }
    // Covers the whole action table, not just the bound actions, so an action without a key has to
    // be declared too.
    for (auto action : vorn_ui::commands::kActions)
        EXPECT_TRUE(vorn_qt::actions::is_declared(action)) << action;
}

TEST(FileCommands, AreBlockedWithoutADocumentOnlyWhenTheyNeedOne) {
    using vorn_ui::commands::blocked_reason;
    EXPECT_EQ(blocked_reason("file.open", false), std::nullopt);
    EXPECT_EQ(blocked_reason("file.new", false), std::nullopt);
    EXPECT_EQ(blocked_reason("file.save", false), QString("No open document"));
    EXPECT_EQ(blocked_reason("file.rename", false), QString("No open document"));
    // With a document open, no command in the table is refused, Rename included.
    for (const auto& c : vorn_ui::commands::kFileCommands)
        EXPECT_EQ(blocked_reason(c.id, true), std::nullopt);
    // An unknown id is not blocked; turning it away is left to the dispatch by name, which warns
    // about it.
    EXPECT_EQ(blocked_reason("file.Save", false), std::nullopt);  // not a command
    // The order matters because the File menu shows the commands in this order. Rename is a known
    // command but has no place in this list.
    std::vector<std::string> ids;
    for (const auto& c : vorn_ui::commands::doc_file_commands()) ids.emplace_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"file.new", "file.open", "file.save", "file.save_as",
                                             "file.export", "file.print"}));
}

}  // namespace
