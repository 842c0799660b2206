/*
 * Checks the title bar and the resize border by sending them synthetic mouse events and comparing
 * the requests that reach a RecordingOps. The test and the widget share one recorder, so a test
 * can change the window's state, act on the widget and then read what was asked, in order. The
 * edge arithmetic is tested alone, without widgets, and the painting of the band by grabbing the
 * window's pixels.
 */
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/shell/chrome.hpp"
#include "vorn-widgets/shell/frame.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::shell {
namespace {

using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;

// Records what the decorations asked of the window system.
struct RecordingOps : WindowOps {
    // Holds one entry per request in call order, so comparing the whole vector also catches an
    // extra or repeated request.
    std::vector<std::string> asked;
    bool maximized = false, active = true, minimize_offered = true, maximize_offered = true, decorated = true;
    Tiling tiles;
    void start_move() override { asked.push_back("move"); }
    void start_resize(Edge e) override { asked.push_back(std::string("resize ") + edge_name(e)); }
    void minimize() override { asked.push_back("minimize"); }
    void toggle_maximized() override {
        maximized = !maximized;
        asked.push_back("toggle maximized");
    }
    void close() override { asked.push_back("close"); }
    bool is_maximized() const override { return maximized; }
    bool is_active() const override { return active; }
    bool offers_minimize() const override { return minimize_offered; }
    bool offers_maximize() const override { return maximize_offered; }
    bool client_decorated() const override { return decorated; }
    Tiling tiling() const override { return tiles; }
};

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    // buttons() lists what is still held after the event, so it is empty on release. A move keeps
    // the button held, because Qt withholds button-less motion from widgets without mouse
    // tracking.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    // Sent straight to w, with no hit test and no mouse grab. An event that w ignores still goes
    // up to its parent, which is how a press leaking from a control would show.
    QApplication::sendEvent(w, &e);
}

class ChromeTest : public test::KitTest {
  protected:
    std::shared_ptr<RecordingOps> ops = std::make_shared<RecordingOps>();
    std::unique_ptr<chrome::TitleBar> bar(chrome::ControlsStyle style = chrome::ControlsStyle::Automatic) {
        auto b = std::make_unique<chrome::TitleBar>("titlebar", ops, style);
        // The bar has no parent here, so no layout sizes it. Positions such as x = 300 for the
        // middle count on this width of 600.
        b->resize(600, b->sizeHint().height());
        b->show();
        return b;
    }
};

TEST_F(ChromeTest, APressOnTheBarThenAMoveStartsExactlyOneMove) {
    auto b = bar();
    mouse(b.get(), QEvent::MouseButtonPress, {300, 10});
    EXPECT_TRUE(b->armed());
    mouse(b.get(), QEvent::MouseMove, {305, 12});
    mouse(b.get(), QEvent::MouseMove, {310, 14});
    // The first motion uses up the press; the second finds the bar disarmed.
    EXPECT_EQ(ops->asked, std::vector<std::string>{"move"});
    EXPECT_FALSE(b->armed());
}

