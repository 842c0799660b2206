#include "vorn-widgets/menus/panel.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/menus/aim.hpp"
#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/primitives/focus.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/layer.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::menus::menu {

namespace {

constexpr const char* target = "vorn_widgets::menus::menu";
namespace log = vorn_platform::logging;

constexpr int shadow_room = 16;  // room around a level for its shadows
constexpr int drop_gap = 4;      // between a title and the menu under it
constexpr qreal slide = 8;       // how far a submenu travels as it enters
constexpr int unpainted_width = 200;

Bounds bounds_of(const QRectF& r) {
    return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
            static_cast<float>(r.height())};
}

bool contains(const Bounds& b, QPointF p) {
    return p.x() >= b.x && p.x() < b.x + b.width && p.y() >= b.y && p.y() < b.y + b.height;
}

}  // namespace

// The menu's focus handle: it holds the root level and hears the menu's keys.
class MenuFocus : public primitives::focus::FocusScope {
  public:
    explicit MenuFocus(MenuPanel* panel) : panel_(panel) {
        vorn_qt::ids::set_id(this, "takeover");
        set_trap(true);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
    }
    void set_level(draw::LevelPanel* level) {
        if (level_) {
            level_->hide();
            layout()->removeWidget(level_);
            level_->deleteLater();
        }
        level_ = level;
        layout()->addWidget(level);
        level->show();  // at once, not when the layout gets round to it
        // The old level's size limits go at once, so the raised level can shrink to the new one.
        layout()->activate();
    }
    draw::LevelPanel* level() const { return level_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override { hear(event, false); }
    void keyReleaseEvent(QKeyEvent* event) override { hear(event, true); }

  private:
    void hear(QKeyEvent* event, bool release) {
        const auto k = vorn_qt::actions::keystroke_of(*event);
        if (!k) return event->ignore();
        const bool modified = k->control || k->alt || k->shift || k->platform || k->function;
        if (panel_->on_key(k->key, release, modified, event->isAutoRepeat()))
            event->accept();
        else
            event->ignore();
    }
    MenuPanel* panel_;
    QPointer<draw::LevelPanel> level_;
};

// A raised level with room for its shadows, fading (and for submenus sliding) in as it appears.
class LevelFloat : public primitives::Raised {
  public:
    LevelFloat(QWidget* body, QWidget* from, std::size_t level)
        : Raised("level", new Frame(body), from),
          body_(body),
          entry_(this, MenuPanel::entry, vorn_qt::motion::ease_out_cubic, [this](float e) { step(e); }) {
        vorn_qt::ids::set_id(this, level == 0 ? std::string("panel") : "sub-" + std::to_string(level));
        set_priority(level == 0 ? 1 : 2);
        entry_.start();
        motion::set_opacity(this, entry_.value());
    }
    // Puts the level's surface with its top-left corner at `at` (window coordinates).
    void place(QPointF at, int direction) {
        at_ = at;
        direction_ = direction;
        step(entry_.value());
    }
    QWidget* body() const { return body_; }
    // The surface in window coordinates.
    QRectF surface() const { return QRectF(body_->mapTo(body_->window(), QPoint(0, 0)), body_->size()); }

  private:
    class Frame : public QWidget {
      public:
        explicit Frame(QWidget* body) : body_(body) {
            auto* box = new QVBoxLayout(this);
            box->setContentsMargins(shadow_room, shadow_room, shadow_room, shadow_room);
            box->addWidget(body);
        }

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const auto shadows = draw::level_shadows(th());
            primitives::paint_shadows(p, QRectF(body_->geometry()), 8 * th().radius_scale, shadows);
        }

      private:
        QWidget* body_;
    };

    void step(float eased) {
        motion::set_opacity(this, eased);
        const qreal dx = (1 - eased) * slide * direction_;
        const QPointF corner = at_ - QPointF(shadow_room, shadow_room) - QPointF(dx, 0);
        move_to(window(), corner.toPoint());
    }

