#include "vorn-widgets/navigation/toc.hpp"

#include <QEvent>
#include <QVBoxLayout>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_widgets::navigation::toc {

namespace {
namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::navigation::toc";
}

std::vector<Sections::Entry> Sections::entries() const {
    std::vector<Entry> out;
    out.reserve(slots_.size());
    for (const Slot& s : slots_) out.push_back(s.entry);
    return out;
}

bool Sections::report(const Anchor& anchor, const QRectF& bounds) {
    for (Slot& s : slots_) {
        if (s.entry.id != anchor.id()) continue;
        // Two anchors with one id would overwrite each other on every move and the owner would redraw for
        // ever: the first one keeps the id for as long as it stands.
        if (s.owner && s.owner != &anchor) return false;
        s.owner = &anchor;
        if (s.entry.bounds == bounds) return true;
        s.entry.bounds = bounds;
        Q_EMIT changed();
        return true;
    }
    slots_.push_back({{anchor.id(), bounds}, &anchor});
    Q_EMIT changed();
    return true;
}

Anchor::Anchor(std::string id, Sections* sections, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), sections_(sections) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    watch_ancestors();
}

void Anchor::add(QWidget* child) { layout()->addWidget(child); }

bool Anchor::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
            watch_ancestors();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Paint:
            report();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool Anchor::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) report();
    if (type == QEvent::ParentChange) watch_ancestors();
    return QWidget::eventFilter(watched, event);
}

// A scrolled document moves the content widget, not the anchor: the anchor's window position changes with
// any ancestor's move, so it listens to every ancestor.
void Anchor::watch_ancestors() {
    for (const QPointer<QWidget>& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.emplace_back(w);
    }
}

void Anchor::report() {
    if (!sections_) vorn::contract_stop("a table-of-contents anchor needs its sections");
    // Not on screen: the entry keeps the bounds it was last drawn at.
    if (!isVisible() || visibleRegion().isEmpty()) return;
    const QRectF bounds(QPointF(mapTo(window(), QPoint(0, 0))), QSizeF(size()));
    if (!sections_->report(*this, bounds) && !told_taken_) {
        told_taken_ = true;
        log::warn(target, "anchor {}: the id is taken by an earlier anchor; this one is not listed", id_);
    }
}

}  // namespace vorn_widgets::navigation::toc
