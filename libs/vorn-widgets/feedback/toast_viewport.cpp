/*
 * Draws the toaster's entries as a column of cards and feeds clicks and hovering back to it. Each
 * changed signal runs sync(), which drops the slots of removed toasts, builds slots for new ones,
 * starts the exit of closing ones and refreshes the cards. A slot wraps one card and animates
 * height and opacity; the card repaints its countdown bar frame by frame while its timer runs. The
 * toaster owns the toast state: widgets keep only an id and look the entry up again on each use,
 * because entries can move or vanish between events.
 */
#include "vorn-widgets/feedback/toast_viewport.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/layer.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::feedback {

namespace {


constexpr std::array<theme::ShadowLayer, 2> light_shadows = {{{1, 2, 0.04f}, {6, 16, 0.08f}}};
constexpr std::array<theme::ShadowLayer, 2> dark_shadows = {{{2, 4, 0.3f}, {8, 24, 0.45f}}};
// Room around the cards for their shadows.
constexpr QMargins shadow_room(16, 0, 16, 24);

// Returned without a parent; adding it to the card's row hands it to the card.
buttons::Button* card_button(const char* id, QString label) {
    auto* b = new buttons::Button(id, std::move(label));
    b->set_variant(buttons::ButtonVariant::Secondary);
    b->set_size(buttons::Size::Small);
    return b;
}

}  // namespace