    QWidget* body_;
    motion::Animation entry_;
    QPointF at_;
    int direction_ = 0;
};

MenuPanel::MenuPanel(std::string id, Open* open, QWidget* host)
    : QObject(host), id_(std::move(id)), open_(open), host_(host) {
    connect(open, &Open::changed, this, [this] {
        // An opening menu takes the keyboard at once: keys typed right behind the press that opened it
        // are the menu's, not the page's.
        if (open_->is_open() && !focus_)
            sync();
        else
            schedule();
    });
}

MenuPanel::~MenuPanel() {
    if (filtering_) qApp->removeEventFilter(this);
    for (auto& f : floats_)
        if (f) f->deleteLater();
}

void MenuPanel::set_rows(model::Menu rows) {
    rows_ = std::move(rows);
    std::fill(drawn_rows_.begin(), drawn_rows_.end(), nullptr);  // they pointed into the old rows
    schedule();
}

void MenuPanel::dismiss() {
    log::info(target, "menu {}: closed", id_);
    if (open_) open_->close();
}

QWidget* MenuPanel::focus_handle() const { return focus_; }

draw::LevelPanel* MenuPanel::level(std::size_t n) const {
    if (n >= floats_.size() || !floats_[n]) return nullptr;
    if (n == 0) return focus_ ? focus_->level() : nullptr;
    return static_cast<draw::LevelPanel*>(floats_[n]->body());
}

primitives::Raised* MenuPanel::level_float(std::size_t n) const {
    return n < floats_.size() ? floats_[n].data() : nullptr;
}

void MenuPanel::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] { redraw(); }, Qt::QueuedConnection);
}

void MenuPanel::redraw() {
    scheduled_ = false;
    sync();
}

draw::Wiring MenuPanel::wiring() {
    draw::Wiring w;
    w.moved = [this](Target t, bool opens, QPointF at) {
        if (open_)
            aim::track_pointer(*open_, rows_, t, opens, static_cast<float>(at.x()),
                               static_cast<float>(at.y()));
    };
    w.left = [this](Target t) {
        if (open_) open_->unhover(t.level, t.row, t.column);
    };
    w.pressed = [this](Target t) {
        if (!open_ || !host_) return;
        QPointer<QWidget> window = host_->window();
        open_->press(
            rows_, t.level, t.row, t.column, [this] { dismiss(); }, window);
    };
    return w;
}

void MenuPanel::build_root() {
    QWidget* from = host_;
    focus_ = new MenuFocus(this);
    // The arrows reach the menu before a focused filter moves its caret with them; left and right only
    // while a line of buttons is marked.
    namespace acts = vorn_qt::actions;
    const auto to_menu = [this](std::string_view key, bool buttons_only) {
        return [this, key, buttons_only] {
            if (!open_ || !host_ || !filter_ || (buttons_only && !open_->button_row_marked(rows_)))
                return false;
            open_->key(
                rows_, key, [this] { dismiss(); }, host_->window());
            return true;
        };
    };
    acts::on_action(focus_, "vorn_input::Up", to_menu("up", false), acts::Phase::Capture);
    acts::on_action(focus_, "vorn_input::Down", to_menu("down", false), acts::Phase::Capture);
    acts::on_action(focus_, "vorn_input::Left", to_menu("left", true), acts::Phase::Capture);
    acts::on_action(focus_, "vorn_input::Right", to_menu("right", true), acts::Phase::Capture);
    // An enter the filter leaves goes no further up; choosing is the release's.
    acts::on_action(focus_, "vorn_input::Enter", [] { return true; });
    floats_.push_back(new LevelFloat(focus_, from, 0));
    drawn_rows_.push_back(nullptr);
    // Presses anywhere in the application are seen before the widget under them handles them.
    qApp->installEventFilter(this);
    filtering_ = true;
    focus_watch_ = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { on_focus_changed(now); });
}

