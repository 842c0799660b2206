/*
 * Lays headings out as a column of painted rows and slides an accent bar to the active one. New
 * entries, a new active key and layout events all end in the same tracking step, which measures
 * the rows, asks the slide state for a motion and either starts the spring or re-places the bar.
 * The spring calls back with an eased value that is turned into the bar's geometry. A click on a
 * row is only logged and emitted, so the bar moves once the owner sets the key.
 */
#include "vorn-widgets/lists/outline.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::lists::outline {

namespace {

constexpr qreal pad_y = 4, pad_left = 12, indent = 16;
constexpr int marker_width = 2;

// The accent bar beside the active heading; its geometry is the spring's current value.
class Marker : public QWidget {
  public:
    explicit Marker(QWidget* parent) : QWidget(parent) {
        // The bar is stacked above the rows, so without this its 2 px strip would swallow clicks
        // meant for a heading.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child that was not hidden explicitly would appear together with its parent, before any
        // heading is active.
        hide();
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), th().palette.accent.qcolor()); }
};

}  // namespace

OutlineRow::OutlineRow(OutlineEntry entry, QWidget* parent) : Pressable(parent), entry_(std::move(entry)) {
    setObjectName(QStringLiteral("item-") + entry_.key);
    setAccessibleName(entry_.title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void OutlineRow::set_active(bool active) {
    if (active == active_) return;
    active_ = active;
    // The active title uses a heavier font and so has another width, which makes the old size hint
    // stale. The early return above keeps an unchanged row from asking for a new layout.
    updateGeometry();
    update();
}

QFont OutlineRow::font() const { return buttons::ui_font(12, active_ ? QFont::Medium : QFont::Normal); }

// Level 3 gives 12 + 16 * 2 = 44. Level 0 is treated as level 1, and the test has to come before
// the subtraction because the level is unsigned and 0 - 1 would wrap to a huge indent.
qreal OutlineRow::title_left() const {
    return pad_left + indent * static_cast<qreal>(entry_.level > 0 ? entry_.level - 1 : 0);
}

// Measured with the same font that paints the title. Rounding up keeps a fractional width from
// cutting the title short.
QSize OutlineRow::sizeHint() const {
    const QFontMetricsF m(font());
    return {static_cast<int>(std::ceil(title_left() + m.horizontalAdvance(entry_.title))),
            static_cast<int>(std::ceil(m.height() + 2 * pad_y))};
}

void OutlineRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen((active_ || hovered() ? th().palette.fg : th().palette.fg_muted).qcolor());
    const QRectF text = QRectF(rect()).adjusted(title_left(), pad_y, 0, -pad_y);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(entry_.title, Qt::ElideRight, text.width()));
}

Outline::Outline(std::string_view id, QWidget* parent)
    : QWidget(parent),
      id_(id),
      marker_(new Marker(this)),
      spring_(this, slide, vorn_qt::motion::spring, [this](float eased) { place_marker(eased); }) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::List);
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    // With no margins and the marker as a child of the same widget, row geometry can be used for
    // the marker as it is.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
}

void Outline::set_entries(std::vector<OutlineEntry> entries) {
    // Rows are taken out and hidden at once but deleted later, because the owner may replace the
    // entries from a slot that a row's own click is still running.
    for (auto* r : rows_) {
        layout()->removeWidget(r);
        r->hide();
        r->deleteLater();
    }
    rows_.clear();
    for (auto& e : entries) {
        auto* r = new OutlineRow(std::move(e), this);
        // The active key outlives the rows, so a new row with that key starts out active.
        r->set_active(active_ && *active_ == r->entry().key);
        connect(r, &buttons::Pressable::clicked, this, [this, r] {
            const QString key = r->entry().key;
            vorn_platform::logging::info("vorn_widgets::lists::outline", "outline {}: {}",
                                         vorn_qt::ids::debug_id(this).toStdString(), key.toStdString());
            Q_EMIT selected(key);
        });
        layout()->addWidget(r);
        rows_.push_back(r);
    }
    // New children are stacked on top of older ones, so the marker has to be raised above them
    // again.
    marker_->raise();
    track();
}

void Outline::set_active(std::optional<QString> key) {
    if (key == active_) return;
    active_ = std::move(key);
    for (auto* r : rows_) r->set_active(active_ && *active_ == r->entry().key);
    if (!active_) {
        // Dropping the slide state forgets where the marker was, so the next active key does not
        // slide from an old position.
        slide_.reset();
        missing_.reset();
    }
    track();
}

QWidget* Outline::marker() const { return move_ ? marker_ : nullptr; }

// Tracking again on layout events does not restart a slide: while the motion's generation is
// unchanged, the marker is only re-placed at the spring's current value.
bool Outline::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // Row geometry is known once the layout has run; the marker follows moved rows from then on.
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize || e->type() == QEvent::Show)
        track();
    return handled;
}

void Outline::track() {
    // Cleared first, so each early return below leaves marker() answering null.
    move_.reset();
    if (!active_) {
        marker_->hide();
        return;
    }
    if (!slide_) slide_.emplace(id_);
    QStringList keys;
    // Kept in the order of rows_, since the measurements below are passed by row index.
    for (auto* r : rows_) keys << r->entry().key;
    if (!keys.contains(*active_)) {
        // The slide state logs the missing key; once per key, however often the headings change.
        if (missing_ != active_) slide_->mark(keys, *active_);
        missing_ = active_;
        marker_->hide();
        return;
    }
    missing_.reset();
    // The first mark sizes the slide state for these keys; the second reads the measured rows.
    slide_->mark(keys, *active_);
    // Runs a pending layout now. Otherwise rows just added would still have their old geometry
    // when they are measured.
    if (layout()) layout()->activate();
    slide_->measure_track(0);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QRect g = rows_[i]->geometry();
        // A row without height has not been laid out yet, so its position means nothing.
        if (g.height() > 0)
            slide_->measure_item(i, static_cast<float>(g.y()), static_cast<float>(g.height()));
    }
    move_ = slide_->mark(keys, *active_);
    if (!move_) {
        marker_->hide();
        return;
    }
    marker_->setObjectName(QStringLiteral("marker-%1").arg(move_->generation));
    // A generation not yet animated is a new move and starts the spring. Otherwise the rows may
    // have shifted under the marker, so it is placed again without a new animation.
    if (move_->generation != animated_) {
        animated_ = move_->generation;
        spring_.start();
    } else {
        place_marker(spring_.value());
    }
    marker_->show();
    marker_->raise();
}

void Outline::place_marker(float eased) {
    // The spring is not stopped when the marker is hidden, so it can still tick with no motion to
    // follow.
    if (!move_) return;
    // The eased value can pass 1 while the spring overshoots: going from 0 to 100, a value of 1.1
    // puts the top at 110. The height can likewise dip below zero, hence the clamp.
    const float top = vorn_qt::motion::lerp(move_->from.position, move_->to.position, eased);
    const float height = vorn_qt::motion::lerp(move_->from.extent, move_->to.extent, eased);
    marker_->setGeometry(0, static_cast<int>(std::lround(top)), marker_width,
                         std::max(0, static_cast<int>(std::lround(height))));
}

// The 1 px rail is painted by the parent and so lies under its children, and the wider marker
// covers it beside the active heading.
void Outline::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(QRect(0, 0, 1, height()), th().palette.border.qcolor());
}

}  // namespace vorn_widgets::lists::outline