// The id must be in the toaster, since the entry is used without a check; sync() builds cards only
// for entries it is walking over. Texts, icon and buttons are read once here, so refresh() does
// not pick up later changes to them.
ToastCard::ToastCard(Toaster* toaster, std::uint64_t id) : toaster_(toaster), id_(id) {
    vorn_qt::ids::set_id(this, "toast-" + std::to_string(id));
    const Toaster::Entry* entry = toaster->find(id);
    const Toast& t = entry->toast;
    primitives::set_accessible_role(this, kind_role(t.kind));
    setAccessibleName(t.message);
    if (t.detail) setAccessibleDescription(*t.detail);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    if (t.kind) {
        auto* icon = new primitives::Icon(kind_style(*t.kind).icon);
        icon->set_size(primitives::IconSize::Medium);
        icon->set_color(th().palette.*kind_style(*t.kind).color);
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    text->addWidget(new primitives::ToneLabel(t.message, &theme::Palette::fg, 12, QFont::Medium));
    if (t.detail) text->addWidget(new primitives::ToneLabel(*t.detail, &theme::Palette::fg_muted, 12));
    row->addLayout(text, 1);
    if (t.undo) {
        auto* undo = card_button("undo", QStringLiteral("Undo"));
        // The entry is looked up at click time, not captured. The handler is copied out of it
        // because the callback may push or dismiss toasts, which changes the vector the entry
        // lives in.
        connect(undo, &buttons::Button::clicked, this, [this] {
            const Toaster::Entry* e = toaster_ ? toaster_->find(id_) : nullptr;
            auto handler = e ? e->toast.undo : std::function<void()>();
            if (toaster_) toaster_->press(id_, handler);
        });
        row->addWidget(undo, 0, Qt::AlignVCenter);
    }
    if (t.action) {
        auto* action = card_button("action", t.action->label);
        connect(action, &buttons::Button::clicked, this, [this] {
            const Toaster::Entry* e = toaster_ ? toaster_->find(id_) : nullptr;
            // The action is optional, so it is tested before its handler is read; a missing one
            // becomes an empty callback.
            auto handler = e && e->toast.action ? e->toast.action->handler : std::function<void()>();
            if (toaster_) toaster_->press(id_, handler);
        });
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    auto* close = new buttons::IconButton("close", primitives::IconName::X);
    close->set_variant(buttons::ButtonVariant::Ghost);
    close->set_size(buttons::Size::Small);
    // The empty callback makes press() only dismiss the toast.
    connect(close, &buttons::IconButton::clicked, this, [this] {
        if (toaster_) toaster_->press(id_, {});
    });
    row->addWidget(close, 0, Qt::AlignVCenter);
}

// Without an undo there is nothing to hurry for, so the duration alone draws no bar. A toast or
// toaster that is gone answers false as well.
bool ToastCard::has_countdown() const {
    const Toaster::Entry* e = toaster_ ? toaster_->find(id_) : nullptr;
    return e && e->toast.duration && e->toast.undo;
}

float ToastCard::countdown() const {
    const Toaster::Entry* e = toaster_ ? toaster_->find(id_) : nullptr;
    return e ? toaster_->countdown(*e) : 0.0f;
}

void ToastCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& pal = th().palette;
    // The border is the outer shape showing around an inner one inset by 1 px. The inner radius is
    // 1 less so that the ring keeps an even width in the corners: at scale 1 they are 8 and 7.
    const qreal radius = 8 * th().radius_scale;
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(outer, pal.border.qcolor());
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.fillPath(inner, pal.surface.qcolor());
    if (!has_countdown()) return;
    // The track: 12 px in from the sides, 4 px above the bottom, 2 px high; the fill shrinks as time runs.
    const QRectF track(12, height() - 4 - 2, width() - 24, 2);
    // For a 360 px card the track is 360 - 24 = 336 px wide; at a countdown of 0.8 the fill is
    // 268.8 px, anchored at the left.
    p.fillRect(QRectF(track.topLeft(), QSizeF(track.width() * countdown(), track.height())),
               pal.border_strong.qcolor());
}

void ToastCard::refresh() {
    const Toaster::Entry* e = toaster_ ? toaster_->find(id_) : nullptr;
    update();
    // Changed signals also arrive for other toasts. Without the generation test each of them would
    // start another chain of ticks for the same run. generation_ starts at 0 and the first timer
    // run is 1, so the first run always passes.
    if (!e || !has_countdown() || !e->started || e->generation == generation_) return;
    generation_ = e->generation;
    tick(generation_);
}

// Repaints the countdown bar every frame while this run of the timer lasts.
void ToastCard::tick(std::uint64_t generation) {
    const Toaster::Entry* e = toaster_ ? toaster_->find(id_) : nullptr;
    // Ends the chain when the toast is gone, held, closing or on a newer run. A frame left over
    // from run 1 that fires after a resume sees generation 2 and stops, leaving the bar to the
    // chain that refresh() started for run 2.
    if (!e || !e->started || e->closing || e->generation != generation) return;
    update();
    vorn_qt::clock().after(motion::Animation::frame, this, [this, generation] { tick(generation); });
}

// A card under its 8 px gap, whose height and opacity the entry and exit animations set.
class ToastViewport::Slot : public QWidget {
  public:
    // Both animations call the same apply(), which reads whichever of them counts now through
    // factor().
    Slot(Toaster* toaster, std::uint64_t id)
        : card(new ToastCard(toaster, id)),
          in(this, std::chrono::milliseconds(320), vorn_qt::motion::ease_out_cubic,
             [this](float) { apply(); }),
          out(this, std::chrono::milliseconds(200), vorn_qt::motion::ease_in_out_cubic,
              [this](float) { apply(); }) {
        card->setParent(this);
        in.start();
    }
    // The card's height at the fixed stack width plus the 8 px gap above it; a 60 px card gives
    // 68.
    float full() const {
        const int h = card->hasHeightForWidth() ? card->heightForWidth(ToastViewport::stack_width)
                                                : card->sizeHint().height();
        return static_cast<float>(h + 8);
    }
    // Entry progress until leave() is called, then the exit counted down from 1. With the exit at
    // 0.5, a slot of 68 px is 34 px high and half opaque.
    float factor() const { return leaving ? 1.0f - out.value() : in.value(); }
    QSize sizeHint() const override {
        return {ToastViewport::stack_width, static_cast<int>(std::lround(full() * factor()))};
    }
    void leave() {
        // sync() calls this on each change while the toast is closing; without the guard each call
        // would restart the exit.
        if (leaving) return;
        leaving = true;
        out.start();
    }
    void apply() {
        const float f = factor();
        // The column's layout follows this height and the viewport resizes with it, so the other
        // cards slide instead of jumping.
        setFixedHeight(static_cast<int>(std::lround(full() * f)));
        motion::set_opacity(this, f);
    }

    ToastCard* card;
    bool leaving = false;
    motion::Animation in, out;

  protected:
    void resizeEvent(QResizeEvent*) override {
        // The card keeps its full height and is cut by the slot while it grows or shrinks.
        card->setGeometry(0, 8, ToastViewport::stack_width, static_cast<int>(full()) - 8);
    }
};

ToastViewport::ToastViewport(std::string_view id, Toaster* toaster, QWidget* from) : toaster_(toaster) {
    vorn_qt::ids::set_id(this, id);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(shadow_room);
    column_->setSpacing(0);
    // Ties the viewport's size to its layout, so it always fits the slots and grows and shrinks
    // with them.
    column_->setSizeConstraint(QLayout::SetFixedSize);
    auto* raised = new primitives::Raised("raised", this, from);
    raised_ = raised;
    raised->set_priority(1);
    // The shadow margins are taken off so that the card edge, not the widget edge, stands 24 px
    // from the window. In a 900 px window a 392 px wide viewport gets x = 900 - 24 - (392 - 16) =
    // 500; its card starts at 516 and ends at 876, which is 900 - 24.
    raised->set_placement([](QSize host, QSize self) {
        return QPoint(host.width() - corner - (self.width() - shadow_room.right()),
                      host.height() - corner - (self.height() - shadow_room.bottom()));
    });
    raised_->hide();
    connect(toaster, &Toaster::changed, this, [this] { sync(); });
    // Picks up toasts pushed before the viewport existed. It must follow the hide(), as it shows
    // the stack again when there are any.
    sync();
}

ToastViewport::~ToastViewport() {
    // Deferred to the event loop, so the raised widget is not deleted from inside the viewport's
    // destructor. The pointer is null if it went first.
    if (raised_) raised_->deleteLater();
}

ToastCard* ToastViewport::card(std::uint64_t id) const {
    auto it = slots_.find(id);
    return it == slots_.end() ? nullptr : it->second->card;
}

float ToastViewport::slot_height(std::uint64_t id) const {
    auto it = slots_.find(id);
    // The unrounded height; apply() gives the widget the rounded one. Toasts without a slot answer
    // 0.
    return it == slots_.end() ? 0.0f : it->second->full() * it->second->factor();
}

float ToastViewport::slot_opacity(std::uint64_t id) const {
    auto it = slots_.find(id);
    return it == slots_.end() ? 0.0f : it->second->factor();
}

void ToastViewport::sync() {
    if (!toaster_) return;
    const auto& toasts = toaster_->toasts();
    // Removed toasts go first, so that the insert positions counted below match the column.
    // erase() gives the next iterator, as the old one is no longer valid.
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (!toaster_->find(it->first)) {
            delete it->second;
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
    int index = 0;
    for (const auto& e : toasts) {
        // A new id gets a null entry here, which the reference then fills with the new slot.
        Slot*& slot = slots_[e.id];
        if (!slot) {
            slot = new Slot(toaster_, e.id);
            column_->insertWidget(index, slot);
            // Gives the slot its starting height and opacity at once; otherwise it could show at
            // full size before the first animation frame.
            slot->apply();
        }
        if (e.closing) slot->leave();
        slot->card->refresh();
        ++index;
    }
    if (toasts.empty()) {
        raised_->hide();
        return;
    }
    raised_->show();
}

void ToastViewport::enterEvent(QEnterEvent*) {
    // Moving on to a card or button inside the viewport sends it no leave event, so the hold lasts
    // across the whole stack, its shadow margins included.
    if (toaster_) toaster_->set_held(true);
}

void ToastViewport::leaveEvent(QEvent*) {
    if (toaster_) toaster_->set_held(false);
}

void ToastViewport::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& layers = th().is_dark() ? dark_shadows : light_shadows;
    const auto shadows = theme::shadow_layers(layers, th());
    // The viewport paints below its children, so the shadows lie under the cards. A slot that is
    // still growing or shrinking is skipped, because its card is cut and a full-size shadow would
    // stick out around it.
    for (const auto& [id, slot] : slots_) {
        if (slot->factor() < 1.0f) continue;
        const QRect card(slot->card->mapTo(this, QPoint(0, 0)), slot->card->size());
        primitives::paint_shadows(p, card, 8 * th().radius_scale, shadows);
    }
}

}  // namespace vorn_widgets::feedback
