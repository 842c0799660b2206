/*
 * Opens a panel for a trigger and takes it down again, building the content afresh at each
 * opening. open() nests content, surface, focus scope and panel, hands them to a popup, starts the
 * focus takeover and then watches the application for presses and focus changes. Escape, an
 * outside press, lost focus, the toggle and the content's callback all end in close(), which
 * undoes this. The panel's height is kept from one opening to the next for placing the popup.
 */
#include "vorn-widgets/overlays/popover.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/options.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/focus.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::overlays {

namespace {

constexpr const char* popover_target = "vorn_widgets::overlays::popover";
namespace log = vorn_platform::logging;

// The panel's surface: the popup look with 0.75 rem padding around the content.
class Surface : public QWidget {
  public:
    explicit Surface(QWidget* content) {
        vorn_qt::ids::set_id(this, "surface");
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(12, 12, 12, 12);
        box->addWidget(content);
        QFont f = font();
        // Set on the surface so that the content inherits it; a text scale of 1.1 gives 13.2,
        // rounded to 13.
        f.setPixelSize(static_cast<int>(std::lround(12 * th().text_scale)));
        setFont(f);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        forms::paint_popup_panel(p, QRectF(rect()));
    }
};

// The panel: Escape closes the popover and goes no further.
class Panel : public QWidget {
  public:
    explicit Panel(Popover* popover) : popover_(popover) { vorn_qt::ids::set_id(this, "panel"); }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Only the key is compared, so Escape with Shift or another modifier closes too.
        if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
        event->accept();
        popover_->close();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  private:
    Popover* popover_;
};

}  // namespace

Popover::Popover(std::string_view id, QString label, Content content, QWidget* parent)
    : QWidget(parent), id_(id), content_(std::move(content)), own_(true) {
    auto* button = new buttons::Button("trigger", label);
    button->set_variant(buttons::ButtonVariant::Secondary);
    button->set_size(buttons::Size::Medium);
    connect(button, &buttons::Button::clicked, this, [this] { toggle(); });
    setAccessibleName(label);
    build(button);
}

Popover::Popover(std::string_view id, Trigger trigger, Content content, QWidget* parent)
    : QWidget(parent), id_(id), content_(std::move(content)) {
    // The toggle is for keeping, not for calling at once: trigger_ stays null until build() has
    // stored the returned widget.
    build(trigger([this] { toggle(); }));
}

void Popover::build(QWidget* trigger) {
    vorn_qt::ids::set_id(this, id_);
    trigger_ = trigger;
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(trigger_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Popover::~Popover() {
    // Qt itself drops the event filter and the focus connection along with this object; the popup
    // is told to go here.
    if (popup_) popup_->deleteLater();
}

buttons::Button* Popover::own_button(const char* what) const {
    if (!own_) vorn::contract_stop("popover " + id_ + ": " + what + " is for its own button");
    return static_cast<buttons::Button*>(trigger_);
}

void Popover::set_icon(primitives::IconName icon) { own_button("an icon")->set_icon(icon); }
void Popover::set_variant(buttons::ButtonVariant variant) { own_button("a variant")->set_variant(variant); }
void Popover::set_size(buttons::Size size) { own_button("a size")->set_size(size); }

void Popover::toggle() {
    if (open_) return close();
    log::info(popover_target, "popover: open");
    open();
}

void Popover::read_trigger_bounds() {
    trigger_bounds_ = QRectF(trigger_->mapTo(window(), QPoint(0, 0)), trigger_->size());
}

void Popover::open() {
    open_ = true;
    read_trigger_bounds();
    auto* panel = new Panel(this);
    primitives::set_accessible_role(panel, QAccessible::Dialog);
    panel->setAccessibleName(accessibleName());
    auto* scope = new primitives::focus::FocusScope(panel);
    scope->set_trap(true);
    auto* panel_box = new QVBoxLayout(panel);
    panel_box->setContentsMargins(0, 0, 0, 0);
    panel_box->addWidget(scope);
    auto* scope_box = new QVBoxLayout(scope);
    scope_box->setContentsMargins(0, 0, 0, 0);
    scope_box->addWidget(new Surface(content_([this] { close(); })));
    panel_ = panel;
    // panel_height_ is 0 until close() has measured a panel, so the first opening passes no known
    // height.
    popup_ = new forms::Popup("raised", panel, trigger_, panel_height_);
    takeover_ = new primitives::focus::Takeover(scope);
    takeover_->begin();
    // Presses anywhere in the application are seen on their way to their widget.
    qApp->installEventFilter(this);
    focus_watch_ = connect(qApp, &QApplication::focusChanged, this, [this, scope](QWidget*, QWidget* now) {
        // `now` is null when no widget of the application has focus, and that leaves the panel
        // open. The scope is compared separately because isAncestorOf() is false for the widget
        // itself.
        if (!open_ || !now || now == scope || scope->isAncestorOf(now)) return;
        log::info(popover_target, "popover {}: focus left", id_);
        close();
    });
}

void Popover::close() {
    log::info(popover_target, "popover: closed");
    if (!open_) return;
    // Cleared first, so that a focus change caused by the steps below cannot start a second close.
    open_ = false;
    qApp->removeEventFilter(this);
    disconnect(focus_watch_);
    if (panel_) panel_height_ = static_cast<float>(panel_->height());
    QPointer<primitives::focus::Takeover> takeover = takeover_;
    takeover_ = nullptr;
    // Done before hide(), since hiding the focused widget makes Qt choose the next focus by
    // itself.
    if (takeover) takeover->hand_back();
    if (popup_) {
        popup_->hide();
        // close() can be running inside a handler of this very panel, such as the one for Escape,
        // so the popup is deleted later, from the event loop.
        popup_->deleteLater();
    }
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    // Qt also sends a press to the native window object, ahead of the widget; isWidgetType() skips
    // that one.
    if (!open_ || event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != window()) return false;
    const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
    const QPoint in_window = window()->mapFromGlobal(at.toPoint());
    if (panel_ && QRect(panel_->mapToGlobal(QPoint(0, 0)), panel_->size()).contains(at.toPoint()))
        return false;
    // Read again because the trigger may have moved since the opening. With x = 20 and a width of
    // 100, 20 to 119 are on the trigger and 120 is not.
    read_trigger_bounds();
    const QRectF& t = trigger_bounds_;
    // Left and top edges are inside, right and bottom edges outside; the trigger toggles by itself.
    const bool on_trigger = in_window.x() >= t.x() && in_window.x() < t.x() + t.width() &&
                            in_window.y() >= t.y() && in_window.y() < t.y() + t.height();
    if (!on_trigger) close();
    return false;  // the press goes on to what is under it
}

}  // namespace vorn_widgets::overlays
