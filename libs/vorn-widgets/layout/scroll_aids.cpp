/*
 * Draws a shadow at the edge of a scrolling view beyond which content continues. No scroll state
 * is kept here: the vertical bar's signals ask for a repaint, and each paint compares the bar's
 * value with its limits afresh. The widget covers its parent, so it lets mouse events through to
 * what lies beneath.
 */
#include "vorn-widgets/layout/scroll_aids.hpp"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>

#include <array>

#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/theme/shadow.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::layout::scroll_aids {

namespace {
constexpr std::array<theme::ShadowLayer, 2> light{{{1, 2, 0.04f}, {6, 16, 0.08f}}};
constexpr std::array<theme::ShadowLayer, 2> dark{{{2, 4, 0.30f}, {8, 24, 0.45f}}};
}  // namespace

ScrollShadow::ScrollShadow(QAbstractScrollArea* handle, QWidget* parent) : QWidget(parent), handle_(handle) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(handle_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    // The maximum can change while the value stays, as when content grows below the viewport;
    // without this the bottom shadow would lag until the next scroll.
    connect(handle_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { update(); });
}

bool ScrollShadow::top_shown() const { return handle_->verticalScrollBar()->value() > 0; }

bool ScrollShadow::bottom_shown() const {
    const auto* bar = handle_->verticalScrollBar();
    return bar->value() < bar->maximum();
}

void ScrollShadow::paintEvent(QPaintEvent*) {
    const auto& th = theme::Theme::global();
    const auto shadows = theme::shadow_layers(th.is_dark() ? std::span(dark) : std::span(light), th);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Each strip is a zero-height line across the area; only its shadow shows.
    if (top_shown()) primitives::paint_shadows(p, QRectF(0, 0, width(), 0), 0, shadows);
    if (bottom_shown()) primitives::paint_shadows(p, QRectF(0, height(), width(), 0), 0, shadows);
}

}  // namespace vorn_widgets::layout::scroll_aids
