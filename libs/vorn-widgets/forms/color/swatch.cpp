/*
 * Paints single colour swatches and arranges them in a palette grid that can be used by mouse and
 * keyboard. The palette creates one swatch per entry, keeps the selected colour and passes the
 * selected state down to the swatches. A click is logged and emitted as picked without changing
 * the selection; that happens only through set_selected. Entries and swatches are added together,
 * so one index serves both lists.
 */
#include "vorn-widgets/forms/color/swatch.hpp"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"

namespace vorn_widgets::forms::color::swatch {

namespace {
// Used for the grid spacing and again in max_line_width; the two must agree or the width limit no
// longer fits the columns.
constexpr int gap = 6;
}  // namespace

ColorSwatch::ColorSwatch(std::string_view id, theme::Hsla color, QWidget* parent)
    : Pressable(parent), color_(color) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A swatch starts inert, so a lone one takes neither focus nor clicks until its owner makes it
    // clickable.
    set_clickable(false);
}

void ColorSwatch::set_label(std::optional<QString> label) {
    primitives::attach_tooltip(this, label.value_or(QString()));
    setAccessibleName(label.value_or(QString()));
}

// Set again at every refresh of a pane: only a change paints the pane again.
void ColorSwatch::set_color(theme::Hsla color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void ColorSwatch::set_size(buttons::Size size) {
    size_ = size;
    // The size hint depends on size_, so the layout has to ask again. A change of selection needs
    // only a repaint, because its ring is taken from the inside.
    updateGeometry();
    update();
}

void ColorSwatch::set_selected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void ColorSwatch::set_clickable(bool clickable) { set_mode(clickable ? Mode::Active : Mode::Inert); }

void ColorSwatch::a11y_state(QAccessible::State& s) const {
    s.checkable = true;
    s.checked = selected_;
}

theme::Hsla ColorSwatch::border_color() const {
    const auto& c = th().palette;
    // Focus wins over selection for the border colour. A swatch that has both can still be told
    // apart by its smaller fill.
    if (hasFocus()) return c.focus;
    return selected_ ? c.accent : c.border;
}

QRectF ColorSwatch::fill_rect() const {
    // One pixel for the border and two more for the gap of the selection ring: a 24 pixel swatch
    // has a fill of 22, or 18 when selected.
    const qreal inset = 1 + (selected_ ? 2 : 0);
    return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

QSize ColorSwatch::sizeHint() const {
    const int side = buttons::control_height(size_, th().density);
    return {side, side};
}

// Fills the rounded area with the surface colour and lays every other cell over it in the active
// colour.
void paint_checkerboard(QPainter& p, const QRectF& r) {
    const auto& c = th().palette;
    const qreal shorter = std::min(r.width(), r.height());
    const qreal radius = std::min<qreal>(4 * th().radius_scale, shorter / 2);
    p.fillPath(buttons::rounded(r, radius), c.surface.qcolor());
    // A cell is at most a quarter of the shorter side, so small swatches still show a pattern.
    // With a radius scale of 0 the edge is 0 too, and the return below prevents a division by zero
    // and leaves the plain base.
    const qreal edge = std::min(radius, shorter / 4);
    if (edge <= 0) return;
    const int cols = std::max(1, static_cast<int>(r.width() / edge));
    const int rows = std::max(1, static_cast<int>(r.height() / edge));
    // The cells are stretched to fill the area exactly: a width of 22 with an edge of 4 gives 5
    // columns of 4.4.
    const qreal cw = r.width() / cols, ch = r.height() / rows;
    for (int y = 0; y < rows; ++y)
        for (int x = (y % 2); x < cols; x += 2)
            p.fillRect(QRectF(r.left() + x * cw, r.top() + y * ch, cw, ch), c.active.qcolor());
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.border = border_color();
    look.radius = 6 * th().radius_scale;
    buttons::paint_box(p, QRectF(rect()), look);
    const QRectF fill = fill_rect();
    // Must come before the colour, which is painted on top and lets the pattern through according
    // to its alpha.
    if (checkered()) paint_checkerboard(p, fill);
    const qreal radius = 4 * th().radius_scale;
    p.fillPath(buttons::rounded(fill, radius), color_.qcolor());
}

ColorPalette::ColorPalette(std::string_view id, QWidget* parent) : QWidget(parent) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::Grouping);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(gap);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorPalette::add_color(QString label, theme::Hsla color) {
    const std::size_t i = swatches_.size();
    entries_.push_back({label, color});
    auto* s = new ColorSwatch(vorn_qt::ids::indexed("swatch", i).toStdString(), color, this);
    s->set_label(label);
    s->set_clickable(true);
    // The selection may have been set before this colour was added, so the new swatch has to pick
    // it up here.
    s->set_selected(selected_ && *selected_ == color);
    // The handler keeps the index and reads the entry at click time.
    connect(s, &ColorSwatch::clicked, this, [this, i] {
        vorn_platform::logging::info("vorn_widgets::forms::color::swatch", "color palette {}: {}",
                                     vorn_qt::ids::debug_id(this).toStdString(),
                                     entries_[i].label.toStdString());
        Q_EMIT picked(entries_[i].color);
    });
    swatches_.push_back(s);
    relayout();
}

void ColorPalette::set_columns(std::uint16_t columns) {
    // Zero has to stop here, as relayout divides by the column count.
    if (columns == 0) vorn::contract_stop("a palette needs a column");
    columns_ = columns;
    relayout();
}

// Compares by colour, so equal entries are all marked, and an empty value or a colour not in the
// palette leaves none marked.
void ColorPalette::set_selected(std::optional<theme::Hsla> color) {
    selected_ = color;
    for (std::size_t i = 0; i < swatches_.size(); ++i)
        swatches_[i]->set_selected(selected_ && *selected_ == entries_[i].color);
}

int ColorPalette::max_line_width() const {
    const int step = buttons::control_height(buttons::Size::Small, th().density) + gap;
    // Assumes small swatches at the current density. Four columns of 24 with gaps of 6 give 4 * 30
    // - 6 = 114, as the last column has no gap after it.
    return columns_ * step - gap;
}

void ColorPalette::relayout() {
    // Takes every swatch out of its old cell first, since the column count may have changed;
    // removing it from the layout does not delete it. With four columns index 5 then goes to row
    // 1, column 1.
    for (auto* s : swatches_) grid_->removeWidget(s);
    for (std::size_t i = 0; i < swatches_.size(); ++i)
        grid_->addWidget(swatches_[i], static_cast<int>(i / columns_), static_cast<int>(i % columns_));
    setMaximumWidth(max_line_width());
}

// Moves the focus only and picks nothing. Keys arrive here from the focused swatch when it does
// not handle them itself; other keys, or focus outside the swatches, go to the default handling.
void ColorPalette::keyPressEvent(QKeyEvent* e) {
    const auto at = std::find(swatches_.begin(), swatches_.end(), focusWidget());
    if (at == swatches_.end()) return QWidget::keyPressEvent(e);
    const int n = static_cast<int>(swatches_.size());
    const int i = static_cast<int>(at - swatches_.begin());
    int to = i;
    switch (e->key()) {
        case Qt::Key_Left:
            to = i - 1;
            break;
        case Qt::Key_Right:
            to = i + 1;
            break;
        case Qt::Key_Up:
            to = i - columns_;
            break;
        case Qt::Key_Down:
            to = i + columns_;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = n - 1;
            break;
        default:
            return QWidget::keyPressEvent(e);
    }
    // A target outside the list leaves the focus where it is, so there is no wrapping from end to
    // start. Left and Right do cross lines: with four columns, Left from 4 goes to 3.
    if (to >= 0 && to < n) swatches_[static_cast<std::size_t>(to)]->setFocus(Qt::TabFocusReason);
}

}  // namespace vorn_widgets::forms::color::swatch
