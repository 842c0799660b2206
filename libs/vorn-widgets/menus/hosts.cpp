/*
 * Opens a menu at a point of the wrapped area, on a right press or on a ticketed request, and
 * closes it on a left press there. An application-wide event filter catches presses before the
 * content does. Each opening first records the area's bounds in window coordinates, then passes
 * the entries and the point to the open state that the panel shares.
 */
#include "vorn-widgets/menus/hosts.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/menus/panel.hpp"
#include "vorn-widgets/primitives/layer.hpp"

namespace vorn_widgets::menus::hosts {

namespace {

constexpr const char* target = "vorn_widgets::menus::hosts";
namespace log = vorn_platform::logging;

std::string point_text(QPointF p) { return fmt::format("({}, {})", p.x(), p.y()); }

}  // namespace

ContextMenu::ContextMenu(std::string_view id, model::Menu entries, QWidget* parent)
    : QWidget(parent), open_(new menu::Open(this)), entries_(std::move(entries)) {
    vorn_qt::ids::set_id(this, id);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    panel_ = new menu::MenuPanel(std::string(id), open_, this);
    panel_->set_rows(entries_);
    // Presses into the area are seen before the content under the pointer handles them.
    qApp->installEventFilter(this);
}

ContextMenu::~ContextMenu() { qApp->removeEventFilter(this); }

void ContextMenu::set_entries(model::Menu entries) {
    // The stored entries are what the next opening passes on, and the panel has its own rows, so
    // both are replaced together.
    entries_ = std::move(entries);
    panel_->set_rows(entries_);
}

void ContextMenu::add_child(QWidget* child) { layout()->addWidget(child); }

void ContextMenu::set_right_click(bool on) { right_click_ = on; }

void ContextMenu::request(std::uint64_t ticket, QPointF point) {
    // Only the latest ticket is kept, and none at first, so even a first ticket of 0 is served.
    if (asked_ == ticket) return;  // served in an earlier frame; a dismissed menu stays closed
    asked_ = ticket;
    log::info(target, "context menu {}: asked at {}", vorn_qt::ids::debug_id(this).toStdString(),
              point_text(point));
    measure();
    open_->open(entries_, menu::At{{static_cast<float>(point.x()), static_cast<float>(point.y())}}, false);
}

bool ContextMenu::in_area(QObject* watched) const {
    // A filter on the application also receives events for objects that are not widgets, and the
    // cast below needs one.
    if (!watched->isWidgetType()) return false;
    // The menu's own levels may float on a layer of this very area: they are not the area.
    for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
        if (w == this) return true;
        if (dynamic_cast<const primitives::Raised*>(w)) return false;
    }
    return false;
}

bool ContextMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !in_area(watched)) return false;
    auto* press = static_cast<QMouseEvent*>(event);
    // A right press is not caught here, so with the trigger on it opens the menu at the new point
    // even while one is open.
    if (press->button() == Qt::LeftButton && open_->is_open()) {
        open_->close();
        return true;  // handled: the content under the menu does not see it
    }
    if (press->button() == Qt::RightButton && right_click_) {
        // The event's own position is relative to the widget that was hit, so the global one is
        // mapped to the window instead.
        const QPointF at = window()->mapFromGlobal(press->globalPosition().toPoint()).toPointF();
        log::info(target, "context menu: at {}", point_text(at));
        measure();
        open_->open(entries_, menu::At{{static_cast<float>(at.x()), static_cast<float>(at.y())}}, false);
        return true;
    }
    return false;
}

void ContextMenu::measure() {
    const QPoint at = mapTo(window(), QPoint(0, 0));
    open_->record_host_bounds({static_cast<float>(at.x()), static_cast<float>(at.y()),
                               static_cast<float>(width()), static_cast<float>(height())},
                              false);
}

void ContextMenu::resizeEvent(QResizeEvent*) { measure(); }
void ContextMenu::moveEvent(QMoveEvent*) { measure(); }
// Qt sends a move event only when the position within the parent changes, so painting also records
// the bounds, which may have shifted with an ancestor.
void ContextMenu::paintEvent(QPaintEvent*) { measure(); }

}  // namespace vorn_widgets::menus::hosts
