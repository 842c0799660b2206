/*
 * Shows one tooltip bubble at a time and draws the drag ghost. `attach_tooltip` puts a shared
 * event filter on the control; on a tool tip event the filter calls `show_tooltip`, which wraps
 * the content in a `Tooltip`, raises it in a layer and keeps it in `shown_tip`. Leaving, pressing,
 * wheeling over or hiding that control ends in `hide_tooltip`. Both surfaces keep empty room
 * around themselves for their shadows, which the placing arithmetic has to take off again.
 */
#include "vorn-widgets/primitives/tooltip.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

#include <array>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/layer.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::primitives {

namespace {

constexpr std::array<theme::ShadowLayer, 2> light_shadows = {{{1, 2, 0.04f}, {6, 16, 0.08f}}};
constexpr std::array<theme::ShadowLayer, 2> dark_shadows = {{{2, 4, 0.30f}, {8, 24, 0.45f}}};

// A small rounded surface with the small shadows, painted inside `owner` around `box`.
void paint_small_surface(QWidget* owner, const QRect& box, const theme::Hsla& background,
                         std::optional<theme::Hsla> border) {
    QPainter p(owner);
    const auto shadows = theme::shadow_layers(th().is_dark() ? dark_shadows : light_shadows, th());
    const qreal radius = 6 * th().radius_scale;
    paint_shadows(p, QRectF(box), radius, shadows);
    buttons::BoxLook look;
    look.background = background;
    // Without a border the ring gets the background's colour and no width.
    look.border = border.value_or(background);
    look.radius = radius;
    look.border_width = border ? 1 : 0;
    p.setRenderHint(QPainter::Antialiasing);
    buttons::paint_box(p, QRectF(box), look);
}

// Room around a surface for its shadows.
constexpr QMargins shadow_room(12, 4, 12, 20);

}  // namespace

// The entry callback uses `layout()`, which exists only once the constructor's body has made it,
// so the animation is started from `showEvent`. Its top margin goes from 22 px at 0 to 18 px at 1,
// which moves the bubble up.
Tooltip::Tooltip(QWidget* content, QWidget* parent)
    : QWidget(parent),
      bubble_(new QWidget(this)),
      entry_(this, std::chrono::milliseconds(120), vorn_qt::motion::ease_out_cubic, [this](float d) {
          // 1.125 rem above the bubble, and 4 px more while it rises.
          layout()->setContentsMargins(shadow_room.left(), 18 + static_cast<int>(std::lround(4 * (1 - d))),
                                       shadow_room.right(), shadow_room.bottom());
          motion::set_opacity(this, d);
      }) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadow_room.left(), 18, shadow_room.right(), shadow_room.bottom());
    outer->addWidget(bubble_);
    auto* inner = new QVBoxLayout(bubble_);
    inner->setContentsMargins(8, 4, 8, 4);
    inner->addWidget(content);
    bubble_->setMaximumWidth(max_width);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Tooltip::paintEvent(QPaintEvent*) {
    paint_small_surface(this, bubble_->geometry(), th().palette.tooltip_bg, {});
}

void Tooltip::showEvent(QShowEvent*) {
    // Only the first show plays the entry; hiding and showing the same tooltip again does not
    // replay it.
    if (shown_) return;
    shown_ = true;
    entry_.start();
}

QWidget* tooltip_text(const QString& text) { return new ToneLabel(text, &theme::Palette::tooltip_fg, 12); }

namespace {

// The one bubble on screen, raised in the window of the control it belongs to.
QPointer<Raised>& shown_tip() {
    // A QPointer, since the raised widget can be deleted along with its window; it then reads as
    // null here.
    static QPointer<Raised> tip;
    return tip;
}

// What builds a control's bubble content, kept as the control's child of this name.
constexpr const char* maker_name = "vorn-tooltip-content";
class ContentMaker : public QObject {
  public:
    // As a child of the control, the maker is deleted with it.
    ContentMaker(std::function<QWidget*()> make, QObject* control) : QObject(control), make(std::move(make)) {
        setObjectName(maker_name);
    }
    const std::function<QWidget*()> make;
};
// Without Q_OBJECT it is found by its name, not by its type.
ContentMaker* maker_of(QObject* control) {
    // The cast relies on `maker_name` being given to nothing but a `ContentMaker`. Searching
    // direct children only keeps a container from picking up the maker of a control inside it.
    return static_cast<ContentMaker*>(control->findChild<QObject*>(maker_name, Qt::FindDirectChildrenOnly));
}

// Shows the bubble for the controls that were given a tooltip, and takes it away again.
class TooltipWatch : public QObject {
  public:
    static TooltipWatch* get() {
        static TooltipWatch* watch = new TooltipWatch(qApp);
        return watch;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter is installed only by `attach_tooltip`, on a QWidget, so the cast holds.
        auto* control = static_cast<QWidget*>(watched);
        switch (event->type()) {
            // Answering true stops the event here, also for an empty text, so the control's own
            // handling never opens the platform's tip.
            case QEvent::ToolTip:
                // The kit's bubble stands in for the platform's tip.
                if (control->toolTip().isEmpty()) return true;
                if (ContentMaker* maker = maker_of(control))
                    show_tooltip(control, control->rect(), maker->make());
                else
                    show_tooltip(control, control->rect(), control->toolTip());
                return true;
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::Hide:
            case QEvent::Wheel:
                // The bubble remembers its control, so events of another control leave it alone.
                // Answering false lets the control still handle the event.
                if (shown_tip() && shown_tip()->property("vorn-tooltip-of").value<QObject*>() == control)
                    hide_tooltip();
                return false;
            default:
                return false;
        }
    }

