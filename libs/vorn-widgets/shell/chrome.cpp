/*
 * Draws a client-side title bar with its minimise, maximise and close buttons, and turns pointer
 * input into calls on a shared WindowOps. A left press on the bar arms it and the first motion
 * inside it starts a move, while a button keeps its press and acts on release through run_control.
 * TitleBar keeps its close handler in a shared slot that the Close button and the window's event
 * filter both read when a close happens, so the handler can be replaced later. The look is
 * resolved once, at construction, because the layout is built from it.
 */
#include "vorn-widgets/shell/chrome.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <array>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/fitted.hpp"

namespace vorn_widgets::shell::chrome {

namespace {
constexpr auto target = "vorn_widgets::shell::chrome";
constexpr int bar_height = 38, gap = 8;

// One window control in its look; a press is taken here so it never arms the title bar's move.
class ControlButton : public QWidget {
  public:
    // The group must already have its style, since the size and the id are taken from it here. It
    // is also the Qt parent, so it outlives the button and group_ stays valid.
    ControlButton(WindowControl action, WindowControls* group)
        : QWidget(group), action_(action), group_(group) {
        const bool caption = group->style() == ControlsStyle::Caption;
        vorn_qt::ids::set_id(this,
                             caption ? std::string("caption-") + control_name(action) : control_name(action));
        setAccessibleName(control_name(action));
        setAttribute(Qt::WA_Hover);
        const int side = group->style() == ControlsStyle::Traffic  ? 12
                         : caption                                 ? 0
                         : th().density == theme::Density::Compact ? 20
                                                                   : 24;
        // A caption button is 46 by 37, one less than the 38 of the bar, which leaves the row
        // where TitleBar::paintEvent draws its bottom line.
        if (caption)
            setFixedSize(46, bar_height - 1);
        else
            setFixedSize(side, side);
    }

  protected:
    // Qt's default double-click handler calls this one too, so a double click on a button does not
    // reach the bar and toggle maximised.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // Qt keeps sending the mouse to the pressed widget until release, so the position is checked:
    // dragging off the button before letting go cancels the action.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            run_control(action_, group_->ops(), group_->on_close());
    }
    void paintEvent(QPaintEvent*) override {
        const auto& pal = th().palette;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hovered = underMouse();
        switch (group_->style()) {
            case ControlsStyle::Traffic: {
                const theme::Hsla light = !group_->ops().is_active()           ? pal.border_strong
                                          : action_ == WindowControl::Close    ? pal.danger
                                          : action_ == WindowControl::Minimize ? pal.warning
                                                                               : pal.success;
                p.setPen(QPen(pal.shadow.alpha(0.12f).qcolor(), 1));
                p.setBrush(light.qcolor());
                // Half a pixel inward on each side keeps the 1 px outline, which is centred on the
                // path, inside the 12 px widget.
                p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
                // The glyphs show only while the pointer is over the group.
                if (group_->underMouse()) {
                    p.setFont(buttons::ui_font(11, QFont::Bold));
                    p.setPen(pal.shadow.alpha(0.6f).qcolor());
                    const char* glyph = action_ == WindowControl::Close      ? "\u00d7"
                                        : action_ == WindowControl::Minimize ? "\u2212"
                                                                             : "+";
                    p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(glyph));
                }
                return;
            }
            case ControlsStyle::Caption: {
                const bool close = action_ == WindowControl::Close;
                if (hovered) p.fillRect(rect(), (close ? pal.danger : pal.hover).qcolor());
                // The maximise button asks for the window state at each paint: Copy while
                // maximised, Square otherwise.
                const auto name = action_ == WindowControl::Minimize ? primitives::IconName::Minus
                                  : action_ == WindowControl::Close  ? primitives::IconName::X
                                  : group_->ops().is_maximized()     ? primitives::IconName::Copy
                                                                     : primitives::IconName::Square;
                const auto color = !hovered ? pal.fg_muted : close ? pal.on_accent : pal.fg;
                draw_icon(p, name, primitives::IconSize::Medium, color);
                return;
            }
            default: {
                p.setPen(Qt::NoPen);
                p.setBrush((hovered ? pal.active : pal.hover).qcolor());
                p.drawEllipse(QRectF(rect()));
                const auto name = action_ == WindowControl::Minimize   ? primitives::IconName::Minus
                                  : action_ == WindowControl::Maximize ? primitives::IconName::Square
                                                                       : primitives::IconName::X;
                draw_icon(p, name, primitives::IconSize::Small, pal.fg);
            }
        }
    }

