#include "vorn-widgets/primitives/focus.hpp"

#include <QApplication>

#include <functional>
#include <vector>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"

namespace vorn_widgets::primitives::focus {

namespace {

constexpr const char* target = "vorn_widgets::primitives::focus";
namespace log = vorn_platform::logging;

// Tells subscribers, in the order they subscribed, that a window's focused widget left it (destroyed or
// removed) and nothing holds focus there. Qt clears focus when the focused widget goes; the check runs once
// the event that removed it is over.
class FocusLost : public QObject {
  public:
    static FocusLost& get() {
        static auto* watch = new FocusLost();
        return *watch;
    }
    void subscribe(QObject* owner, std::function<void(QWidget* window)> fn) {
        subscribers_.push_back({owner, std::move(fn)});
    }

  private:
    FocusLost() : QObject(qApp) {
        // Qt clears focus when the focused widget is destroyed; the handlers decide where it goes once the
        // event that removed it is over.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (now) log::debug(target, "focus: on {}", vorn_qt::ids::debug_id(now).toStdString());
            if (!old || now) return;
            QPointer<QWidget> window = old->window();
            QMetaObject::invokeMethod(
                this, [this, window] { check(window); }, Qt::QueuedConnection);
        });
    }
    void check(QPointer<QWidget> window) {
        // Focus cleared while the window keeps its focus widget: the window went inactive, nothing left.
        if (!window || window->focusWidget()) return;
        std::erase_if(subscribers_, [](const Subscriber& s) { return s.owner.isNull(); });
        const auto now = subscribers_;
        for (const auto& s : now)
            if (s.owner) s.fn(window);
    }
    struct Subscriber {
        QPointer<QObject> owner;
        std::function<void(QWidget*)> fn;
    };
    std::vector<Subscriber> subscribers_;
};

// One record per takeover that took focus, in the order they began. Raw addresses identify widgets that
// may be gone by the time the records are read.
struct TakeoverEntry {
    QPointer<Takeover> takeover;
    QPointer<QWidget> previous;
    // The handle of the overlay that held `previous` when this one began (a menu opened from a popover).
    const void* previous_owner;
    QPointer<QWidget> window;
    const void* handle_id;
};
std::vector<TakeoverEntry>& stack() {
    static std::vector<TakeoverEntry> entries;
    return entries;
}

// The widget focused before the outermost of the window's vanished overlays, if it still exists.
QWidget* orphan_chain(QWidget* window) {
    std::vector<TakeoverEntry> orphans;
    std::erase_if(stack(), [&](const TakeoverEntry& e) {
        if (e.takeover) return false;
        if (e.window == window) orphans.push_back(e);
        return true;
    });
    if (orphans.empty()) return nullptr;
    const TakeoverEntry* entry = &orphans.back();
    for (bool moved = true; entry->previous_owner && moved;) {
        moved = false;
        for (const auto& o : orphans)
            if (o.handle_id == entry->previous_owner) {
                entry = &o;
                moved = true;
                break;
            }
    }
    return entry->previous.data();
}

// The handle of the innermost open overlay that holds `w`.
const void* owner_of(const QWidget* w) {
    if (!w) return nullptr;
    for (auto it = stack().rbegin(); it != stack().rend(); ++it)
        if (it->takeover && it->takeover->handle() &&
            (it->takeover->handle() == w || it->takeover->handle()->isAncestorOf(w)))
            return it->handle_id;
    return nullptr;
}

bool is_tab_stop(const QWidget* w, const QWidget* window) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
           w->window() == window;
}

// The next (or previous) tab stop after `from` in the window's focus chain that `accept` takes; nullptr
// when the chain comes round without one.
QWidget* next_stop(QWidget* from, bool forward, const std::function<bool(QWidget*)>& accept) {
    QWidget* window = from->window();
    for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain())
        if (is_tab_stop(w, window) && accept(w)) return w;
    return nullptr;
}

