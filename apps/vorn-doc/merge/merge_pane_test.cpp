// The mail merge pane's listeners run inside the window's life: the pane goes with the documents it draws,
// and one kept apart from them stops the program on a click instead of using the window that went.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <memory>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/merge/merge_pane.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

using namespace vorn_doc;

class MergePane : public vorn_widgets::test::KitTest {};

TEST_F(MergePane, GoesWithItsWindowAndAClickAfterItWentStopsTheProgram) {
    auto docs = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app({}, {}));
    QPointer<QWidget> drawn(merge::draw_merge_pane(*docs));
    docs.reset();
    EXPECT_TRUE(drawn.isNull());

    docs = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app({}, {}));
    std::unique_ptr<QWidget> pane(merge::draw_merge_pane(*docs));
    docs->merge = nullptr;  // kept apart from the window that goes
    docs.reset();
    QWidget* choose = pane->findChild<QWidget*>("doc-merge-choose");
    ASSERT_NE(choose, nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(vorn_qt::testing::click(choose), "the documents live");
}

}  // namespace
