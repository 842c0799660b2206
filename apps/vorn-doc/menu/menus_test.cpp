// The Insert, Review and Tools menus and the document's context menu as the window shows them: entries,
// labels, actions and which entries the engine's menu enables, and where a click goes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/menu/app_menus.hpp"
#include "vorn-doc/menu/spelling_menu.hpp"
#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_doc;
using vorn_lok::values::EngineMenu;
using vorn_lok::values::MenuKind;
using vorn_qt::testing::logged;
using vorn_widgets::menus::bar::AppMenu;
using vorn_widgets::menus::bar::MenuAction;
using vorn_widgets::menus::model::Menu;
using vorn_widgets::menus::model::Row;
using vorn_widgets::primitives::IconName;

namespace {

// A menu line as the tests write it: "label -> action", "label (off)" for a dimmed row, "---" for a
// separator, "[a | b]" for a button row, "label > (a, b)" for a submenu.
std::vector<std::string> lines(const AppMenu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items) {
        // An item holds either an action or a separator, so whatever is not an action prints as a
        // divider.
        if (const auto* action = std::get_if<MenuAction>(&item.value))
            out.push_back(action->name + " -> " + action->action + (action->disabled ? " (off)" : ""));
        else
            out.push_back("---");
    }
    return out;
}

// Context menu rows carry their dimmed state in `unavailable`, where menu bar actions use
// `disabled`; both print as "(off)" so that expectations read alike.
std::string row_text(const Row& row) { return row.label + (row.unavailable ? " (off)" : ""); }

std::vector<std::string> lines(const Menu& menu) {
    std::vector<std::string> out;
    for (const auto& entry : menu.entries()) {
        // An entry is tried as a row, then as a button row; what is neither prints as a divider.
        if (const Row* row = entry.row()) {
            std::string line = row_text(*row);
            if (const Menu* sub = row->submenu()) {
                std::vector<std::string> inner;
                // Reads each submenu entry as a row without a check. A submenu with a separator or
                // a button row would need its own branch here.
                for (const auto& e : sub->entries()) inner.push_back(row_text(*e.row()));
                line += " > (" + fmt::format("{}", fmt::join(inner, ", ")) + ")";
            }
            out.push_back(line);
        } else if (const auto* buttons = entry.button_row()) {
            std::vector<std::string> inner;
            for (const auto& b : buttons->buttons) inner.push_back(row_text(b));
            out.push_back("[" + fmt::format("{}", fmt::join(inner, " | ")) + "]");
        } else {
            out.push_back("---");
        }
    }
    return out;
}

// `commands` maps an engine command to whether it is enabled, and the tests expect a command left
// out to be dimmed. For `suggestions`, none means a menu without spelling rows, while an empty
// list means a misspelled word for which the engine has no proposal.
EngineMenu engine_menu(MenuKind kind, std::map<std::string, bool, std::less<>> commands,
                       std::optional<std::vector<vorn_lok::values::Suggestion>> suggestions = std::nullopt) {
    EngineMenu menu;
    menu.kind = kind;
    menu.commands = std::move(commands);
    menu.suggestions = std::move(suggestions);
    return menu;
}

// Gives each test an office bound to a window and a toaster, with English labels and no open
// document. Tests that need a document call open_tab; the others show what a pick does without
// one.
class Menus : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // Set before any menu is built, since the expected labels are the English ones.
        vorn_ui::i18n::install_catalogs("en-US");
        window_ = std::make_unique<QWidget>();
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        docs_ = new docs::Docs(vorn_office::setup_office_for_app({}, {}));
        // Needed for the toast checks: messages of the office reach toaster_ through this binding.
        vorn_office::bind_window(docs_->office(), toaster_, window_.get());
    }
    void TearDown() override {
        // The office is bound to the window and the toaster, so it goes while both still exist. A
        // test that has already deleted docs_ must leave it null, which makes this a no-op.
        delete docs_;
        window_.reset();
        advance(std::chrono::milliseconds(0));  // the views go through the event loop
        KitTest::TearDown();
    }

    // An open, active tab whose view runs on a scripted engine.
    vorn_lok::view::testing::ScriptedEngine& open_tab(std::uint64_t id) {
        vorn_office::DocumentTab tab;
        tab.id = id;
        // The fixture shares ownership with the view, so the returned reference stays valid even
        // if the tab goes. A second open_tab call replaces engine_, and the fixture then no longer
        // holds the first engine.
        engine_ = std::make_shared<vorn_lok::view::testing::ScriptedEngine>();
        tab.view = vorn_office::make_view_handle(
            new vorn_lok::view::LokView(engine_, vorn_lok::view::DocumentInfo{12000, 40000, {}}));
        docs_->office().tabs.push_back(std::move(tab));
        // Adding the tab does not make it active; the menu's picks need an active tab to act on.
        docs_->office().active_tab = id;
        return *engine_;
    }
    std::vector<QString> toasts() const {
        std::vector<QString> out;
        // A toast on its way out is left out, so the result holds just the messages still
        // standing.
        for (const auto& entry : toaster_->toasts())
            if (!entry.closing) out.push_back(entry.toast.message);
        return out;
    }
    // Runs the row's handler directly, without showing a menu. It does not look at `unavailable`,
    // so a dimmed row would run as well, and the row must have a handler.
    static void click(const Row& row) { (*row.handler)(nullptr); }

    std::unique_ptr<QWidget> window_;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
    docs::Docs* docs_ = nullptr;
    std::shared_ptr<vorn_lok::view::testing::ScriptedEngine> engine_;
};

