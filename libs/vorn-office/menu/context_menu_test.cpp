// The engine's context menu taken from a scripted view: where it opens, the kinds a text document accepts,
// unreadable menus, and the window's slot with its generation.
#include "vorn-office/menu/context_menu.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "vorn-office/tests/scripted_tabs.hpp"

using namespace vorn_office;
using namespace vorn_office::menu;
using vorn_lok::view::LokView;
using vorn_qt::testing::logged;

namespace {

// Doubled braces are fmt's way to write one literal brace; only the single pair takes the command.
// Cut is the same in each menu, so the second entry is what makes the kind differ between the
// tests.
std::string menu_with(std::string_view command) {
    return fmt::format(R"({{"menu":[{{"text":"Cut","type":"command","command":".uno:Cut","enabled":"true"}},)"
                       R"({{"text":"x","type":"command","command":"{}","enabled":"true"}}]}})",
                       command);
}

class ContextMenus : public vorn_office::testing::ScriptedTabs {
  protected:
    // Two tabs with the first active let a test switch away from the menu's tab and back again.
    void SetUp() override {
        ScriptedTabs::SetUp();
        add_tab(1);
        add_tab(2);
        host_->office().active_tab = 1;
    }
    LokView& view(std::uint64_t id = 1) { return ScriptedTabs::view(id); }
    MenuSlot& slot() { return host_->office().context_menu; }
};

TEST_F(ContextMenus, AMenuOpensAtTheClickElseBelowTheCaretElseNowhere) {
    // The click is recorded while no menu is pending, so the first take must return none and leave
    // the point in place.
    view().context_menu_point = vorn_lok::view::ViewPoint{40, 60};
    // The press moves the caret first: that change brings no menu, and the click point waits for it.
    auto before = take_context_menu(view());
    ASSERT_TRUE(before);
    EXPECT_FALSE(*before);
    EXPECT_TRUE(view().context_menu_point);
    view().pending_menu = menu_with(".uno:TableInsertMenu");
    auto at_click = take_context_menu(view());
    ASSERT_TRUE(at_click && *at_click);
    EXPECT_EQ((*at_click)->menu.kind, vorn_lok::values::MenuKind::Table);
    EXPECT_EQ((*at_click)->anchor, (vorn_lok::view::ViewPoint{40, 60}));
    EXPECT_EQ((*at_click)->click, (vorn_lok::view::ViewPoint{40, 60}));
    EXPECT_FALSE(view().pending_menu);
    EXPECT_FALSE(view().context_menu_point);
    EXPECT_EQ(logged("office: a Table menu", "vorn_office::menu").size(), 1u);
    // The first take emptied pending_menu, so this one succeeds but holds no menu.
    EXPECT_FALSE(*take_context_menu(view()));  // each menu is taken once

    // The earlier take used up the click point, so from here on only the caret can give a place.
    view().pending_menu = menu_with(".uno:Paste");
    // The cursor is set in twips, 1440 to the inch, while the anchor is in view coordinates. The
    // expected place is therefore worked out from menu_anchor, not from these numbers.
    view().cursor = vorn_lok::client::TwipRect{1440, 1440, 20, 300};
    const auto caret = *view().menu_anchor();
    auto at_caret = take_context_menu(view());
    ASSERT_TRUE(at_caret && *at_caret);
    EXPECT_EQ((*at_caret)->anchor, (vorn_lok::view::ViewPoint{caret.x, caret.y + caret.height}));
    EXPECT_FALSE((*at_caret)->click);

    view().pending_menu = menu_with(".uno:Paste");
    view().cursor.reset();
    auto nowhere = take_context_menu(view());
    // Having no place to open is not an error: the result succeeds, holds no menu and leaves one
    // log line.
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(*nowhere);
    EXPECT_EQ(logged("office: a menu with no click and no caret", "vorn_office::menu").size(), 1u);
}

TEST_F(ContextMenus, TheSlotKeepsTheNewestTextMenuAndRaisesItsGeneration) {
    view().context_menu_point = vorn_lok::view::ViewPoint{1, 2};
    view().pending_menu = menu_with(".uno:WrapMenu");
    menu_view_changed(*host_, 1);
    ASSERT_TRUE(slot().menu);
    EXPECT_EQ(slot().generation, 1u);
    EXPECT_EQ(slot().menu->menu.kind, vorn_lok::values::MenuKind::Frame);
    // A menu without spelling suggestions is logged with a count of 0.
    EXPECT_EQ(logged("doc: 0 suggestions", "vorn_doc::menu").size(), 1u);

    // The slot still holds the Frame menu, so the next one replaces it and the generation goes
    // from 1 to 2.
    view().context_menu_point = vorn_lok::view::ViewPoint{3, 4};
    view().pending_menu = menu_with(".uno:TableInsertMenu");
    menu_view_changed(*host_, 1);
    EXPECT_EQ(slot().generation, 2u);
    EXPECT_EQ(slot().menu->menu.kind, vorn_lok::values::MenuKind::Table);
    // Nothing has asked for the menu to draw yet, and each new menu starts as not shown.
    EXPECT_FALSE(slot().shown);

    host_->office().active_tab = 2;
    EXPECT_EQ(menu_to_draw(*host_), nullptr);  // another tab's menu is not drawn
    // The refused call left the slot as it was, so returning to tab 1 finds the same menu, and
    // only now is it marked shown.
    host_->office().active_tab = 1;
    ASSERT_NE(menu_to_draw(*host_), nullptr);
    EXPECT_TRUE(slot().shown);
}

TEST_F(ContextMenus, AMenuATextDocumentCannotHaveAndAnUnreadableOneAreEngineErrors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {menu_with(".uno:InsertCell"), "a Cell menu in a text document"},
        {menu_with(".uno:ChangePicture"), "a Picture menu in a text document"},
        {menu_with(".uno:ArrangeMenu"), "a Object menu in a text document"},
        {menu_with(".uno:SlideLayoutMenu"), "a Slide menu in a text document"},
    };
    for (const auto& [json, error] : cases) {
        // Each take uses up the click, so every case needs its own; without it the menu could end
        // at the missing anchor before its kind is checked.
        view().context_menu_point = vorn_lok::view::ViewPoint{1, 2};
        view().pending_menu = json;
        menu_view_changed(*host_, 1);
        ASSERT_FALSE(host_->toasts().empty());
        EXPECT_EQ(host_->toasts().back().message, QString::fromStdString(error));
    }
    // The kind is checked before the slot is touched, so after four refused menus it is still
    // empty.
    EXPECT_FALSE(slot().menu);