  private:
    void draw_icon(QPainter& p, primitives::IconName name, primitives::IconSize size, theme::Hsla color) {
        // The pixmap is made for the device pixel ratio but placed in logical pixels. A side of 16
        // in a 46 by 37 button would land at (46 - 16) / 2 = 15 and (37 - 16) / 2 = 10.5; dividing
        // by 2.0 keeps the half.
        const int side = int(primitives::icon_px(size) * th().text_scale);
        const QPixmap pm =
            primitives::icon_pixmap(primitives::icon_path(name), side, devicePixelRatioF(), color.qcolor());
        p.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), pm);
    }

    WindowControl action_;
    WindowControls* group_;
};

QHBoxLayout* row(QWidget* w, int left = 0, int right = 0) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(left, 0, right, 0);
    l->setSpacing(gap);
    l->setAlignment(Qt::AlignVCenter);
    return l;
}
}  // namespace

const char* control_name(WindowControl c) {
    switch (c) {
        case WindowControl::Minimize:
            return "Minimize";
        case WindowControl::Maximize:
            return "Maximize";
        case WindowControl::Close:
            return "Close";
    }
    return "";
}

// Never returns Automatic, and a concrete style comes back unchanged. That lets TitleBar pass its
// resolved style to WindowControls, which resolves it again.
ControlsStyle resolve(ControlsStyle style) {
    if (style != ControlsStyle::Automatic) return style;
    switch (th().platform) {
        case theme::Platform::Mac:
            return ControlsStyle::Traffic;
        case theme::Platform::Windows:
            return ControlsStyle::Caption;
        case theme::Platform::Linux:
            return ControlsStyle::Plain;
    }
    return ControlsStyle::Plain;
}

void run_control(WindowControl c, WindowOps& ops, const OnClose& on_close) {
    vorn_platform::logging::info(target, "window controls: {}", control_name(c));
    switch (c) {
        case WindowControl::Minimize:
            ops.minimize();
            return;
        case WindowControl::Maximize:
            ops.toggle_maximized();
            return;
        case WindowControl::Close:
            // A handler replaces the close and is not followed by ops.close(), so the handler
            // decides whether the window goes.
            if (on_close)
                on_close();
            else
                ops.close();
            return;
    }
}

// ops is moved from in the initialiser list, so the body must use ops_. The buttons read style()
// while they are built, which works because style_ is set before the loop.
WindowControls::WindowControls(std::string_view id, std::shared_ptr<WindowOps> ops, ControlsStyle style,
                               QWidget* parent)
    : QWidget(parent), ops_(std::move(ops)), style_(resolve(style)) {
    vorn_qt::ids::set_id(this, id);
    setAttribute(Qt::WA_Hover);
    auto* l = row(this);
    l->setSpacing(style_ == ControlsStyle::Caption ? 0 : gap);
    using enum WindowControl;
    const auto order = style_ == ControlsStyle::Traffic ? std::array{Close, Minimize, Maximize}
                                                        : std::array{Minimize, Maximize, Close};
    for (WindowControl c : order) {
        // Plain controls show only what the window system offers; close is always there.
        if (style_ == ControlsStyle::Plain &&
            ((c == Minimize && !ops_->offers_minimize()) || (c == Maximize && !ops_->offers_maximize())))
            continue;
        l->addWidget(new ControlButton(c, this));
    }
}

TitleBar::TitleBar(std::string_view id, std::shared_ptr<WindowOps> ops, ControlsStyle controls,
                   QWidget* parent)
    : QWidget(parent), ops_(std::move(ops)), requested_(controls), style_(resolve(controls)) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const bool caption = style_ == ControlsStyle::Caption;
    row_ = row(this, caption ? 12 : 0, 0);
    controls_ = new WindowControls("window-controls", ops_, style_);
    // The controls get a closure that looks up the handler at click time, so set_on_close need not
    // touch them again. It holds the slot weakly, and locking keeps the function alive during the
    // call. With an empty or expired slot it asks for the close itself, since run_control sees a
    // non-empty closure and leaves the close to it.
    controls_->set_on_close([route = std::weak_ptr(on_close_), ops = ops_] {
        if (auto f = route.lock(); f && *f)
            (*f)();
        else
            ops->close();
    });

    auto* leading = new QWidget;
    auto* lead_row = row(leading, caption ? 0 : 12);
    if (style_ == ControlsStyle::Traffic) lead_row->addWidget(controls_);
    leading_slot_ = new QWidget;
    row(leading_slot_)->setAlignment(Qt::AlignVCenter);
    // A hidden slot takes neither width nor spacing in the row; add_leading shows it once it has
    // content.
    leading_slot_->hide();
    lead_row->addWidget(leading_slot_);
    lead_row->addStretch(1);

    auto* trailing = new QWidget;
    auto* trail_row = row(trailing, 0, caption ? 0 : 8);
    trail_row->addStretch(1);
    trailing_slot_ = new QWidget;
    row(trailing_slot_);
    trailing_slot_->hide();
    trail_row->addWidget(trailing_slot_);
    if (style_ != ControlsStyle::Traffic) trail_row->addWidget(controls_);

    spacer_ = new QWidget;
    spacer_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // For Caption the middle takes the spare width and the regions keep to their contents.
    // Otherwise the two regions share it equally: in a 600 px bar, a 100 px title and two gaps of
    // 8 leave 484, so 242 per side and a title centred on 300.
    row_->addWidget(leading, caption ? 0 : 1);
    row_->addWidget(spacer_, caption ? 1 : 0);
    row_->addWidget(trailing, caption ? 0 : 1);
    if (!caption) {
        // Both regions grow alike from nothing, so a title between them sits in the middle of the bar.
        leading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        trailing->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
}

