/*
 * Shows the options of a control in a floating list and reports what the user presses. OpenList
 * holds one Popup and its OptionsList across repeated show calls; the popup wraps the list in a
 * ShadowFrame, picks a side of the trigger and fades in. A left press on an enabled row goes from
 * OptionRow::picked to OptionsList::picked, which adds the index, and on to the handler given to
 * show. The rows and the scroll area take no focus, so the highlight comes from outside through
 * show, and option_step works out where a key moves it. Sizes, painting and placement share the
 * constants below and shadow_room, so these must change together.
 */
#include "vorn-widgets/forms/options.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/data_display/avatar.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"

namespace vorn_widgets::forms {

namespace {

constexpr qreal row_gap = 8, row_pad_x = 8, row_pad_y = 4;
// max_height limits the whole panel, insets included; min_width counts only while no anchor width
// is set.
constexpr int panel_pad = 4, max_height = 280, min_width = 256;
QFont list_font() { return buttons::ui_font(12, QFont::Normal); }
qreal option_icon_side() { return primitives::icon_px(primitives::IconSize::Medium) * th().text_scale; }
qreal check_side() { return 14 * th().text_scale; }
constexpr int option_avatar_side = 20;

// The popup surface's two shadows per appearance: (offset y, blur, alpha).
std::vector<theme::BoxShadow> panel_shadows() {
    static constexpr theme::ShadowLayer light[] = {{1, 2, 0.04f}, {6, 16, 0.08f}};
    static constexpr theme::ShadowLayer dark[] = {{2, 4, 0.30f}, {8, 24, 0.45f}};
    return theme::shadow_layers(th().is_dark() ? std::span(dark) : std::span(light), th());
}

// Holds the panel with room around it for its shadows, and paints them.
class ShadowFrame : public QWidget {
  public:
    // Adding the panel to the layout makes it a child of the frame, which then owns it.
    explicit ShadowFrame(QWidget* panel) {
        auto* box = new QVBoxLayout(this);
        // Popup::place and panel_geometry subtract the same room, so a different margin here would
        // shift the panel away from its trigger.
        box->setContentsMargins(Popup::shadow_room, Popup::shadow_room, Popup::shadow_room,
                                Popup::shadow_room);
        box->addWidget(panel);
        panel_ = panel;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto shadows = panel_shadows();
        // The radius repeats the one in paint_popup_panel; if they differ, the shadow no longer
        // follows the corners.
        primitives::paint_shadows(p, QRectF(panel_->geometry()), 8 * th().radius_scale, shadows);
    }

