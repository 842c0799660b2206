/*
 * Puts menus in a shown window and checks what can be seen of them: where a submenu lies, when the
 * entry fade ends, which keys choose, what becomes of a mark when rows change, and where typing
 * goes. State changes and drawing are apart, so the tests step with `advance`; a step of 0 ms
 * gives the panel the turn of the event loop it needs before its levels are checked.
 */
#include "vorn-widgets/menus/panel.hpp"

#include <QKeyEvent>

#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/menus/hosts.hpp"
#include "vorn-widgets/menus/view_test_support.hpp"
#include "vorn-widgets/primitives/layer.hpp"

namespace vorn_widgets::menus::test {
namespace {

using namespace std::chrono_literals;

class MenuPanelTest : public MenuWindowTest {
  protected:
    // A context menu of one submenu row over the window, opened at `x`.
    hosts::ContextMenu* open_at(qreal x) {
        model::Menu inner;
        inner.item(model::Row("One")).item(model::Row("Two"));
        model::Menu rows;
        rows.item(model::Row("More").set_kind(model::Submenu{inner}));
        auto* host = new hosts::ContextMenu("doc-menu", rows);
        // Adding it to the layout makes the window its parent. The tests that loop still delete it
        // after each round, so the next menu opens in a window without the last one.
        window_->layout()->addWidget(host);
        advance(0ms);
        host->request(1, QPointF(x, 200));
        advance(0ms);
        // The press goes straight to the state, with no pointer event; the turns that follow let
        // the panel draw the second level.
        host->open().press(
            rows, 0, 0, 0, [] {}, window_.get());
        advance(0ms);
        advance(0ms);
        return host;
    }
};

TEST_F(MenuPanelTest, ASubmenuOpensToTheLeftNearTheRightEdgeOnlyWhenThereIsRoomThere) {
    struct Case {
        int window_width;
        qreal x;
        bool rightwards;
    };
    // At 560 of 800 the submenu does not fit on the right but has room on the left. At 10 of 380
    // the left side has no room either, so it stays on the right.
    const Case cases[] = {{800, 20, true}, {800, 560, false}, {380, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        window_->resize(c.window_width, 600);
        advance(0ms);
        auto* host = open_at(c.x);
        auto* panel = host->panel();
        ASSERT_EQ(panel->level_count(), 2u);
        ASSERT_NE(panel->level(1), nullptr);
        // Mapped to the window so that it compares with `window_bounds`. QRectF matters too: its
        // right edge is left plus width, while QRect gives one less, and the touching edges would
        // seem a pixel apart.
        const QRectF parent_row(panel->level(0)->entry(0)->mapTo(window_.get(), QPoint(0, 0)),
                                panel->level(0)->entry(0)->size());
        advance(200ms);  // past the entry slide
        const QRectF sub = panel->level(1)->window_bounds();
        if (c.rightwards)
            EXPECT_EQ(sub.left(), parent_row.right());
        else
            EXPECT_EQ(sub.right(), parent_row.left());
        EXPECT_EQ(sub.top(), parent_row.top());
        host->open().close();
        advance(0ms);
        delete host;
    }
}

TEST_F(MenuPanelTest, PanelsEnterOver120MsOrAt1MsWithReducedMotion) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // Set before the menu opens, because an animation takes its length when it starts.
        theme::Theme::global().reduced_motion = reduced;
        auto* host = open_at(20);
        // After 16 ms a 1 ms entry is over, while a 120 ms entry is only about 13% through and
        // still has its effect.
        advance(16ms);
        auto* root = host->panel()->level_float(0);
        ASSERT_NE(root, nullptr);
        // A settled panel paints without its fade.
        EXPECT_EQ(root->graphicsEffect() == nullptr, reduced);
        // Now 16 + 120 = 136 ms have passed, which also covers 128 ms, the first multiple of the
        // 16 ms frame beyond 120.
        advance(120ms);
        EXPECT_EQ(root->graphicsEffect(), nullptr);
        host->open().close();
        advance(0ms);
        delete host;
    }
}

TEST_F(MenuPanelTest, SpaceChoosesOnReleaseWithoutAFilter) {
    // Title 1 is Edit, whose first row, Undo, takes the mark on the first down.
    press(bar_->title(1));
    advance(0ms);
    keys("down");
    keys("space");
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].action, "test::Undo");
    EXPECT_EQ(heard_[0].focus, doc_);
}

TEST_F(MenuPanelTest, RowsThatChangeUnderAnOpenMenuDropTheirMarkAtTheNextRedraw) {
    bar_->setFocus();
    keys("down");
    keys("down");
    keys("right");  // Open Recent with its submenu
    ASSERT_EQ(bar_->open().levels().size(), 2u);
    auto changed = menus();
    // Only the name changes. The row keeps its index and its submenu, yet it no longer matches its
    // mark, so the mark goes and the level that hung from it closes.
    std::get<bar::AppMenu>(changed[0].items[1].value).name = "Recent Files";
    bar_->set_menus(changed);
    advance(0ms);
    // Checked in the state and again in the panel below, since the drawn levels must follow the
    // state down from 2 to 1.
    EXPECT_EQ(bar_->open().levels().size(), 1u);
    EXPECT_FALSE(bar_->open().levels().at(0).mark.has_value());
    EXPECT_EQ(panel()->level_count(), 1u);
    EXPECT_TRUE(vorn_qt::testing::was_logged(vorn_platform::logging::Level::Info, "vorn_widgets::menus::menu",
                                             "menu menu-bar: rows changed while open"));
    EXPECT_TRUE(menu_focused());
}

TEST_F(MenuPanelTest, WithAFilterTypingGoesToItWhileTheArrowsMoveTheMark) {
    model::Menu rows;
    rows.item(model::Row("Cut").set_action("test::New")).item(model::Row("Paste").set_action("test::Save"));
    auto* host = new hosts::ContextMenu("doc-menu", rows);
    window_->layout()->addWidget(host);
    // The test owns the input and the panel borrows it, so it must come back without a parent at
    // the end.
    auto filter = std::make_unique<forms::text::TextInput>();
    host->panel()->set_filter(filter.get());
    // Gives the menu a place to hand the focus back to; the action is later expected to find it
    // here.
    doc_->setFocus();
    host->request(1, QPointF(50, 100));
    advance(0ms);
    advance(0ms);
    ASSERT_EQ(QApplication::focusWidget(), filter.get());
    EXPECT_NE(vorn_qt::testing::find_by_id(host->panel()->level(0), "search"), nullptr);
    keys("a");
    keys("down");
    // The first down marks Cut, the second Paste, which is row 1 in the spot checked below.
    keys("down");
    // A space as the keyboard gives it, with its text: it types and never chooses.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(filter.get(), &space);
    // The release is sent as well because that is the half of the key that chooses when there is
    // no filter.
    QKeyEvent space_up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(filter.get(), &space_up);
    advance(0ms);
    EXPECT_EQ(filter->text(), "a ");
    EXPECT_EQ(host->open().levels().at(0).mark, (model::Spot{1, 0}));
    EXPECT_TRUE(heard_.empty());
    // Enter is sent to the input, which holds the focus, and still chooses the marked row.
    keys("enter");
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].action, "test::Save");
    EXPECT_EQ(heard_[0].focus, doc_);
    advance(0ms);
    // The input stays the caller's.
    EXPECT_EQ(filter->parentWidget(), nullptr);
}

}  // namespace
}  // namespace vorn_widgets::menus::test
