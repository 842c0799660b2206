/*
 * Implements a row of exclusive choices with a thumb that slides to the selected one.
 * SegmentedControl holds the state and hands size, selection and compactness to its buttons in
 * refresh; a click just emits changed, and the owner answers with set_selected. Strip lays out the
 * buttons and paints the thumb beneath them, asking the control for its place at each paint. track
 * feeds button geometry to slide_ and times a new slide, whose frames come from repaint_until.
 * When all segments have icons and the labels do not fit, the control shows icons alone.
 */
#include "vorn-widgets/buttons/segmented.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/frames.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/motion/duration.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"

namespace vorn_widgets::buttons {

namespace {
// The container's padding and border on each side.
constexpr int frame = 2 + 1;
}  // namespace

// The row of segments, with the thumb painted underneath them. The segments share it as flex items that
// grow and shrink alike from their natural widths: room beyond those widths goes to each in equal parts, and
// a shortfall is taken from each in proportion to its width, so no label is cut while the strip holds them
// all.
class Strip : public QWidget {
  public:
    explicit Strip(SegmentedControl* control) : QWidget(nullptr), control_(control) {}

    void place() {
        const auto& buttons = control_->buttons_;
        if (buttons.empty()) return;
        qreal natural = 0;
        for (auto* b : buttons) natural += b->sizeHint().width();
        const qreal room = width();
        // Natural widths of 40 and 60 in a room of 120 get 10 more each, giving 50 and 70. In a
        // room of 50 the factor is 0.5, giving 20 and 30.
        const qreal extra = room >= natural ? (room - natural) / static_cast<qreal>(buttons.size()) : 0;
        const qreal shrink = room < natural && natural > 0 ? room / natural : 1;
        qreal x = 0;
        for (auto* b : buttons) {
            const qreal w = b->sizeHint().width() * shrink + extra;
            // The edges are rounded, not the widths, so neighbours meet without gaps or overlaps:
            // three equal parts of 100 have edges at 0, 33, 67 and 100 and widths of 33, 34 and
            // 33.
            const int left = static_cast<int>(std::lround(x));
            b->setGeometry(left, 0, static_cast<int>(std::lround(x + w)) - left, height());
            x += w;
        }
    }

  protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        // Asking for the thumb also runs track, so a paint after a layout change picks up the new
        // geometry and may itself start a slide.
        const auto thumb = control_->thumb();
        if (!thumb) return;
        const auto& pal = th().palette;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(thumb->first, 0, thumb->second, height());
        const qreal radius = 6 * th().radius_scale;
        // One shadow 1 px down with a 2 px blur, far stronger in the dark appearance.
        QColor shade = pal.shadow.qcolor();
        shade.setAlphaF(th().is_dark() ? 0.4 : 0.06);
        // Painted before the thumb, which then covers all of the shadow but its rim.
        p.fillPath(rounded(r.translated(0, 1).adjusted(-0.5, 0, 0.5, 0.5), radius), shade);
        BoxLook look;
        look.background = pal.surface;
        look.border = pal.border;
        look.radius = radius;
        paint_box(p, r, look);
    }

  private:
    SegmentedControl* control_;
};