// No value removes the title, or does nothing if there is none. A first value swaps a new label in
// for the spacer and later ones reuse that label. The spacer is hidden, not deleted, so it can
// take the place back.
void TitleBar::set_title(std::optional<QString> title) {
    const bool caption = style_ == ControlsStyle::Caption;
    if (!title) {
        if (title_) {
            delete row_->replaceWidget(title_, spacer_);  // the layout item it gives back is ours
            delete title_;
            title_ = nullptr;
            spacer_->show();
        }
        return;
    }
    if (!title_) {
        title_ = new typography::fit::Ellipsis(*title);
        vorn_qt::ids::set_id(title_, "title");
        title_->setSizePolicy(caption ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The title follows a theme switch and a change of the text scale.
        connect(&th(), &theme::Theme::changed, title_, [t = title_] {
            t->set_font(buttons::ui_font(12, QFont::Medium));
            t->set_color(th().palette.fg_muted.qcolor());
        });
        delete row_->replaceWidget(spacer_, title_);  // the layout item it gives back is ours
        spacer_->hide();
    }
    title_->set_text(*title);
    title_->set_font(buttons::ui_font(12, QFont::Medium));
    title_->set_color(th().palette.fg_muted.qcolor());
}

// Writes into the shared slot instead of replacing the pointer, because the closure in the
// controls watches that same slot. An empty handler leaves an installed route in place, but
// eventFilter then lets the close through.
void TitleBar::set_on_close(OnClose on_close) {
    *on_close_ = std::move(on_close);
    install_route();
}

void TitleBar::add_leading(QWidget* w) {
    leading_slot_->layout()->addWidget(w);
    leading_slot_->show();
}

void TitleBar::add_trailing(QWidget* w) {
    trailing_slot_->layout()->addWidget(w);
    trailing_slot_->show();
}

QSize TitleBar::sizeHint() const { return {QWidget::sizeHint().width(), bar_height}; }

void TitleBar::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.fillRect(rect(), pal.bg.qcolor());
    p.fillRect(QRect(0, height() - 1, width(), 1), pal.border.qcolor());
}

void TitleBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) armed_ = true;
}

void TitleBar::mouseMoveEvent(QMouseEvent* e) {
    if (!armed_ || !rect().contains(e->position().toPoint())) return;
    // Cleared before the call, so one press asks for one move however many motions follow.
    armed_ = false;
    ops_->start_move();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) armed_ = false;
}

// The base handler is not called: it would run mousePressEvent and arm the bar, and motion after
// the double click would then start a move.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) ops_->toggle_maximized();
}

void TitleBar::showEvent(QShowEvent*) { install_route(); }

// The route is registered once per bar, only for automatic controls and only once a handler was given; the
// handler read at close time is always the latest.
void TitleBar::install_route() {
    // requested_ is tested rather than style_, which no longer tells whether the look was named or
    // automatic. With a look named by the caller, the handler serves the Close button alone and a
    // system close goes its normal way.
    if (route_installed_ || requested_ != ControlsStyle::Automatic || !*on_close_ || !window()) return;
    routed_window_ = window();
    routed_window_->installEventFilter(this);
    route_installed_ = true;
}

// Ignoring the event makes QWidget::close() return false, and returning true keeps it from the
// window, whose closeEvent could accept it again. When the handler is empty the event passes on to
// the window.
bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == routed_window_ && event->type() == QEvent::Close && *on_close_) {
        vorn_platform::logging::info(target, "title bar: system close routed to on_close");
        event->ignore();
        (*on_close_)();
        return true;
    }
    return false;
}

}  // namespace vorn_widgets::shell::chrome
