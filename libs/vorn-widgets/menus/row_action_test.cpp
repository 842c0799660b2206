/*
 * Checks the order of events when a row is chosen: the menu closes, the focus goes back, and only
 * then does the action run. The focus stands in the menu's place at first, and the handler notes
 * which widget has it when the action arrives.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/menus/open.hpp"

namespace vorn_widgets::menus::model {
namespace {

namespace actions = vorn_qt::actions;

class RowAction : public vorn_widgets::test::KitTest {};

TEST_F(RowAction, AChosenRowDispatchesItsActionFromTheFocusHandedBack) {
    actions::declare("rowaction::Go");
    QWidget window;
    auto* editor = new QWidget(&window);
    auto* menu_focus = new QWidget(&window);
    for (QWidget* w : {editor, menu_focus}) w->setFocusPolicy(Qt::StrongFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    editor->setFocus();

    QWidget* focus_at_action = nullptr;
    int runs = 0;
    // Registered on the editor alone, a sibling of the menu's widget, so the count also shows that
    // the action was sent from the right place.
    actions::on_action(editor, "rowaction::Go", [&] {
        ++runs;
        focus_at_action = QApplication::focusWidget();
        return true;
    });

    Menu rows;
    rows.item(Row("Go").set_action("rowaction::Go"));
    menu::Open open;
    open.open(rows, menu::Anchored{}, true);
    menu_focus->setFocus();  // the menu takes the focus while it is open
    open.set_hand_back([&] { editor->setFocus(); });
    ASSERT_EQ(QApplication::focusWidget(), menu_focus);

    // The callback closes the menu, and closing runs the hand-back set above.
    EXPECT_TRUE(open.key(
        rows, "enter", [&] { open.close(); }, &window));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(focus_at_action, editor) << "the action ran before the focus was back";

    // Chosen again from a fresh copy of the menu: each choice dispatches anew.
    const Menu copy = rows;
    (*copy[0].row()->handler)(&window);
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace vorn_widgets::menus::model