    view().context_menu_point = vorn_lok::view::ViewPoint{1, 2};
    view().pending_menu = "{not json";
    menu_view_changed(*host_, 1);
    // Only the start is compared, because the reader's own message follows it.
    EXPECT_TRUE(host_->toasts().back().message.startsWith("a bad kernel list: "));
    EXPECT_FALSE(slot().menu);
}

TEST_F(ContextMenus, ASpellingMenuCountsItsSuggestions) {
    view().context_menu_point = vorn_lok::view::ViewPoint{1, 2};
    view().pending_menu =
        R"({"menu":[{"text":"their","type":"command","command":".uno:SpellCheckApplySuggestion?ApplyRule:string=their","enabled":"true"},)"
        R"({"text":"there","type":"command","command":".uno:SpellCheckApplySuggestion?ApplyRule:string=there","enabled":"true"},)"
        R"({"text":"Ignore All","type":"command","command":".uno:SpellCheckIgnoreAll?Type:string=Spelling","enabled":"true"}]})";
    menu_view_changed(*host_, 1);
    ASSERT_TRUE(slot().menu);
    ASSERT_TRUE(slot().menu->menu.suggestions);
    // Of the three entries only the two that apply a spelling count; Ignore All is not a
    // suggestion.
    EXPECT_EQ(slot().menu->menu.suggestions->size(), 2u);
    EXPECT_EQ(logged("doc: 2 suggestions", "vorn_doc::menu").size(), 1u);
}

}  // namespace