TEST_F(ChromeTest, APressOnAControlNeverStartsAMove) {
    auto b = bar(chrome::ControlsStyle::Plain);
    auto* minimize = find_by_id(b.get(), "window-controls/Minimize");
    const QPoint at = minimize->rect().center();
    mouse(minimize, QEvent::MouseButtonPress, at);
    EXPECT_FALSE(b->armed());
    // The button does not handle motion, so this goes up to the bar, which starts nothing because
    // the press did not arm it.
    mouse(minimize, QEvent::MouseMove, at + QPoint(1, 0));
    mouse(minimize, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(ops->asked, std::vector<std::string>{"minimize"});
    EXPECT_EQ(logged("window controls: Minimize", "vorn_widgets::shell::chrome").size(), 1u);
}

TEST_F(ChromeTest, AReleaseOutsideTheBarOrWithoutMotionDisarms) {
    auto b = bar();
    mouse(b.get(), QEvent::MouseButtonPress, {300, 10});
    mouse(b.get(), QEvent::MouseButtonRelease, {300, 500});
    EXPECT_FALSE(b->armed());
    // If the bar were still armed, this motion inside it would add a move.
    mouse(b.get(), QEvent::MouseMove, {300, 10});
    mouse(b.get(), QEvent::MouseButtonPress, {300, 10});
    mouse(b.get(), QEvent::MouseButtonRelease, {300, 10});
    mouse(b.get(), QEvent::MouseMove, {301, 10});
    EXPECT_TRUE(ops->asked.empty());
}

TEST_F(ChromeTest, ALeftDoubleClickTogglesMaximisedAnotherButtonDoesNothing) {
    auto b = bar();
    mouse(b.get(), QEvent::MouseButtonDblClick, {300, 10}, Qt::RightButton);
    EXPECT_TRUE(ops->asked.empty());
    mouse(b.get(), QEvent::MouseButtonDblClick, {300, 10});
    mouse(b.get(), QEvent::MouseButtonDblClick, {300, 10});
    EXPECT_EQ(ops->asked, (std::vector<std::string>{"toggle maximized", "toggle maximized"}));
}

TEST_F(ChromeTest, TheThreeLooksPlaceTheirControlsAndTheTitle) {
    struct Case {
        chrome::ControlsStyle style;
        std::vector<std::string> ids;
        bool at_start;
    } cases[] = {
        {chrome::ControlsStyle::Traffic, {"Close", "Minimize", "Maximize"}, true},
        {chrome::ControlsStyle::Caption, {"caption-Minimize", "caption-Maximize", "caption-Close"}, false},
        {chrome::ControlsStyle::Plain, {"Minimize", "Maximize", "Close"}, false},
    };
    for (const auto& c : cases) {
        auto b = bar(c.style);
        b->set_title(QString("Report.odt"));
        // Lets pending layout work run, since the positions below are read from the laid-out
        // widgets.
        QApplication::processEvents();
        std::vector<std::string> ids;
        // Children are listed in creation order, which is the order they were added to the row.
        // The object name is the last part of the id, without the window-controls prefix.
        for (auto* w : b->controls()->findChildren<QWidget*>()) ids.push_back(w->objectName().toStdString());
        EXPECT_EQ(ids, c.ids);
        const QRect controls(b->controls()->mapTo(b.get(), QPoint(0, 0)), b->controls()->size());
        EXPECT_EQ(controls.left() < 300, c.at_start);
        if (c.style == chrome::ControlsStyle::Caption) {
            // QRect::right() is left + width - 1, so a group ending at the edge of a 600 px bar
            // gives 599.
            EXPECT_EQ(controls.right(), 599) << "flush at the end";
        }
        auto* title = find_by_id(b.get(), "title");
        const int middle = title->mapTo(b.get(), title->rect().center()).x();
        if (c.style == chrome::ControlsStyle::Caption) {
            // A margin of 12, an empty leading region and a gap of 8 put the title at about 20.
            EXPECT_LT(title->mapTo(b.get(), QPoint(0, 0)).x(), 40) << "the title follows the leading content";
        } else {
            EXPECT_NEAR(middle, 300, 2) << "the title sits in the middle";
        }
    }
}

TEST_F(ChromeTest, PlainControlsShowOnlyWhatTheWindowSystemOffers) {
    // Set before the bar is built, because the controls ask for the offers in their constructor.
    ops->minimize_offered = ops->maximize_offered = false;
    auto b = bar(chrome::ControlsStyle::Plain);
    const auto buttons = b->controls()->findChildren<QWidget*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->objectName(), "Close");
}

