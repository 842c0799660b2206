/*
 * Lays out a 600 by 400 shell with and without bars and side element, and compares the content
 * column's rectangle with the room that should be left.
 */
#include "vorn-widgets/layout/page.hpp"

#include <QApplication>

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::layout::page {
namespace {

class AppShellTest : public test::KitTest {};

QWidget* fixed(int w, int h) {
    auto* x = new QWidget;
    x->setFixedSize(w, h);
    return x;
}

// With both bars the column is 400 - 30 - 20 = 350 high, and the side element leaves it 600 - 100
// = 500 in width.
TEST_F(AppShellTest, BarsTakeTheirHeightAndTheContentColumnTheRest) {
    struct Case {
        bool bars, side;
        QRect column;
    } cases[] = {
        {true, true, QRect(100, 30, 500, 350)},
        {true, false, QRect(0, 30, 600, 350)},  // no side: the column takes the whole row
        {false, false, QRect(0, 0, 600, 400)},  // no bars: the middle row fills the window
    };
    for (const auto& c : cases) {
        AppShell shell;
        if (c.bars) shell.top_bar(fixed(600, 30)).bottom_bar(fixed(600, 20));
        if (c.side) shell.side(fixed(100, 10));
        shell.child(new QWidget);
        shell.resize(600, 400);
        shell.show();
        QApplication::processEvents();
        // The column is a child of the middle row, so its own position has to be mapped into the
        // shell's coordinates.
        const QRect column(shell.column()->mapTo(&shell, QPoint(0, 0)), shell.column()->size());
        EXPECT_EQ(column, c.column) << c.bars << c.side;
    }
}

}  // namespace
}  // namespace vorn_widgets::layout::page