  private:
    using QObject::QObject;
};

}  // namespace

void attach_tooltip(QWidget* control, const QString& text) {
    // Drops an earlier content maker so that plain text takes over; deleting null does nothing.
    // The overload below depends on this running before it adds its own maker, which leaves one at
    // most.
    delete maker_of(control);
    control->setToolTip(text);
    // Qt keeps a filter object only once per target, so attaching again does not make the events
    // arrive twice.
    control->installEventFilter(TooltipWatch::get());
}

void attach_tooltip(QWidget* control, const QString& text, std::function<QWidget*()> make) {
    attach_tooltip(control, text);
    new ContentMaker(std::move(make), control);
}

void show_tooltip(QWidget* control, const QRect& area, const QString& text) {
    if (text.isEmpty()) {
        hide_tooltip();
        return;
    }
    show_tooltip(control, area, tooltip_text(text));
}

void show_tooltip(QWidget* control, const QRect& area, QWidget* content) {
    // Removes the previous bubble first, even when the new one is then not shown.
    hide_tooltip();
    if (!control->isVisible()) {
        // The content was handed over and has no parent yet, so it has to be deleted on this path.
        delete content;
        return;
    }
    auto* tip = new Tooltip(content);
    vorn_qt::ids::set_id(tip, "tooltip");
    auto* raised = new Raised("tooltip-raised", tip, control);
    raised->set_priority(2);
    // The raised widget covers the shadow room too; letting the pointer through keeps it from
    // blocking what lies beneath.
    raised->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stored as `QObject*` because the filter reads it back as exactly that type.
    raised->setProperty("vorn-tooltip-of", QVariant::fromValue<QObject*>(control));
    // Under the area, the bubble's left edge at the area's (the bubble stands inside its shadow room).
    const QPoint at = area.bottomLeft() + QPoint(-shadow_room.left(), 1);
    raised->move_to(control, at);
    if (QWidget* host = raised->parentWidget()) {
        // Kept inside the window: moved left at its right edge, and above the area at its bottom edge.
        const QSize size = raised->sizeHint();
        // In a 400 px host, a tip 120 px wide wanted at x = 348 moves to 280. The outer `max` wins
        // when the tip is wider than the host, which keeps its left edge in view.
        int x = std::max(0, std::min(raised->x(), host->width() - size.width()));
        int y = raised->y();
        if (y + size.height() > host->height()) {
            const int area_top = control->mapTo(host, area.topLeft()).y();
            // The lower shadow room is not part of the visible gap. With the area's top at 276 and
            // a height of 60, y = 276 - 4 - 40 = 232, and the bubble ends at 272, 4 px above the
            // area.
            y = std::max(0, area_top - 4 - (size.height() - shadow_room.bottom()));
        }
        raised->move(x, y);
    }
    raised->show();
    shown_tip() = raised;
}

void hide_tooltip() {
    if (Raised* raised = shown_tip()) {
        raised->hide();
        // Hidden at once but deleted later, since this can run inside an event handler. Clearing
        // `shown_tip` lets a new bubble take over before that deletion happens.
        raised->deleteLater();
    }
    shown_tip() = nullptr;
}

DragGhost::DragGhost(std::optional<QString> label, std::optional<IconName> icon, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // Shadow room plus 8 px and 4 px of padding. With neither icon nor label the margins alone
    // give 40×32, of which 16×8 is the visible surface.
    row->setContentsMargins(shadow_room.left() + 8, shadow_room.top() + 4, shadow_room.right() + 8,
                            shadow_room.bottom() + 4);
    row->setSpacing(6);
    if (icon) {
        auto* i = new Icon(*icon);
        i->set_size(IconSize::Medium);
        i->set_color(th().palette.fg_muted);
        row->addWidget(i, 0, Qt::AlignVCenter);
    }
    if (label) row->addWidget(new ToneLabel(*label, &theme::Palette::fg, 12), 0, Qt::AlignVCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DragGhost::paintEvent(QPaintEvent*) {
    // Takes off the same room the layout added, which leaves the padding inside the surface.
    paint_small_surface(this, rect().marginsRemoved(shadow_room), th().palette.overlay, th().palette.border);
}

}  // namespace vorn_widgets::primitives