// Compares whole menus, so an added, moved or renamed entry needs its line here too. Caption also
// names a command that the engine could lack, yet it is expected enabled: naming one does not dim
// an entry, a reported gap does.
TEST_F(Menus, InsertReviewAndToolsListTheirEntriesAndDimOnlyWhatTheEngineCannotInsert) {
    struct Case {
        AppMenu menu;
        std::string title;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {menu::insert_menu(),
         "Insert",
         {"Table… -> doc::InsertTable",
          "Image… -> doc::InsertImage",
          "---",
          "Page Break -> doc::InsertPageBreak",
          "Section Break -> doc::InsertSectionBreak",
          "---",
          "Page Number -> doc::InsertPageNumber",
          "Page Count -> doc::InsertPageCount",
          "---",
          "Table of Contents -> doc::InsertContents (off)",
          "Update Table of Contents -> doc::UpdateContents",
          "Footnote -> doc::InsertFootnote",
          "Endnote -> doc::InsertEndnote",
          "Bookmark… -> doc::InsertBookmark",
          "Hyperlink… -> doc::InsertLink",
          "Cross-Reference… -> doc::InsertReference",
          "Caption… -> doc::InsertCaption",
          "---",
          "Formula… -> doc::InsertFormula (off)",
          "Comment… -> doc::InsertComment"}},
        {menu::review_menu(),
         "Review",
         {"Comment… -> doc::InsertComment", "Comments and Changes -> doc::ShowReview", "---",
          // No check mark: the menu carries no state of the document.
          "Track Changes -> doc::TrackChanges", "Accept All -> doc::AcceptAll",
          "Reject All -> doc::RejectAll", "---", "Compare With… -> doc::CompareWith"}},
        {menu::tools_menu(),
         "Tools",
         {"Find and Replace -> office::FindReplace", "Mail Merge… -> doc::MailMerge", "---",
          "Navigator -> doc::ToggleNavigator", "Back -> doc::GoBack"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.menu.name, c.title);
        EXPECT_EQ(lines(c.menu), c.lines) << c.title;
    }
    // A dimmed entry says why; the others carry no tip.
    std::map<std::string, std::string> tips;
    // Collects tips from the Insert menu alone, keyed by action. Comparing the whole map also
    // catches a tip on an entry that should have none.
    for (const auto& item : cases[0].menu.items)
        if (const auto* action = std::get_if<MenuAction>(&item.value); action && action->tip)
            tips[action->action] = *action->tip;
    EXPECT_EQ(
        tips,
        (std::map<std::string, std::string>{
            {"doc::InsertContents", "A table of contents cannot be inserted with LibreOffice 25.2"},
            {"doc::InsertFormula",
             "Formulas cannot be inserted with LibreOffice 25.2: its formula module is not installed"}}));
}

TEST_F(Menus, TheMenusSpeakTheLanguageActiveWhenTheyAreBuilt) {
    vorn_ui::i18n::install_catalogs("zh-CN");
    const AppMenu insert = menu::insert_menu();
    EXPECT_EQ(insert.name, vorn_ui::i18n::i18n_text("menu.insert").toStdString());
    // Guards the comparison above, which would also hold if both sides had fallen back to English.
    EXPECT_NE(insert.name, "Insert");
    const auto& first = std::get<MenuAction>(insert.items.front().value);
    EXPECT_EQ(first.name, vorn_ui::i18n::i18n_text("doc.insert.table").toStdString());
    vorn_ui::i18n::install_catalogs("en-US");
    // `insert` was built under the Chinese catalog and keeps its text after the switch; the menu
    // built now differs from it.
    EXPECT_NE(menu::insert_menu().name, insert.name);
}

// The rows come from the menu's kind and their state from its command map. A submenu's own row
// follows its picks: with .uno:ObjectBackOne alone enabled, Send to Back is on because Send
// Backward is, although the pick that shares its name stays off.
TEST_F(Menus, TheContextMenuHasTheRowsOfItsKindEnabledByTheEngine) {
    struct Case {
        std::string name;
        EngineMenu menu;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a text menu without spelling starts with the clipboard buttons",
         // Cut and Copy listed as disabled, Link not mentioned at all: all three dimmed.
         engine_menu(MenuKind::Text, {{".uno:Cut", false},
                                      {".uno:Copy", false},
                                      {".uno:Paste", true},
                                      {".uno:InsertAnnotation", true}}),
         {"[Cut (off) | Copy (off) | Paste]", "---", "Link… (off)", "New Comment"}},
        {"a spelling menu leads with the engine's suggestions and Ignore All",
         engine_menu(MenuKind::Text,
                     {{".uno:Cut", true}, {".uno:Copy", true}, {".uno:InsertHyperlink", true}},
                     std::vector<vorn_lok::values::Suggestion>{{"their", "Spelling_their"},
                                                               {"there", "Spelling_there"}}),
         {"their", "there", "Ignore All", "---", "[Cut | Copy | Paste (off)]", "---", "Link…",
          "New Comment (off)"}},
        {"a spelling menu without suggestions says so",
         engine_menu(MenuKind::Text, {}, std::vector<vorn_lok::values::Suggestion>{}),
         {"No suggestions (off)", "Ignore All", "---", "[Cut (off) | Copy (off) | Paste (off)]", "---",
          "Link… (off)", "New Comment (off)"}},
        {"a table menu: a submenu is on when one of its picks is, and both splits share one command",
         engine_menu(MenuKind::Table, {{".uno:DeleteTable", true}, {".uno:SplitCell", true}}),
         {"[Cut (off) | Copy (off) | Paste (off)]", "---",
          "Insert (off) > (Insert Columns to the Left (off), Insert Columns to the Right (off), "
          "Insert Rows Above (off), Insert Rows Below (off))",
          "Delete > (Delete Rows (off), Delete Columns (off), Delete Table)", "Merge Cells (off)",
          "Split Cells > (Two Columns, Two Rows)", "Distribute Rows Evenly (off)",
          "Distribute Columns Evenly (off)", "---", "Link… (off)", "New Comment (off)"}},
        {"a frame menu",
         engine_menu(
             MenuKind::Frame,
             {{".uno:WrapOn", true}, {".uno:ObjectBackOne", true}, {".uno:InsertCaptionDialog", true}}),
         {"[Cut (off) | Copy (off) | Paste (off)]", "---",
          "Wrap Text > (In Line with Text (off), Square, Top and Bottom (off), In Front of Text (off))",
          "Bring to Front (off) > (Bring to Front (off), Bring Forward (off))",
          "Send to Back > (Send to Back (off), Send Backward)", "---", "Insert Caption…",
          "New Comment (off)"}},
    };
    // The name is printed on failure, since several cases share the same rows at the start and the
    // end.
    for (const auto& c : cases) EXPECT_EQ(lines(menu::spelling_menu(*docs_, c.menu)), c.lines) << c.name;

    // The engine offers a caption: the entry runs it, without a tip.
    const Row caption = menu::context_pick_item(*docs_, cases.back().menu, actions::ContextPick::Caption);
    EXPECT_FALSE(caption.tip.has_value());

    // With neither spelling rows nor a table or frame part, the clipboard buttons are entry 0.
    const Menu menu = menu::spelling_menu(*docs_, engine_menu(MenuKind::Text, {}));
    const auto& buttons = menu[0].button_row()->buttons;
    // Checks the icons apart from the labels, because the text form of a menu does not show them.
    EXPECT_EQ(buttons[0].icon, IconName::Scissors);
    EXPECT_EQ(buttons[1].icon, IconName::Copy);
    EXPECT_EQ(buttons[2].icon, IconName::Clipboard);
}