  private:
    QWidget* panel_;
};

}  // namespace

void paint_popup_panel(QPainter& p, const QRectF& r) {
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.background = th().palette.overlay;
    look.border = th().palette.border;
    look.radius = 8 * th().radius_scale;
    buttons::paint_box(p, r, look);
}

// Gives the option that a key moves to, skipping disabled ones and wrapping at both ends; none
// means that the key is not one of the four handled here. With nothing enabled, "up" and "down"
// give back the current index.
std::optional<std::size_t> option_step(std::string_view key, std::span<const SelectOption> options,
                                       std::size_t current) {
    const std::size_t n = options.size();
    auto step = [&](std::size_t start, bool forwards) {
        std::size_t at = start;
        // n steps end on the start itself, so a single enabled option is found again from its own
        // place.
        for (std::size_t i = 0; i < n; ++i) {
            // Adding n before subtracting keeps the unsigned index from dropping below zero: from
            // 0 of 5, (0 + 4) is 4.
            at = forwards ? (at + 1) % n : (at + n - 1) % n;
            if (!options[at].disabled) return at;
        }
        return start;
    };
    if (key == "up") return step(current, false);
    if (key == "down") return step(current, true);
    // Starting on the last option, the first step forwards wraps to 0; if 0 is disabled, the
    // search goes on to 1. "end" mirrors this from 0 backwards.
    if (key == "home") return step(n - 1, true);
    if (key == "end") return step(0, false);
    return std::nullopt;
}

// Guesses the panel's height before it is laid out, for choosing the side it opens on. Five
// options at 1.75 rem with a rem of 16 give 28 × 6 = 168; the cap is 17.5 × 16 = 280.
qreal popup_estimate(std::size_t count, qreal rem) {
    constexpr qreal rows[] = {1.5, 1.75, 2.0};
    // The density's numeric value is the index, so the order of the rows must follow that enum.
    const qreal row = rows[static_cast<int>(th().density)] * rem;
    return std::min(17.5 * rem, row * static_cast<qreal>(count + 1));
}

// Opens upwards only when the list does not fit below and there is more room above. A trigger at y
// 500, 30 high, in a viewport of 700 leaves 170 below: an estimate of 280 goes up, one of 168
// stays down.
bool opens_upwards(const QRectF& anchor, qreal estimate, qreal viewport_height) {
    const qreal below = viewport_height - (anchor.y() + anchor.height());
    return estimate > below && anchor.y() > below;
}

OptionRow::OptionRow(std::size_t index, SelectOption option, Check check, QWidget* parent)
    : QWidget(parent), option_(std::move(option)), check_(check) {
    setObjectName(vorn_qt::ids::indexed("option", index));
    primitives::set_accessible_role(this, QAccessible::ListItem);
    setAccessibleName(option_.label);
    if (option_.disabled) setAccessibleDescription(i18n::tr("state.unavailable"));
    setFocusPolicy(Qt::NoFocus);
    // A fixed height leaves spare space to the stretch at the end of the column instead of
    // spreading the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (!option_.disabled) setCursor(Qt::PointingHandCursor);
    if (option_.avatar) {
        auto* a = new data_display::avatar::Avatar("avatar", *option_.avatar, this);
        a->set_size(data_display::avatar::AvatarSize::XSmall);
        // Presses on the avatar fall through to the row, which would otherwise miss the pick.
        a->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar_ = a;
    }
}

void OptionRow::set_highlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

// The disabled test comes first, so neither pointer nor keyboard lights such a row. Hover and
// highlight share a colour, and two rows can be lit at once.
theme::Hsla OptionRow::background() const {
    if (option_.disabled) return {};
    return highlighted_ || hovered_ ? th().palette.hover : theme::Hsla{};
}

// Adds up the same parts in the same order as paintEvent, and resizeEvent places the avatar from
// it, so a new part must go into both. At text scale 1, a check column and an indent of 1 give 8 +
// (14 + 8) + (16 + 8) = 54.
qreal OptionRow::label_left() const {
    qreal x = row_pad_x;
    if (check_ != Check::None) x += check_side() + row_gap;
    if (option_.indent > 0) x += 16.0 * static_cast<qreal>(option_.indent) + row_gap;
    if (option_.icon) x += option_icon_side() + row_gap;
    if (option_.avatar) x += option_avatar_side + row_gap;
    return x;
}

QSize OptionRow::sizeHint() const {
    QFontMetricsF m(list_font());
    qreal w = label_left() + m.horizontalAdvance(option_.label) + row_pad_x;
    if (option_.detail) w += row_gap + m.horizontalAdvance(*option_.detail);
    // The icon's height counts even without an icon, so rows with and without one are equally
    // high.
    const qreal content = std::max({m.height(), option_.avatar ? qreal(option_avatar_side) : 0.0, option_icon_side()});
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(content + 2 * row_pad_y))};
}

void OptionRow::resizeEvent(QResizeEvent*) {
    if (avatar_) {
        // The avatar is the last part before the label, so its left edge is found by stepping back
        // from there: with nothing else, 36 - 8 - 20 = 8.
        const qreal x = label_left() - row_gap - option_avatar_side;
        avatar_->setGeometry(static_cast<int>(x), (height() - option_avatar_side) / 2, option_avatar_side, option_avatar_side);
    }
}

