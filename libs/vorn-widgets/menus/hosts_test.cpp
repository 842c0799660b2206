/*
 * Puts a context menu host in a test window and checks when its menu opens, where it lands and who
 * receives the press or the choice. The fixture gives the host a focused child that counts
 * presses; the tests then open the menu with a numbered request or a right press. Each of these
 * triggers is followed by advance(0ms) before the open state or the panel's geometry is read.
 */
#include "vorn-widgets/menus/hosts.hpp"

#include "vorn-widgets/menus/view_test_support.hpp"
#include "vorn-widgets/primitives/layer.hpp"

namespace vorn_widgets::menus::test {
namespace {

using namespace std::chrono_literals;
using vorn_qt::testing::logged;
using vorn_qt::testing::was_logged;
using Level = vorn_platform::logging::Level;
constexpr const char* hosts_target = "vorn_widgets::menus::hosts";

// A document area that counts the presses that reach it.
class Content : public QWidget {
  public:
    int presses = 0;

  protected:
    // Accepting the event ends its delivery here; an ignored press would travel on to the parent
    // widget. Presses of every button count, which the right-click test relies on.
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
};

class ContextMenuTest : public MenuWindowTest {
  protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        model::Menu entries;
        // The labels and actions differ on purpose of the checks below: choosing "Paste", entry 1,
        // must be heard as "test::Save".
        entries.item(model::Row("Cut").set_action("test::New"))
            .item(model::Row("Paste").set_action("test::Save").set_caption("secondary-v"));
        host_ = new hosts::ContextMenu("doc-menu", entries);
        content_ = new Content();
        content_->setFocusPolicy(Qt::StrongFocus);
        host_->add_child(content_);
        // Adding the host to the window's layout also makes it a child of the window's widget
        // tree, so the fixture keeps only a plain pointer.
        static_cast<QBoxLayout*>(window_->layout())->addWidget(host_, 1);
        advance(0ms);
        // The content holds the focus before any menu opens, so the tests can tell that closing
        // the menu gives it back.
        content_->setFocus();
        advance(0ms);
    }
    menu::MenuPanel* host_panel() const { return host_->panel(); }
    QPointF surface_corner() const { return host_panel()->level(0)->window_bounds().topLeft(); }

    hosts::ContextMenu* host_ = nullptr;
    Content* content_ = nullptr;
};

TEST_F(ContextMenuTest, ATicketOpensTheMenuOnceEvenAfterItWasDismissed) {
    const QPointF p(120, 300);
    host_->request(7, p);
    // The repeated ticket must neither ask again nor log again, hence exactly one record below.
    host_->request(7, p);
    advance(0ms);
    EXPECT_EQ(logged("context menu doc-menu: asked at (120, 300)", hosts_target).size(), 1u);
    ASSERT_TRUE(host_->open().is_open());
    // A requested menu opens with no entry marked, unlike one opened by keyboard.
    EXPECT_FALSE(host_->open().levels().at(0).mark.has_value());
    EXPECT_EQ(surface_corner(), p);

    keys("escape");
    ASSERT_FALSE(host_->open().is_open());
    EXPECT_EQ(QApplication::focusWidget(), content_);
    // Ticket 7 stays spent after the dismissal, so repeating it must not bring the menu back.
    host_->request(7, p);
    advance(0ms);
    EXPECT_FALSE(host_->open().is_open());

    // A new ticket while open moves the menu to its point.
    host_->request(8, p);
    advance(0ms);
    host_->request(9, QPointF(200, 320));
    advance(0ms);
    ASSERT_TRUE(host_->open().is_open());
    EXPECT_EQ(surface_corner(), QPointF(200, 320));
    EXPECT_EQ(host_->asked(), 9u);
}

TEST_F(ContextMenuTest, ALeftPressIntoTheAreaClosesTheMenuWithoutReachingTheContent) {
    host_->request(1, QPointF(100, 300));
    advance(0ms);
    ASSERT_TRUE(host_->open().is_open());
    press(content_);
    advance(0ms);
    EXPECT_FALSE(host_->open().is_open());
    EXPECT_EQ(content_->presses, 0);
    // This path closes the menu without that log record and without dispatching an action.
    EXPECT_TRUE(logged("menu doc-menu: closed").empty());
    EXPECT_TRUE(heard_.empty());
    // Closed, presses reach the content untouched.
    press(content_);
    EXPECT_EQ(content_->presses, 1);
}

TEST_F(ContextMenuTest, ARightPressOpensTheMenuAtThePointerWithTheRightClickTrigger) {
    press(content_, Qt::RightButton);
    advance(0ms);
    // Without the trigger a right press is an ordinary press: no menu, and the content counts it.
    EXPECT_FALSE(host_->open().is_open());
    EXPECT_EQ(content_->presses, 1);

    host_->set_right_click(true);
    const QPointF at(40, 25);
    mouse(content_, QEvent::MouseButtonPress, at, Qt::RightButton);
    advance(0ms);
    ASSERT_TRUE(host_->open().is_open());
    // The count stays at 1, so the press that opened the menu did not reach the content as well.
    EXPECT_EQ(content_->presses, 1);
    // The pointer position is relative to the content while the surface corner is relative to the
    // window, so it is mapped before comparing.
    const QPointF in_window = content_->mapTo(window_.get(), at);
    EXPECT_EQ(surface_corner(), in_window);
    EXPECT_TRUE(was_logged(Level::Info, hosts_target,
                           fmt::format("context menu: at ({}, {})", in_window.x(), in_window.y())));
}

TEST_F(ContextMenuTest, AChosenEntryReachesTheAppWithTheFocusBackInTheContent) {
    host_->request(3, QPointF(100, 300));
    advance(0ms);
    press(host_panel()->level(0)->entry(1));
    advance(0ms);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].action, "test::Save");
    EXPECT_EQ(heard_[0].focus, content_);
    EXPECT_FALSE(host_->open().is_open());
    EXPECT_EQ(content_->presses, 0);
}

TEST_F(ContextMenuTest, AMenuAskedForNearTheWindowsEdgeStaysInsideTheWindow) {
    host_->request(1, QPointF(790, 590));
    advance(0ms);
    const QRectF surface = host_panel()->level(0)->window_bounds();
    // The asked point is 10 short of the right and bottom edges, so the surface has to end exactly
    // on them instead of starting at the point.
    EXPECT_EQ(surface.right(), 800);
    EXPECT_EQ(surface.bottom(), 600);
    EXPECT_GT(surface.width(), 0);
}

TEST_F(ContextMenuTest, AnEmptyMenuOpensAndClosesLikeAnyOther) {
    host_->set_entries({});
    host_->request(1, QPointF(10, 300));
    advance(0ms);
    ASSERT_TRUE(host_->open().is_open());
    EXPECT_EQ(host_panel()->level(0)->entry_count(), 0u);
    // With nothing to mark, "down" must leave the menu open and working, so that "escape" can
    // still close it.
    keys("down");
    keys("escape");
    EXPECT_FALSE(host_->open().is_open());
}

}  // namespace
}  // namespace vorn_widgets::menus::test