SegmentButton::SegmentButton(std::size_t index, Segment segment, QWidget* parent)
    : Pressable(parent), segment_(std::move(segment)) {
    setObjectName(vorn_qt::ids::indexed("segment", index));
    // Reads segment_, as the parameter has been moved from. A segment without a label is announced
    // by its key.
    setAccessibleName(segment_.label.isEmpty() ? segment_.key : segment_.label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentButton::set_look(Size size, bool selected, bool compact) {
    size_ = size;
    selected_ = selected;
    compact_ = compact;
    // Compact buttons do not draw their label, so it moves to the tooltip; otherwise the text
    // passed is empty.
    primitives::attach_tooltip(this, compact && !segment_.label.isEmpty() ? segment_.label : QString());
    updateGeometry();
    update();
}

void SegmentButton::a11y_state(QAccessible::State& s) const {
    s.checkable = true;
    s.checked = selected_;
}

// The width with the label, even while compact. wants_compact compares against this and not
// against sizeHint, because the hint shrinks once labels are hidden: the control would then seem
// to fit, show its labels again and flip back and forth.
qreal SegmentButton::natural_width() const {
    qreal w = 2 * (side_padding(size_, th().density) + 1);
    w += QFontMetricsF(ui_font(text_px(size_), QFont::DemiBold)).horizontalAdvance(segment_.label);
    if (segment_.icon) w += icon_side(size_) + gap;
    return w;
}

QSize SegmentButton::sizeHint() const {
    qreal w = 2 * (side_padding(size_, th().density) + 1);
    const bool label = !segment_.label.isEmpty() && !compact_;
    if (segment_.icon) w += icon_side(size_);
    if (label) {
        if (segment_.icon) w += gap;
        // Measured at the selected weight whatever the state, so a change of selection moves nothing.
        w += QFontMetricsF(ui_font(text_px(size_), QFont::DemiBold)).horizontalAdvance(segment_.label);
    }
    return {static_cast<int>(std::ceil(w)), control_height(size_, th().density)};
}

// Asks for no minimum width, since painting can shorten the label to whatever room is left.
QSize SegmentButton::minimumSizeHint() const { return {0, control_height(size_, th().density)}; }

void SegmentButton::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The background stays transparent so that the thumb, painted by the strip below, shows
    // through the selected button.
    BoxLook look;
    look.border = hasFocus() ? pal.focus : theme::Hsla{};
    look.radius = 6 * th().radius_scale;
    paint_box(p, QRectF(rect()), look);
    const QColor ink = (selected_ ? pal.fg : pal.fg_muted).qcolor();
    const QFont font = ui_font(text_px(size_), selected_ ? QFont::DemiBold : QFont::Medium);
    const bool label = !segment_.label.isEmpty() && !compact_;
    const qreal side = icon_side(size_);
    const qreal pad = side_padding(size_, th().density) + 1;
    QFontMetricsF m(font);
    // A 100 px button with a pad of 10, a 14 px icon and a gap of 6 leaves 60 px for the label.
    // The lower bound of 0 keeps a very narrow button from passing a negative width to the
    // elision.
    const qreal room = std::max(0.0, width() - 2 * pad - (segment_.icon ? side + (label ? gap : 0) : 0));
    const QString shown = label ? m.elidedText(segment_.label, Qt::ElideRight, room) : QString();
    // Measured on the shortened text, so a cut label is still centred together with its icon.
    const qreal content = (segment_.icon ? side : 0) + (segment_.icon && label ? gap : 0) +
                          (label ? m.horizontalAdvance(shown) : 0);
    qreal x = (width() - content) / 2;
    if (segment_.icon) {
        const int px = static_cast<int>(std::lround(side));
        p.drawPixmap(
            QPointF(std::round(x), std::round((height() - px) / 2.0)),
            primitives::icon_pixmap(primitives::icon_path(*segment_.icon), px, devicePixelRatioF(), ink));
        x += side + gap;
    }
    if (label) {
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
}

SegmentedControl::SegmentedControl(std::string_view id, QWidget* parent)
    : QWidget(parent), slide_(std::string(id)) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::Grouping);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(frame, frame, frame, frame);
    // The strip scrolls sideways only, on a sideways wheel; a focused segment brings itself into view.
    scroll_ = new layout::scroll::ScrollBody(false, this);
    vorn_qt::ids::set_id(scroll_, "strip");
    scroll_->setWidgetResizable(true);
    // Keeps the scroll area from covering the sunken box that the control paints behind it.
    scroll_->setStyleSheet(QStringLiteral("background: transparent"));
    strip_ = new Strip(this);
    scroll_->setWidget(strip_);
    outer->addWidget(scroll_);
    // Uses both strip_ and scroll_, so it has to come after they are created.
    refresh();
}

void SegmentedControl::add_segment(QString key, QString label, std::optional<primitives::IconName> icon) {
    // Taken before the button is appended, so object names count from 0 in the order of adding.
    const std::size_t index = buttons_.size();
    auto* b = new SegmentButton(index, {std::move(key), std::move(label), icon}, strip_);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so it is shown
    // explicitly.
    b->show();
    connect(b, &SegmentButton::clicked, this, [this, b] {
        // A click on the segment already selected neither logs nor asks for anything.
        if (b->selected()) return;
        vorn_platform::logging::info("vorn_widgets::buttons::segmented", "segmented control: {}",
                                     b->segment().key.toStdString());
        Q_EMIT changed(b->segment().key);
    });
    new layout::scroll::RevealOnFocus(b, scroll_, layout::scroll::Axis::Horizontal);
    buttons_.push_back(b);
    // A new segment affects the others too: one without an icon rules out compact mode for the
    // whole row.
    refresh();
}