void OptionRow::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(buttons::rounded(QRectF(rect()), 6 * th().radius_scale), background().qcolor());
    const QColor ink = (option_.disabled ? pal.fg_disabled : pal.fg).qcolor();
    const qreal mid = height() / 2.0;
    qreal x = row_pad_x;
    // Draws at the current x and leaves it alone; the caller advances it. The rounded position
    // keeps the pixmap off fractional coordinates.
    auto draw_icon = [&](primitives::IconName icon, const QColor& color) {
        const int px = static_cast<int>(std::lround(option_icon_side()));
        p.drawPixmap(QPointF(std::round(x), std::round(mid - px / 2.0)),
                     primitives::icon_pixmap(primitives::icon_path(icon), px, devicePixelRatioF(), color));
    };
    if (check_ != Check::None) {
        if (check_ == Check::Checked) draw_icon(primitives::IconName::Check, ink);
        // An unchecked row takes up the column too, so its label lines up with those of checked
        // rows.
        x += check_side() + row_gap;
    }
    if (option_.indent > 0) x += 16.0 * static_cast<qreal>(option_.indent) + row_gap;
    if (option_.icon) {
        draw_icon(*option_.icon, pal.fg_muted.qcolor());
        x += option_icon_side() + row_gap;
    }
    // The avatar is a child widget that paints itself; only its space is skipped here.
    if (option_.avatar) x += option_avatar_side + row_gap;
    const QFont font = list_font();
    QFontMetricsF m(font);
    p.setFont(font);
    // The detail stays whole; the label takes the rest and ends in an ellipsis.
    qreal right = width() - row_pad_x;
    if (option_.detail) {
        const qreal w = m.horizontalAdvance(*option_.detail);
        p.setPen(pal.fg_subtle.qcolor());
        p.drawText(QRectF(right - w, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, *option_.detail);
        right -= w + row_gap;
    }
    p.setPen(ink);
    // In a narrow row the detail can push right past x, and the width is then held at zero instead
    // of going negative.
    const QString shown = m.elidedText(option_.label, Qt::ElideRight, std::max(0.0, right - x));
    p.drawText(QRectF(x, 0, std::max(0.0, right - x) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// Picks on the press, not the release. A press on a disabled row goes on to the parents until the
// list's WA_NoMousePropagation stops it.
void OptionRow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || option_.disabled) return QWidget::mousePressEvent(e);
    e->accept();
    Q_EMIT picked();
}

void OptionRow::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void OptionRow::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

OptionsList::OptionsList(std::span<const SelectOption> options, std::optional<QStringList> selected,
                         QWidget* parent)
    : QWidget(parent) {
    vorn_qt::ids::set_id(this, "panel");
    primitives::set_accessible_role(this, QAccessible::List);
    setAttribute(Qt::WA_NoMousePropagation);
    auto* box = new QVBoxLayout(this);
    // sizeHint adds this inset back on both sides; the two must agree or the rows are cut short.
    const int inset = panel_pad + 1;
    box->setContentsMargins(inset, inset, inset, inset);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A press on a row must not give the scroll area focus: it stays on the control that opened the list.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // Lets the panel drawn by paintEvent show through the scroll area.
    scroll_->setStyleSheet(QStringLiteral("background: transparent"));
    box->addWidget(scroll_);
    set_options(options, std::move(selected));
    // Presses outside the list go to other widgets, so they can only be seen from a filter on the
    // application.
    qApp->installEventFilter(this);
}

// Rebuilds all the rows. No selection at all leaves out the check column, while an empty one keeps
// it with nothing checked. The highlight is not carried over: set_highlighted has to follow, as it
// does in OpenList::show.
void OptionsList::set_options(std::span<const SelectOption> options, std::optional<QStringList> selected) {
    // Taken before the old body goes, because the new one starts at the top.
    const int offset = scroll_->verticalScrollBar()->value();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rows_.clear();
    for (std::size_t i = 0; i < options.size(); ++i) {
        Check check = Check::None;
        if (selected) check = selected->contains(options[i].value) ? Check::Checked : Check::Unchecked;
        auto* row = new OptionRow(i, options[i], check, body);
        // The index is fixed when the row is made, which holds because new options always come
        // with new rows.
        connect(row, &OptionRow::picked, this, [this, i] { Q_EMIT picked(i); });
        column->addWidget(row);
        rows_.push_back(row);
    }
    column->addStretch(1);
    // The old rows may be in the middle of their own press: they go once it has returned.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    scroll_->setWidget(body);
    scroll_->verticalScrollBar()->setValue(offset);
    updateGeometry();
}

OptionsList::~OptionsList() { qApp->removeEventFilter(this); }

// No index, or one past the end, clears the highlight from all rows.
void OptionsList::set_highlighted(std::optional<std::size_t> index) {
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->set_highlighted(index == i);
}

void OptionsList::reveal(std::size_t index) {
    if (index < rows_.size()) scroll_->ensureWidgetVisible(rows_[index], 0, 0);
}

void OptionsList::set_anchor_width(int width) {
    anchor_width_ = width;
    updateGeometry();
}

// Without the exemption, a press on the trigger would be reported as outside as well as reaching
// the trigger.
void OptionsList::set_outside_exempt(QWidget* widget) { exempt_ = widget; }

// The anchor width is a minimum that long rows exceed: an anchor of 120 and a widest row of 200
// give 210. Three rows of 24 give a height of 82; twelve would need 298 and scroll within 280.
QSize OptionsList::sizeHint() const {
    const int inset = 2 * (panel_pad + 1);
    int natural = 0, rows = 0;
    for (auto* r : rows_) {
        natural = std::max(natural, r->sizeHint().width());
        rows += r->sizeHint().height();
    }
    int w = std::max(anchor_width_ > 0 ? anchor_width_ : min_width, natural + inset);
    // A list not yet placed in a window is its own window, and its own width must not limit it.
    if (window() && window() != this) w = std::min(w, std::max(0, window()->width() - 48));
    return {w, std::min(max_height, rows + inset)};
}

void OptionsList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_popup_panel(p, QRectF(rect()));
}