void MenuPanel::tear_down() {
    release_filter();
    if (filtering_) qApp->removeEventFilter(this);
    filtering_ = false;
    disconnect(focus_watch_);
    for (auto& f : floats_)
        if (f) {
            f->hide();
            f->deleteLater();
        }
    floats_.clear();
    drawn_rows_.clear();
    focus_ = nullptr;
}

void MenuPanel::sync() {
    if (!open_ || !host_) return;
    if (!open_->is_open()) return tear_down();
    const bool fresh = !focus_;
    if (fresh) build_root();
    open_->revalidate(rows_, id_);
    const auto& levels = open_->levels();
    while (floats_.size() > levels.size()) {
        if (auto f = floats_.back()) {
            f->hide();
            f->deleteLater();
        }
        floats_.pop_back();
        drawn_rows_.pop_back();
    }
    for (std::size_t n = 0; n < levels.size(); ++n) {
        const model::Menu* rows = rows_at(rows_, levels, n);
        if (!rows) vorn::contract_stop("settled levels follow submenu rows");
        if (n == floats_.size()) {
            floats_.push_back(nullptr);
            drawn_rows_.push_back(nullptr);
        }
        if (drawn_rows_[n] != rows) {
            // A menu hanging from the bar is at most 17.5 rem high, or one row more than it holds.
            std::optional<int> limit;
            if (n == 0 && std::holds_alternative<Anchored>(*open_->place()))
                limit =
                    std::min<int>(280, static_cast<int>(rows->size() + 1) * draw::row_height(th().density));
            auto* level = new draw::LevelPanel(*rows, n, wiring(), n == 0 ? search_line() : nullptr, limit);
            level->set_on_painted([this, n] { record_bounds(n); });
            if (n == 0) {
                focus_->set_level(level);
            } else {
                if (floats_[n]) {
                    floats_[n]->hide();
                    floats_[n]->deleteLater();
                }
                floats_[n] = new LevelFloat(level, focus_, n);
            }
            drawn_rows_[n] = rows;
        }
        if (auto* level = this->level(n)) level->set_mark(levels[n].mark);
        if (!place_level(n)) {
            // Not placeable yet: this level and those above wait for the parent row to be painted.
            for (std::size_t k = n; k < floats_.size(); ++k)
                if (floats_[k]) floats_[k]->hide();
            break;
        }
        record_bounds(n);
    }
    if (fresh) {
        auto* takeover = new primitives::focus::Takeover(focus_);
        takeover->begin();
        if (!open_->has_hand_back())
            open_->set_hand_back([takeover = QPointer(takeover)] {
                if (takeover) takeover->hand_back();
            });
    }
    if (filter_ && filter_->isVisible() && QApplication::focusWidget() == focus_) filter_->setFocus();
}

bool MenuPanel::place_level(std::size_t n) {
    LevelFloat* f = floats_[n];
    // Sized from the level itself: the layouts around a level that was just replaced answer from before.
    f->resize(level(n)->sizeHint() + QSize(2 * shadow_room, 2 * shadow_room));
    const QWidget* window = host_->window();
    if (n == 0) {
        QPointF at;
        if (const auto* point = std::get_if<At>(&*open_->place())) {
            // A menu at the pointer near the window's edge stays inside the window.
            const QSizeF size = level(0)->sizeHint();
            at = QPointF(
                std::max<qreal>(0, std::min<qreal>(point->point.x, window->width() - size.width())),
                std::max<qreal>(0, std::min<qreal>(point->point.y, window->height() - size.height())));
        } else {
            const Bounds a = open_->anchor();
            at = QPointF(a.x, a.y + a.height + drop_gap);
        }
        f->place(at, 0);
        f->show();
        return true;
    }
    const Bounds parent = open_->levels()[n - 1].row_bounds;
    if (parent.is_zero()) return false;
    const Bounds own = open_->levels()[n].panel_bounds;
    const qreal width = own.is_zero() ? unpainted_width : own.width;
    const qreal right_edge = parent.x + parent.width;
    const bool rightwards = right_edge + width <= window->width() || parent.x < width;
    f->place(rightwards ? QPointF(right_edge, parent.y) : QPointF(parent.x - width, parent.y),
             rightwards ? 1 : -1);
    f->show();
    return true;
}