void SegmentedControl::set_selected(QString key) {
    if (key == selected_) return;
    selected_ = std::move(key);
    // Run here and not left to the next paint, so a slide is timed from the moment of the change.
    track();
    refresh();
}

void SegmentedControl::set_size(Size size) {
    size_ = size;
    refresh();
}

std::optional<motion::SlideMotion> SegmentedControl::track() {
    QStringList keys;
    for (auto* b : buttons_) keys << b->segment().key;
    // Before the strip is shown its buttons may still have default geometry, so nothing is
    // measured then.
    if (strip_->isVisible()) {
        slide_.measure_track(0);
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const QRect g = buttons_[i]->geometry();
            slide_.measure_item(i, static_cast<float>(g.x()), static_cast<float>(g.width()));
        }
    }
    auto move = slide_.mark(keys, selected_);
    // track runs on each paint, including the frames of the slide itself. Comparing generations
    // starts the clock once per slide; without it each frame would restart the slide and it would
    // never end.
    if (move && move->generation != animated_) {
        animated_ = move->generation;
        started_ = vorn_qt::clock().now();
        repaint_until(strip_, started_ + motion::duration(slide));
    }
    return move;
}

std::optional<std::pair<qreal, qreal>> SegmentedControl::thumb() {
    const auto move = track();
    if (!move) return std::nullopt;
    const float t = vorn_qt::motion::progress(vorn_qt::clock().now() - started_, motion::duration(slide));
    const float e = vorn_qt::motion::spring(t);
    // Position and width move by the same eased fraction: going from 0 to 80 while narrowing from
    // 60 to 40, the thumb is at 40 and 50 wide when e is 0.5.
    return std::pair<qreal, qreal>(vorn_qt::motion::lerp(move->from.position, move->to.position, e),
                                   vorn_qt::motion::lerp(move->from.extent, move->to.extent, e));
}

qreal SegmentedControl::natural_width() const {
    qreal w = 2 * frame;
    for (auto* b : buttons_) w += b->natural_width();
    return w;
}

void SegmentedControl::refresh() {
    // Decided first, because the looks set next change the size hints that place reads further
    // down.
    compact_ = wants_compact();
    for (auto* b : buttons_) b->set_look(size_, b->segment().key == selected_, compact_);
    const int h = control_height(size_, th().density);
    // Three segments of height 24 need at least 144 px with labels and 72 px when compact. In a
    // narrower control the strip keeps this width and scrolls.
    strip_->setMinimumWidth(static_cast<int>(buttons_.size()) * h * (compact_ ? 1 : 2));
    strip_->setFixedHeight(h);
    scroll_->setFixedHeight(h);
    // A change of look or selection does not resize the strip, so no resize event would lay the
    // buttons out again.
    strip_->place();
    strip_->update();
    updateGeometry();
}

QSize SegmentedControl::sizeHint() const {
    int w = 0;
    for (auto* b : buttons_) w += b->sizeHint().width();
    // The strip's minimum can exceed the sum of the hints when labels are short. The frame adds 3
    // px on each side, so a row of height 24 makes a control 30 px high.
    return {std::max(w, strip_->minimumWidth()) + 2 * frame, control_height(size_, th().density) + 2 * frame};
}

QSize SegmentedControl::minimumSizeHint() const {
    // Room for one square segment inside the frame, 30 by 30 at a height of 24; the rest is
    // reached by scrolling.
    return {2 * frame + control_height(size_, th().density), control_height(size_, th().density) + 2 * frame};
}

bool SegmentedControl::wants_compact() const {
    const bool all_icons = !buttons_.empty() && std::all_of(buttons_.begin(), buttons_.end(), [](auto* b) {
        return b->segment().icon.has_value();
    });
    // The measured width is 0 until the first resize, so a new control starts with its labels. A
    // width exactly equal to the natural one keeps them.
    return all_icons && measured_width_ > 0 && measured_width_ < natural_width();
}

void SegmentedControl::resizeEvent(QResizeEvent*) {
    measured_width_ = width();
    // Other width changes reach the buttons through the strip's own resize event, so a full
    // refresh is needed just when compactness flips.
    if (wants_compact() != compact_) refresh();
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BoxLook look;
    look.background = pal.sunken;
    look.border = pal.border;
    look.radius = 8 * th().radius_scale;
    paint_box(p, QRectF(rect()), look);
}

}  // namespace vorn_widgets::buttons