// Reports a press outside the list and its exempt widget, and returns false so that the press
// still reaches its target. Qt offers an ignored press to the parents in turn, each time through
// this filter, so one press can emit outside more than once.
bool OptionsList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const auto global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Global coordinates are compared because the watched widget may be anywhere in the
        // application.
        const bool inside = QRect(mapToGlobal(QPoint(0, 0)), size()).contains(global);
        const bool exempt = exempt_ && (w == exempt_ || exempt_->isAncestorOf(w));
        if (!inside && !exempt && w->window() == window()) Q_EMIT outside();
    }
    return false;
}

// The anchor and the side are worked out once, in the host's coordinates, so the panel does not
// jump to the other side when its rows change.
Popup::Popup(std::string_view id, QWidget* content, QWidget* trigger, qreal estimate)
    : Raised(id, new ShadowFrame(content), trigger),
      trigger_(trigger),
      fade_(this, fade_in, vorn_qt::motion::ease_out_cubic, [this](float eased) { place(eased); }) {
    set_priority(1);
    QWidget* host = parentWidget();
    anchor_ = QRect(host->mapFromGlobal(trigger->mapToGlobal(QPoint(0, 0))), trigger->size());
    upwards_ = opens_upwards(QRectF(anchor_), estimate, host->height());
    // Must come before the first place, which sets the opacity on this effect without checking for
    // it.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    fade_.start();
    // Sets the starting opacity and position before show, so the popup does not first appear
    // elsewhere.
    place(fade_.value());
    show();
}

// The visible panel without the shadow room, in the parent's coordinates.
QRect Popup::panel_geometry() const {
    return QRect(pos() + QPoint(shadow_room, shadow_room), size() - QSize(2 * shadow_room, 2 * shadow_room));
}

void Popup::place(float eased) {
    eased_ = eased;
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(eased);
    // The gap shrinks from 8 at the start of the fade to 4 at its end, so the panel slides towards
    // its trigger.
    const int gap = static_cast<int>(std::lround((2 - eased) * 4));
    const int panel_h = height() - 2 * shadow_room;
    // QRect::bottom is the last row inside the rectangle, hence the 1. Upwards, y depends on the
    // panel's height.
    const int y = upwards_ ? anchor_.top() - gap - panel_h : anchor_.bottom() + 1 + gap;
    // A list wider than the room right of its trigger (a button at the window's right edge) moves left
    // to stay inside the window.
    int left = anchor_.left();
    // In a host 800 wide, a panel of 256 whose trigger starts at 700 moves to 544. A panel wider
    // than the host starts at 0.
    if (const QWidget* host = parentWidget())
        left = std::max(0, std::min(left, host->width() - (width() - 2 * shadow_room)));
    move(left - shadow_room, y - shadow_room);
}

// Places the popup again after Raised has handled the event, since a new height moves the top edge
// of a list that opens upwards. The last eased value is reused to keep the fade where it is.
bool Popup::event(QEvent* event) {
    const bool handled = Raised::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) place(eased_);
    return handled;
}

OpenList::~OpenList() { delete popup_.data(); }

// Can be called again while the list is open. The trigger and both handlers then stay those of the
// call that opened it, and options and checked are read only when rows_changed is set.
void OpenList::show(QWidget* trigger, std::span<const SelectOption> options, const QStringList& checked,
                    std::size_t highlighted, bool rows_changed, std::function<void(std::size_t)> picked,
                    std::function<void()> outside) {
    if (popup_) {
        if (rows_changed) list_->set_options(options, checked);
    } else {
        list_ = new OptionsList(options, checked);
        list_->set_anchor_width(trigger->width());
        list_->set_outside_exempt(trigger);
        // With the trigger as context, the handler is no longer called once the trigger is
        // destroyed.
        QObject::connect(list_, &OptionsList::picked, trigger, std::move(picked));
        if (outside) QObject::connect(list_, &OptionsList::outside, trigger, std::move(outside));
        popup_ = new Popup("list", list_, trigger, popup_estimate(options.size()));
    }
    list_->set_highlighted(highlighted);
    // Scrolls only when the highlight has moved, so a repeated call does not undo the user's own
    // scrolling.
    if (scrolled_to_ != highlighted) {
        list_->reveal(highlighted);
        scrolled_to_ = highlighted;
    }
}

// Hides at once but deletes later, since the call may come from a row's own press. Clearing
// scrolled_to_ makes the next list reveal its highlight even at the same index.
void OpenList::drop() {
    if (popup_) {
        popup_->hide();
        popup_->deleteLater();
    }
    popup_ = nullptr;
    list_ = nullptr;
    scrolled_to_.reset();
}

}  // namespace vorn_widgets::forms
