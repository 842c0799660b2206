/*
 * Lays out and paints the boxes that document blocks are built from, and sets the text style that
 * their contents inherit. A Box keeps its padding and border together in the margins of its
 * layout, so the setters must agree on how much of the margin is border. Font and colour travel to
 * child widgets through Qt, while line height is a dynamic property that line_height_of() looks up
 * through the parents.
 */
#include "vorn-widgets/documents/render/boxes.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vorn_widgets::documents::render {

namespace {
constexpr const char* line_height_property = "vorn-line-height";

// Rounded up, so a border of 1.5 pixels reserves 2 and the contents never overlap it.
QMargins margins_of(const std::optional<Border>& b) {
    if (!b) return {};
    return {static_cast<int>(std::ceil(b->left)), static_cast<int>(std::ceil(b->top)),
            static_cast<int>(std::ceil(b->right)), static_cast<int>(std::ceil(b->bottom))};
}
}  // namespace

Box::Box(bool vertical, qreal gap, QWidget* parent)
    : QWidget(parent),
      layout_(new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(static_cast<int>(std::lround(gap)));
}

void Box::add(QWidget* child, int stretch, Qt::Alignment align) { layout_->addWidget(child, stretch, align); }

// The border's room is added to the new padding, so padding and border may be set in either order.
void Box::set_padding(qreal left, qreal top, qreal right, qreal bottom) {
    layout_->setContentsMargins(
        QMargins(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                 static_cast<int>(std::lround(right)), static_cast<int>(std::lround(bottom))) +
        margins_of(border_));
}

void Box::set_background(std::optional<theme::Hsla> colour) {
    background_ = colour;
    update();
}

void Box::set_border(std::optional<Border> border) {
    // The border takes room inside the padding, as a CSS border box does.
    const QMargins old = margins_of(border_);
    border_ = border;
    // The old border's share is taken out before the new one goes in. With a padding of 16 and a
    // border of 2 the margin is 18, and clearing the border brings back 16.
    layout_->setContentsMargins(layout_->contentsMargins() - old + margins_of(border_));
    update();
}

void Box::set_radius(qreal radius) {
    radius_ = radius;
    update();
}

// The child must sit directly in this box, since its geometry is used in the box's own
// coordinates. It is read at each paint, so the band follows the layout.
void Box::set_band(QWidget* child, theme::Hsla colour) {
    band_ = child;
    band_colour_ = colour;
    update();
}

void Box::paintEvent(QPaintEvent*) {
    if (!background_ && !border_ && !band_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, radius_, radius_);
    p.setClipPath(clip);
    // The order matters: the band covers the background, and the border is drawn over both.
    if (background_) p.fillPath(clip, background_->qcolor());
    if (band_) p.fillRect(band_->geometry(), band_colour_.qcolor());
    if (!border_) return;
    const QColor c = border_->color.qcolor();
    if (radius_ > 0 && border_->left > 0 && border_->top > 0 && border_->right > 0 && border_->bottom > 0) {
        // An even border all round follows the rounded corners.
        p.setClipping(false);
        p.setPen(QPen(c, border_->left));
        // A pen is centred on its path, so the rectangle moves in by half the width: a 2 pixel
        // border is inset by 1 and its outer edge meets the box's.
        const qreal h = border_->left / 2;
        p.drawRoundedRect(r.adjusted(h, h, -h, -h), radius_ - h, radius_ - h);
        return;
    }
    p.fillRect(QRectF(r.left(), r.top(), border_->left, r.height()), c);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), border_->top), c);
    p.fillRect(QRectF(r.right() - border_->right + 1, r.top(), border_->right, r.height()), c);
    p.fillRect(QRectF(r.left(), r.bottom() - border_->bottom + 1, r.width(), border_->bottom), c);
}

void set_text_colour(QWidget* widget, theme::Hsla colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour.qcolor());
    p.setColor(QPalette::Text, colour.qcolor());
    widget->setPalette(p);
}

void set_font_px(QWidget* widget, qreal px) {
    QFont f = widget->font();
    // Qt rejects a pixel size of zero or less, so tiny results become 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    widget->setFont(f);
}

void set_font_weight(QWidget* widget, int weight) {
    QFont f = widget->font();
    f.setWeight(static_cast<QFont::Weight>(weight));
    widget->setFont(f);
}

void set_line_height(QWidget* widget, qreal factor) { widget->setProperty(line_height_property, factor); }

// The nearest widget with a value wins, so a heading's 1.3 beats the 1.6 of the renderer around
// it. A widget that is not yet in its parent sees only its own value or the default.
qreal line_height_of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(line_height_property);
        if (v.isValid()) return v.toReal();
    }
    return 1.2;
}

}  // namespace vorn_widgets::documents::render