void focus_widget(QWidget* w) {
    if (QWidget* window = w->window(); !window->isActiveWindow()) window->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

}  // namespace

FocusScope::FocusScope(QWidget* parent) : QWidget(parent) {
    // The scope itself can hold focus (an overlay focuses it on opening) but is no tab stop.
    setFocusPolicy(Qt::ClickFocus);
    vorn_qt::actions::set_key_context(this, "VornFocus");
    vorn_qt::actions::on_action(this, "vorn::FocusNext", [this] {
        step(true);
        return true;
    });
    vorn_qt::actions::on_action(this, "vorn::FocusPrev", [this] {
        step(false);
        return true;
    });
}

FocusScope::~FocusScope() = default;

void FocusScope::set_root(bool root) {
    // A press on the window's chrome (a menu title, the tab strip) leaves the keyboard where it was: the
    // root takes focus only when the focused widget left.
    setFocusPolicy(root ? Qt::NoFocus : Qt::ClickFocus);
    if (root && !root_)
        FocusLost::get().subscribe(this, [this](QWidget* window) {
            if (window == this->window()) on_focus_lost();
        });
    root_ = root;
}

bool FocusScope::contains_focus() const {
    QWidget* f = window()->focusWidget();
    return f && (f == this || isAncestorOf(f));
}

void FocusScope::step(bool forward) {
    QWidget* start = window()->focusWidget();
    QWidget* from = start ? start : this;
    QWidget* next = next_stop(from, forward, [this](QWidget* w) { return !trap_ || isAncestorOf(w); });
    if (!next && from != this && is_tab_stop(from, window()) && (!trap_ || isAncestorOf(from)))
        next = from;  // the only stop: focus stays on it
    if (!next) {
        if (trap_) log::warn(target, "focus scope: trap holds no tab stop; focus stays");
        return;
    }
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void FocusScope::on_focus_lost() {
    if (QWidget* back = orphan_chain(window())) {
        log::info(target, "focus: an overlay left unclosed; focus goes back");
        focus_widget(back);
        return;
    }
    log::info(target, "focus: its element left the tree; the root takes it");
    focus_widget(this);
}

FocusScope* root_of(const QWidget* window) {
    for (auto* scope : window->findChildren<QWidget*>())
        if (auto* s = dynamic_cast<FocusScope*>(scope); s && s->root()) return s;
    return nullptr;
}

Takeover::Takeover(QWidget* handle) : QObject(handle), handle_(handle) {}

Takeover::~Takeover() = default;

void Takeover::begin() {
    if (taken_) return;
    QWidget* window = handle_->window();
    QWidget* prev = window->focusWidget();
    if (!prev) prev = QApplication::focusWidget();
    previous_ = prev;
    had_previous_ = prev != nullptr;
    stack().push_back({this, prev, owner_of(prev), window, handle_.data()});
    taken_ = true;
    FocusLost::get().subscribe(this, [this](QWidget* w) {
        if (handle_ && w == handle_->window()) on_focus_lost();
    });
    focus_widget(handle_);
}

void Takeover::hand_back() {
    std::erase_if(stack(), [this](const TakeoverEntry& e) { return e.takeover == this; });
    closed_ = true;
    if (!had_previous_) {
        log::info(target, "focus: overlay closed, nothing was focused before");
        return;
    }
    if (previous_) {
        log::info(target, "focus: handed back after an overlay");
        focus_widget(previous_);
        return;
    }
    // The opener is gone: the window's root takes focus.
    log::info(target, "focus: its element left the tree; the root takes it");
    if (!handle_) return;
    if (FocusScope* root = root_of(handle_->window())) focus_widget(root);
}

void Takeover::on_focus_lost() {
    if (closed_ || !handle_) return;
    log::info(target, "focus: its element left the tree; the overlay takes it back");
    focus_widget(handle_);
}

}  // namespace vorn_widgets::primitives::focus