void MenuPanel::record_bounds(std::size_t n) {
    if (!open_ || n >= open_->levels().size() || n >= floats_.size() || !floats_[n]) return;
    auto* level = this->level(n);
    if (!level) return;
    bool changed = open_->record_panel_bounds(n, bounds_of(floats_[n]->surface()));
    const auto& mark = open_->levels()[n].mark;
    if (mark) {
        const model::Menu* rows = rows_at(rows_, open_->levels(), n);
        const model::Row* row = rows ? model::row_at(*rows, *mark) : nullptr;
        if (row && row->is_submenu())
            changed |= open_->record_row_bounds(n, bounds_of(level->marked_row_bounds()));
    }
    if (changed) schedule();
}

void MenuPanel::set_filter(forms::text::TextInput* input) {
    release_filter();
    filter_ = input;
    std::fill(drawn_rows_.begin(), drawn_rows_.end(), nullptr);  // the root level gets its search line
    schedule();
}

QWidget* MenuPanel::search_line() {
    if (!filter_) return nullptr;
    auto* line = new QWidget();
    vorn_qt::ids::set_id(line, "search");
    auto* box = new QHBoxLayout(line);
    box->setContentsMargins(8, 4, 8, 4);
    box->setSpacing(8);
    auto* icon = new primitives::Icon(primitives::IconName::Search);
    icon->set_color(th().palette.fg_muted);
    box->addWidget(icon);
    box->addWidget(filter_, 1);
    filter_->show();
    return line;
}

void MenuPanel::release_filter() {
    // The input is the caller's: it leaves the level before the level goes.
    if (!filter_ || !filter_->parentWidget()) return;
    filter_->hide();
    filter_->setParent(nullptr);
}

void MenuPanel::on_focus_changed(QWidget* now) {
    if (!open_ || !open_->is_open() || !focus_ || !focus_->isVisible()) return;
    if (now == focus_ || (now && focus_->isAncestorOf(now))) return;
    // Focus cleared while the window stays active is a widget going away, which the takeover catches.
    if (!now && host_ && host_->window()->isActiveWindow()) return;
    log::info(target, "menu {}: focus left", id_);
    dismiss();
}

bool MenuPanel::on_key(std::string_view key, bool release, bool modified, bool repeated) {
    if (!open_ || !host_) return false;
    // With a filter, space types into it and never chooses.
    const bool chooses = key == "enter" || (key == "space" && !filter_);
    const auto dismiss = [this] { this->dismiss(); };
    QPointer<QWidget> window = host_->window();
    if (release) {
        // Choosing happens on release, once, after the press was swallowed.
        if (!chooses || modified || repeated) return false;
        return open_->key(rows_, key, dismiss, window);
    }
    if (chooses && !modified) return true;
    if (open_->key(rows_, key, dismiss, window)) return true;
    return unused_key_ && unused_key_(key);
}

bool MenuPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() || !open_ ||
        !open_->is_open() || !host_)
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != host_->window()) return false;
    const QPointF at = host_->window()
                           ->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint())
                           .toPointF();
    if (contains(open_->seen_anchor(), at)) return false;
    for (const auto& f : floats_)
        if (f && f->isVisible() && f->surface().contains(at)) return false;
    for (const auto& level : open_->levels())
        if (contains(level.panel_bounds, at)) return false;
    dismiss();
    return false;  // the press goes on to what is under it
}

}  // namespace vorn_widgets::menus::menu