TEST_F(Menus, ASuggestionReplacesByItsRuleAndIgnoreAllIgnoresSpelling) {
    auto& engine = open_tab(1);
    const Menu menu = menu::spelling_menu(
        *docs_, engine_menu(MenuKind::Text, {},
                            std::vector<vorn_lok::values::Suggestion>{{"their", "Spelling_their"}}));
    // Entry 0 is the one suggestion and entry 1 is Ignore All, which directly follows the
    // suggestions.
    click(*menu[0].row());
    click(*menu[1].row());
    // The suggestion's rule is sent, not its label "their". Ignore All sends the plain "Spelling"
    // instead of the rule of one suggestion.
    const std::vector<std::string> expected = {"commands spell.apply(Spelling_their)",
                                               "commands spell.ignore_all(Spelling)"};
    // Keeps the command calls alone, as the view may make other calls to the engine that do not
    // matter here.
    const auto commands = [&] {
        std::vector<std::string> out;
        for (auto& call : engine.calls())
            if (call.starts_with("commands")) out.push_back(call);
        return out;
    };
    // The calls are not expected at once after a click, so the test waits for enough of them. The
    // exact comparison then also fails on a surplus or a wrong order.
    ASSERT_TRUE(wait_until([&] { return commands().size() >= expected.size(); }));
    EXPECT_EQ(commands(), expected);
}

