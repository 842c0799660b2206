/*
 * Checks where raised widgets land: their paint order, the layer they join, their place and size,
 * and what goes when an owner is deleted. The fixture gives each test a fresh 400×300 window, and
 * raised widgets are started from it or from widgets inside it. Order is checked from two sides,
 * the layer's own answer (`paint_order`) and what Qt does with the window's children (`stacking`,
 * `childAt`), so a layer whose bookkeeping is right but whose widgets were not restacked still
 * fails.
 */
#include "vorn-widgets/primitives/layer.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/primitives/backdrop.hpp"

namespace vorn_widgets::primitives {
namespace {

class RaisedLayerTest : public test::KitTest {
  protected:
    // A window with one column of fixed-height rows.
    void SetUp() override {
        KitTest::SetUp();
        window_ = std::make_unique<QWidget>();
        // This size is the bound the raised widgets are measured against: 300 is the height an
        // oversized panel is cut to.
        window_->resize(400, 300);
        column_ = new QVBoxLayout(window_.get());
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
    }
    // Content that asks for w×h and takes what it is given.
    struct Block : QLabel {
        QSize hint;
        QSize sizeHint() const override { return hint; }
    };
    // The panel comes back without a parent; the `Raised` or the column it is given to takes it
    // over.
    static QWidget* panel(int w, int h) {
        auto* p = new Block();
        p->hint = QSize(w, h);
        return p;
    }
    static std::vector<std::string> names(const std::vector<Raised*>& order) {
        std::vector<std::string> out;
        for (auto* r : order) out.push_back(r->objectName().toStdString());
        return out;
    }
    // The raised widgets among the host's children from bottom to top, as Qt stacks them.
    std::vector<std::string> stacking() const {
        // Qt paints siblings in child-list order and `raise()` moves a widget to the end of that
        // list, so the list itself is the stacking. The cast leaves out the layout and the
        // ordinary children.
        std::vector<std::string> out;
        for (QObject* child : window_->children())
            if (auto* r = dynamic_cast<Raised*>(child)) out.push_back(r->objectName().toStdString());
        return out;
    }
    // Owns the column and, through Qt's parent chain, the raised widgets the tests create with
    // plain `new`.
    std::unique_ptr<QWidget> window_;
    QVBoxLayout* column_ = nullptr;
};

TEST_F(RaisedLayerTest, raisedWidgetsStackByPriorityThenByJoiningOrder) {
    struct Case {
        std::vector<std::pair<std::string, std::size_t>> joined;  // (id, priority) in joining order
        std::vector<std::string> bottom_to_top;
    };
    // In the last case the scrim joins second but has priority 0, so it drops to the bottom, while
    // the three widgets of priority 1 keep the order they joined in.
    const std::vector<Case> cases = {
        {{{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
        {{{"sub", 2}, {"menu", 1}}, {"menu", "sub"}},
        {{{"dialog", 1}, {"scrim", 0}, {"toasts", 1}, {"popup", 1}}, {"scrim", "dialog", "toasts", "popup"}},
    };
    for (const auto& c : cases) {
        auto anchor = std::make_unique<QWidget>(window_.get());
        // Declared after `anchor`, so the raised widgets are destroyed before the widget they
        // started from, and the next case finds none left in the window.
        std::vector<std::unique_ptr<Raised>> made;
        for (const auto& [id, priority] : c.joined) {
            made.push_back(std::make_unique<Raised>(id, panel(50, 50), anchor.get()));
            made.back()->set_priority(priority);
            made.back()->show();
        }
        Layer* layer = Layer::enclosing(anchor.get());
        EXPECT_EQ(names(layer->paint_order()), c.bottom_to_top);
        EXPECT_EQ(stacking(), c.bottom_to_top);
        window_->show();
        // `childAt` answers the deepest widget at the point, which is the panel inside the raised
        // widget; its parent is the one with the name. The raised widgets are never moved, so all
        // of them overlap here.
        ASSERT_NE(window_->childAt(10, 10), nullptr);
        // The topmost raised widget is what the pointer meets where they overlap.
        EXPECT_EQ(window_->childAt(10, 10)->parentWidget()->objectName().toStdString(),
                  c.bottom_to_top.back());
    }
}

TEST_F(RaisedLayerTest, aRaisedWidgetTakesNoRoomAndIsPlacedAtItsAnchorSizedAgainstTheHost) {
    auto* first = panel(400, 40);
    auto* second = panel(400, 40);
    // Fixing the height also resizes the row at once, so `rect()` is already 40 px high when
    // `move_to` reads it below, before any layout has run.
    first->setFixedHeight(40);
    second->setFixedHeight(40);
    column_->addWidget(first);
    column_->addWidget(second);
    column_->addStretch();
    auto* raised = new Raised("raised", panel(120, 900), first);
    // `QRect::bottomLeft` is the last row inside the rectangle, y = 39 for a height of 40, so one
    // more pixel gives y = 40, just under the row.
    raised->move_to(first, first->rect().bottomLeft() + QPoint(0, 1));
    window_->show();
    advance(std::chrono::milliseconds(0));
    EXPECT_EQ(second->geometry().top(), 40);  // where it sits without the raised widget
    EXPECT_EQ(raised->parentWidget(), window_.get());
    EXPECT_EQ(raised->pos(), QPoint(0, 40));
    EXPECT_EQ(raised->size(), QSize(120, 300));  // bounded by the host
    EXPECT_EQ(raised->content()->size(), raised->size());
}

TEST_F(RaisedLayerTest, aFillingRaisedWidgetFollowsTheHostSize) {
    auto* scrim = new Raised("scrim", panel(10, 10), window_.get());
    scrim->set_fill(true);
    window_->show();
    // Resized after showing, so a scrim that took the host's size only once would stay at 400×300.
    window_->resize(640, 480);
    EXPECT_EQ(scrim->geometry(), QRect(0, 0, 640, 480));
}

// Priorities compare only within one layer: the popup has priority 0 in the dialog's own layer,
// yet stands above the dialog (priority 1) and below the toasts, which joined the window's layer
// after the dialog.
TEST_F(RaisedLayerTest, nestedRaisedContentStandsAboveItsOwnerAndTheGroupKeepsTheOwnersPlace) {
    auto* dialog_body = panel(200, 100);
    auto* dialog = new Raised("dialog", dialog_body, window_.get());
    dialog->set_priority(1);
    auto* toasts = new Raised("toasts", panel(50, 50), window_.get());
    toasts->set_priority(1);
    auto* select = new QWidget(dialog_body);
    // A select's popup inside the dialog, at priority 0 of the dialog's own layer, reaching past its edge.
    auto* popup = new Raised("popup", panel(150, 250), select);
    auto* menu = new Raised("scrim", panel(50, 50), window_.get());
    EXPECT_EQ(popup->layer(), dialog->own_layer());
    EXPECT_EQ(popup->parentWidget(), window_.get());  // not clipped by the dialog
    EXPECT_EQ(names(Layer::on(window_.get())->paint_order()),
              (std::vector<std::string>{"scrim", "dialog", "popup", "toasts"}));
    EXPECT_EQ(stacking(), (std::vector<std::string>{"scrim", "dialog", "popup", "toasts"}));
    // Taller than the 100 px dialog but within the 300 px host, so the hint is kept whole.
    EXPECT_EQ(popup->size(), QSize(150, 250));
    // Nested content goes with its owner.
    QPointer<Raised> gone = popup;
    // The popup is a child of the window, not of the dialog, so Qt's parent chain alone would not
    // delete it here.
    delete dialog;
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(stacking(), (std::vector<std::string>{"scrim", "toasts"}));
    (void)menu;
}

// A closed overlay leaves nothing over the window to take the pointer: the scrim's raised layer goes with it.
TEST_F(RaisedLayerTest, aBackdropTakesItsRaisedLayerAlong) {
    auto* backdrop = new Backdrop("scrim", window_.get());
    backdrop->show_raised();
    // Held in a QPointer because the backdrop that answers it is deleted before the check.
    QPointer<Raised> raised = backdrop->raised();
    ASSERT_TRUE(raised);
    ASSERT_EQ(raised->geometry(), window_->rect());
    delete backdrop;
    // No event loop runs inside the test, so deletions asked for with `deleteLater` happen only
    // when they are flushed like this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(raised.isNull());
    EXPECT_TRUE(stacking().empty());
}

TEST_F(RaisedLayerTest, aChildAddedLaterStaysUnderTheRaisedWidgets) {
    auto* raised = new Raised("raised", panel(100, 100), window_.get());
    // Qt appends a new child on top of its siblings, and this label covers the same 100×100 corner
    // as the raised widget. If it stayed on top, `childAt` would hit the label, whose parent is
    // the window.
    auto* later = new QLabel(window_.get());
    later->setGeometry(0, 0, 100, 100);
    window_->show();
    ASSERT_NE(window_->childAt(5, 5), nullptr);
    EXPECT_EQ(window_->childAt(5, 5)->parentWidget(), raised);
}

TEST_F(RaisedLayerTest, aRaisedWidgetJoinsTheNearestOpenedLayerElseItsWindow) {
    auto* pane = new QWidget(window_.get());
    Layer* pane_layer = Layer::open(pane);
    // Opening twice must not make a second layer, or widgets raised from the same pane would be
    // ordered in separate groups.
    EXPECT_EQ(Layer::open(pane), pane_layer);
    auto* inner = new QWidget(pane);
    auto* in_pane = new Raised("in-pane", panel(10, 10), inner);
    EXPECT_EQ(in_pane->layer(), pane_layer);
    EXPECT_EQ(in_pane->parentWidget(), pane);
    // Starts from the window itself, above the pane, so the pane's layer does not enclose it.
    auto* outside = new Raised("outside", panel(10, 10), window_.get());
    EXPECT_EQ(outside->layer(), Layer::on(window_.get()));
}

}  // namespace
}  // namespace vorn_widgets::primitives