TEST_F(ChromeTest, TheCloseControlClosesOrOnlyCallsTheHandler) {
    auto b = bar(chrome::ControlsStyle::Plain);
    auto* close = find_by_id(b.get(), "window-controls/Close");
    mouse(close, QEvent::MouseButtonPress, {5, 5});
    mouse(close, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(ops->asked, std::vector<std::string>{"close"});
    int asked = 0;
    // Set after the button was built: the controls must pick up the new handler without being
    // rebuilt.
    b->set_on_close([&] { ++asked; });
    mouse(close, QEvent::MouseButtonPress, {5, 5});
    mouse(close, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(asked, 1);
    // Still the one close from before, so the handler ran instead of ops->close().
    EXPECT_EQ(ops->asked.size(), 1u);
}

TEST_F(ChromeTest, AutomaticControlsRouteTheSystemCloseToTheHandlerWhichAsksFirst) {
    QWidget window;
    auto* b = new chrome::TitleBar("titlebar", ops, chrome::ControlsStyle::Automatic, &window);
    window.show();
    EXPECT_FALSE(b->close_route_installed()) << "no handler, no route";
    int asked = 0;
    b->set_on_close([&] { ++asked; });
    // Replaces the first handler: the total of 10 below would be 1 if the old one ran and 11 if
    // both did.
    b->set_on_close([&] { asked += 10; });
    // The window is shown already, so set_on_close itself has to install the route.
    EXPECT_TRUE(b->close_route_installed());
    EXPECT_FALSE(window.close()) << "the handler asks; the window stays";
    EXPECT_EQ(asked, 10) << "the latest handler runs";
    EXPECT_EQ(logged("title bar: system close routed to on_close", "vorn_widgets::shell::chrome").size(), 1u);
    // The filter remains installed but passes the event on once the slot is empty.
    b->set_on_close({});
    EXPECT_TRUE(window.close()) << "with no handler the close goes through";

    QWidget plain_window;
    auto* explicit_bar = new chrome::TitleBar("titlebar", ops, chrome::ControlsStyle::Plain, &plain_window);
    explicit_bar->set_on_close([&] { ++asked; });
    // Setting the handler and showing the window both try to install the route, and both are
    // refused for a look named by the caller.
    plain_window.show();
    EXPECT_FALSE(explicit_bar->close_route_installed());
    EXPECT_TRUE(plain_window.close());
}

TEST_F(ChromeTest, TheCaptionMaximiseButtonShowsRestoreWhileMaximised) {
    auto b = bar(chrome::ControlsStyle::Caption);
    auto* maximize = find_by_id(b.get(), "window-controls/caption-Maximize");
    EXPECT_EQ(maximize->size(), QSize(46, 37)) << "one pixel short of the bar";
    mouse(maximize, QEvent::MouseButtonPress, {5, 5});
    mouse(maximize, QEvent::MouseButtonRelease, {5, 5});
    // This is the flag the button reads when it paints, to choose between its two icons.
    EXPECT_TRUE(ops->maximized);
}

// In an 800 by 600 window with a band of 10, left means x < 10 and right x > 790, top y < 10 and
// bottom y > 590. The points at exactly 10 and 790 fail if one of those comparisons becomes
// inclusive.
TEST(ResizeEdge, StrictBandsWithCornersWinning) {
    struct Case {
        qreal x, y;
        std::optional<Edge> edge;
    } cases[] = {
        {5, 5, Edge::TopLeft},      {795, 5, Edge::TopRight},      {400, 5, Edge::Top},
        {5, 595, Edge::BottomLeft}, {795, 595, Edge::BottomRight}, {400, 595, Edge::Bottom},
        {5, 300, Edge::Left},       {795, 300, Edge::Right},       {400, 300, std::nullopt},
        {10, 300, std::nullopt},   // x = w is not in the left band
        {400, 10, std::nullopt},   // y = w is not in the top band
        {790, 300, std::nullopt},  // x = W - w is not in the right band
        {10, 5, Edge::Top},
    };
    for (auto c : cases) EXPECT_EQ(frame::edge_at(c.x, c.y, 800, 600, 10), c.edge) << c.x << "," << c.y;
    // In a window lower than two bands the top wins.
    EXPECT_EQ(frame::edge_at(400, 8, 800, 12, 10), Edge::Top);
}

TEST(ResizeEdge, CursorsFollowTheEdge) {
    EXPECT_EQ(frame::cursor_of(Edge::Top), Qt::SizeVerCursor);
    EXPECT_EQ(frame::cursor_of(Edge::Left), Qt::SizeHorCursor);
    EXPECT_EQ(frame::cursor_of(Edge::BottomRight), Qt::SizeFDiagCursor);
    EXPECT_EQ(frame::cursor_of(Edge::BottomLeft), Qt::SizeBDiagCursor);
}

class ResizeBorderTest : public ChromeTest {};

TEST_F(ResizeBorderTest, APressInTheBandLogsAndAsksForTheResizeAndTheInteriorDoesNothing) {
    frame::ResizeBorder border(ops);
    border.resize(800, 600);
    border.show();
    mouse(&border, QEvent::MouseButtonPress, {795, 595});
    // The event goes to the border directly although the content covers this point, so edge_at
    // itself must find no edge.
    mouse(&border, QEvent::MouseButtonPress, {400, 300});
    EXPECT_EQ(ops->asked, std::vector<std::string>{"resize BottomRight"});
    EXPECT_EQ(logged("window: resize from BottomRight", "vorn_widgets::shell::frame").size(), 1u);
    mouse(&border, QEvent::MouseMove, {400, 3});
    EXPECT_EQ(border.cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(border.content()->geometry(), QRect(10, 10, 780, 580));
}

TEST_F(ResizeBorderTest, TiledSidesLosePaddingAndTheFrame) {
    ops->tiles.left = true;
    frame::ResizeBorder border(ops);
    border.resize(800, 600);
    border.show();
    EXPECT_EQ(border.padding(), QMargins(0, 10, 10, 10));
    // One tiled side drops just its own padding, but the frame goes from the whole window.
    EXPECT_FALSE(border.framed());
    ops->tiles = {true, true, true, true};
    // The layout keeps its old margins until refresh() reads the tiling again.
    border.refresh();
    EXPECT_EQ(border.padding(), QMargins());
    ops->tiles = {};
    ops->decorated = false;
    border.refresh();
    EXPECT_EQ(border.padding(), QMargins());
    // With client decorations on, this point would be the top-left corner.
    mouse(&border, QEvent::MouseButtonPress, {2, 2});
    EXPECT_TRUE(ops->asked.empty()) << "the window system's own decorations resize";
}

// A window that cannot show through (no compositor) gets its band painted in the window's background, so a
// dark window has no light frame; a translucent one keeps the band see-through with the shadow in it.
TEST_F(ResizeBorderTest, TheBandIsTheWindowsBackgroundUnlessTheWindowIsTranslucent) {
    // The mode comes first, because the colour is copied out of the palette on the next line.
    theme::Theme::global().set_mode_now(theme::ThemeMode::Dark);
    const QColor bg = theme::Theme::global().palette.bg.qcolor();
    // Two opposite corners and the middle of each side, all within 10 px of the edge of a 400 by
    // 300 window.
    const QPoint band[] = {{0, 0}, {4, 150}, {200, 4}, {395, 150}, {200, 295}, {399, 299}};
    for (const bool translucent : {false, true}) {
        // A new window per case, since Qt expects WA_TranslucentBackground before the native
        // window is created.
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground, translucent);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(new frame::ResizeBorder(ops));
        window.resize(400, 300);
        window.show();
        const QImage shot = window.grab().toImage();
        for (const QPoint at : band) {
            const QColor seen = shot.pixelColor(at);
            if (translucent) {
                // Less than opaque is enough: the shadow may tint the band but must not fill it.
                EXPECT_LT(seen.alpha(), 255) << at.x() << "," << at.y();
            } else {
                EXPECT_EQ(seen.rgba(), bg.rgba())
                    << at.x() << "," << at.y() << " " << seen.name().toStdString();
            }
        }
        // The dark shadow falls below the content.
        if (translucent) {
            EXPECT_GT(shot.pixelColor(200, 295).alpha(), 0);
        }
    }
}

}  // namespace
}  // namespace vorn_widgets::shell