// The engine applies a suggestion to the word at the cursor, which its right click does not always move:
// a pick from a right-clicked menu clicks there first, so the suggestion replaces the word clicked.
TEST_F(Menus, ASuggestionFromARightClickedMenuReplacesTheWordThatWasClicked) {
    auto& engine = open_tab(1);
    const vorn_lok::view::ViewPoint at{40, 30};
    // The engine receives the point as the view maps it, so the expected mouse lines are built
    // from the mapped coordinates, not from 40 and 30.
    const auto [x, y] = docs_->office().tabs.front().view->view_point_at(at);
    // The extra last argument is where the right click fell. The test before this one leaves it
    // out and so covers a menu without a click point.
    const Menu menu = menu::spelling_menu(
        *docs_,
        engine_menu(MenuKind::Text, {},
                    std::vector<vorn_lok::values::Suggestion>{{"their", "Spelling_their"}}),
        at);
    click(*menu[0].row());
    click(*menu[1].row());
    const std::string down = fmt::format("mouse 0 {} {} 1 1 0", x, y);
    const std::string up = fmt::format("mouse 1 {} {} 1 1 0", x, y);
    // Both picks click again, the second one too, since the cursor may have moved in between. A
    // press and its release must come before the command they prepare.
    const std::vector<std::string> expected = {down, up, "commands spell.apply(Spelling_their)",
                                               down, up, "commands spell.ignore_all(Spelling)"};
    const auto inputs = [&] {
        std::vector<std::string> out;
        // Mouse and command calls go into one list so that their order relative to each other is
        // checked; two separate lists would miss a command sent ahead of its click.
        for (auto& call : engine.calls())
            if (call.starts_with("commands") || call.starts_with("mouse")) out.push_back(call);
        return out;
    };
    ASSERT_TRUE(wait_until([&] { return inputs().size() >= expected.size(); }));
    EXPECT_EQ(inputs(), expected);
}

TEST_F(Menus, APickGoesToTheWindowsContextCommandsAndDoesNothingOnceTheWindowIsGone) {
    const Menu table = menu::spelling_menu(*docs_, engine_menu(MenuKind::Table, {{".uno:MergeCells", true}}));
    // Entry 4 by position: the clipboard buttons, a separator, Insert and Delete come before it.
    click(*table[4].row());  // Merge Cells, with no document open
    EXPECT_EQ(logged("doc: the menu picks Merge", "vorn_doc::menu").size(), 1u);
    // The pick is logged even though nothing can run, and the user gets one message.
    EXPECT_EQ(toasts(), std::vector<QString>{"No open document"});

    // The clipboard buttons only log without a document.
    click(table[0].button_row()->buttons[0]);
    EXPECT_EQ(logged("doc: Cut with no document", "vorn_doc::menu").size(), 1u);
    // Still the one toast from Merge Cells: Cut without a document adds none.
    EXPECT_EQ(toasts().size(), 1u);

    // Built while the office exists, so its handlers outlive what they act on once docs_ is
    // deleted below.
    const Menu spelling = menu::spelling_menu(
        *docs_, engine_menu(MenuKind::Text, {},
                            std::vector<vorn_lok::values::Suggestion>{{"their", "Spelling_their"}}));
    delete docs_;
    // Keeps TearDown from deleting the same object twice.
    docs_ = nullptr;
    click(*spelling[0].row());
    // Paste was not picked earlier in this test, so a log line for it could come from this click
    // alone. Both clicks must also return without touching the deleted office.
    click(table[0].button_row()->buttons[2]);
    EXPECT_EQ(logged("doc: the menu picks Paste", "vorn_doc::menu").size(), 0u);
}

using MenusDeathTest = Menus;

// The suite has its own name because GoogleTest runs suites ending in DeathTest before the others.
// The fixture is the same as for the other menu tests.
TEST_F(MenusDeathTest, AStoredMenuOfAnotherKindIsABrokenInvariant) {
    // This style starts the test program afresh for the child process instead of going on in a
    // plain fork, which is unreliable once other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A Cell menu has no rows of its own here: callers must filter that kind out before they ask
    // for a menu. The call ends the child process, so this process and its fixture carry on, and
    // the child's error output must contain the message.
    EXPECT_DEATH(menu::spelling_menu(*docs_, engine_menu(MenuKind::Cell, {})),
                 "internal error: entered unreachable code: offer_menu refuses them");
}

}  // namespace
