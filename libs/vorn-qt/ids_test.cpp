/*
 * Builds a dialog with an unnamed layer between two named ones and checks that searching and
 * naming both pass over it.
 */
#include "vorn-qt/ids.hpp"

#include <QWidget>

#include "vorn-qt/testing/gui_test.hpp"

namespace {
class Ids : public vorn_qt::testing::GuiTest {};

TEST_F(Ids, ChildIdsAreFoundUnderTheirParent) {
    QWidget dialog;
    vorn_qt::ids::set_id(&dialog, "doc-insert-table");
    auto* body = new QWidget(&dialog);  // unnamed layers in between do not count
    auto* scrim = new QWidget(body);
    vorn_qt::ids::set_id(scrim, "scrim");
    auto* row = new QWidget(scrim);
    row->setObjectName(vorn_qt::ids::indexed("row", 2));
    EXPECT_EQ(row->objectName(), "row[2]");
    EXPECT_EQ(vorn_qt::ids::find(&dialog, "scrim/row[2]"), row);
    EXPECT_EQ(vorn_qt::ids::find(&dialog, "scrim/row[3]"), nullptr);
    // Steps only lead downwards, and scrim is above the row.
    EXPECT_EQ(vorn_qt::ids::find(&dialog, "row[2]/scrim"), nullptr);
    // The log form starts at the topmost named ancestor, so unlike a search path it includes the
    // dialog.
    EXPECT_EQ(vorn_qt::ids::debug_id(row), "doc-insert-table/scrim/row[2]");
    EXPECT_EQ(vorn_qt::testing::find_by_id(&dialog, "scrim"), scrim);
}

}  // namespace
