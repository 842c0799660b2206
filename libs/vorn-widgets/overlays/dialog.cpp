#include "vorn-widgets/overlays/dialog.hpp"

#include <QPointer>

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <QLayout>

#include <algorithm>
#include <array>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/layout/wrap.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/backdrop.hpp"
#include "vorn-widgets/primitives/focus.hpp"
#include "vorn-widgets/primitives/layer.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::overlays {

namespace {

constexpr int rem = 16;
// The window's title bar: the panel keeps this much room above and below it, the full-window layout starts
// below it.
constexpr int title_bar = 38;  // 2.375 rem

constexpr std::array<theme::ShadowLayer, 2> light_shadows = {{{2, 4, 0.04f}, {16, 40, 0.14f}}};
constexpr std::array<theme::ShadowLayer, 2> dark_shadows = {{{4, 8, 0.30f}, {20, 48, 0.55f}}};

// The scrolling body: as tall as its content asks, so the panel grows when the content does (a row shown
// later), and scrolling only once the panel has reached its limit.
class Body : public QScrollArea {
  public:
    QSize sizeHint() const override {
        const QWidget* content = widget();
        if (!content) return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return content->sizeHint() + QSize(frame, frame);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            // Each box between here and the scrim measures again, up to the layer that centres the panel.
            for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
                if (w->layout()) w->layout()->invalidate();
                w->updateGeometry();
            }
        }
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

// The keyboard frame: Escape closes the dialog and goes no further; the Enter action is caught on its way
// down and runs only for the first field.
class Dialog::Frame : public QWidget {
  public:
    explicit Frame(Dialog* dialog) : dialog_(dialog) {}

    // The full-window layout is as wide as its host and as tall as the host below the title bar, at every
    // fit of its raised widget (so it follows the window's resizes).
    QSize sizeHint() const override {
        // The frame outlives its dialog until the deferred delete of the raised widget runs.
        if (!dialog_) return QWidget::sizeHint();
        const QWidget* host = dialog_->raised_ ? dialog_->raised_->parentWidget() : nullptr;
        if (!dialog_->full_window_ || !host) return QWidget::sizeHint();
        return {host->width(), std::max(0, host->height() - title_bar)};
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Escape || !dialog_) return QWidget::keyPressEvent(event);
        event->accept();
        dialog_->close_dialog();
    }

  private:
    QPointer<Dialog> dialog_;
};

Dialog::Dialog(std::string_view id, QString title, Close on_close, QWidget* from)
    : id_(id),
      on_close_(std::move(on_close)),
      from_(from),
      frame_(new Frame(this)),
      scope_(new primitives::focus::FocusScope(frame_)),
      takeover_(new primitives::focus::Takeover(scope_)),
      rise_(new QWidget(scope_)),
      entry_(this, std::chrono::milliseconds(200), vorn_qt::motion::ease_out_cubic, [this](float p) {
          if (full_window_) {
              if (raised_) raised_->move(full_window_origin(p));
          } else {
              rise_->setContentsMargins(0, static_cast<int>(std::lround((1 - p) * 4)), 0, 0);
          }
          motion::set_opacity(rise_, p);
      }) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::Dialog);
    setAccessibleName(title);
    scope_->set_trap(true);
    scope_->installEventFilter(this);

    auto* frame_box = new QVBoxLayout(frame_);
    frame_box->setContentsMargins(0, 0, 0, 0);
    frame_box->addWidget(scope_);
    auto* scope_box = new QVBoxLayout(scope_);
    scope_box->setContentsMargins(0, 0, 0, 0);
    scope_box->addWidget(rise_);
    auto* rise_box = new QVBoxLayout(rise_);
    rise_box->setContentsMargins(0, 0, 0, 0);
    rise_box->addWidget(this);

    setFixedWidth(static_cast<int>(27.5 * rem));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(20);
    // The header stands in a bar of its own, which the full-window layout pads, borders and gives the close
    // button.
    header_bar_ = new QWidget();
    auto* bar = new QHBoxLayout(header_bar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(16);
    header_ = new QVBoxLayout();
    header_->setSpacing(4);
    title_ = new primitives::ToneLabel(title, &theme::Palette::fg, 16, QFont::DemiBold);
    header_->addWidget(title_);
    bar->addLayout(header_, 1);
    column_->addWidget(header_bar_);
}

Dialog::~Dialog() {
    // The raised widget holds the panel; deleting the dialog takes it (and the scrim) with it. A dialog
    // never opened holds its own frame.
    if (raised_)
        raised_->deleteLater();
    else if (!placed_)
        frame_->deleteLater();
}

void Dialog::set_description(QString description) {
    setAccessibleDescription(description);
    if (!description_) {
        description_ = new primitives::ToneLabel(description, &theme::Palette::fg_muted, 12);
        header_->addWidget(description_);
    }
    description_->setText(description);
}

void Dialog::add_child(QWidget* child) {
    ensure_body();
    body_column_->addWidget(child);
}

void Dialog::ensure_body() {
    if (!body_) {
        body_ = new Body();
        vorn_qt::ids::set_id(body_, "body");
        body_->setFrameShape(QFrame::NoFrame);
        body_->setWidgetResizable(true);
        body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        body_->setMinimumHeight(0);
        body_->setFocusPolicy(Qt::NoFocus);
        body_->viewport()->setAutoFillBackground(false);
        auto* column = new QWidget();
        column->setAutoFillBackground(false);
        body_column_ = new QVBoxLayout(column);
        body_column_->setContentsMargins(0, 0, 0, 0);
        body_column_->setSpacing(20);
        body_->setWidget(column);
        column->setAutoFillBackground(false);  // setWidget turned it on
        column_->insertWidget(1, body_, 1);
    }
}

void Dialog::add_footer(std::function<QWidget*(Close close)> item) {
    if (!footer_) {
        footer_band_ = new QWidget();
        // The buttons at their full width packed to the end; those that do not fit one line go on to the
        // next, so a button never cuts its label (only one wider than the whole row is narrowed to it).
        footer_ =
            new layout::WrapLayout(footer_band_, {.align = Qt::AlignRight, .minimum_height_of_lines = true});
        // A full-window dialog given its first footer item after opening pads the band itself.
        footer_->setContentsMargins(placed_ && full_window_ ? QMargins(24, 16, 24, 16) : QMargins());
        column_->addWidget(footer_band_);
    }
    footer_->addWidget(item([this] { close_dialog(); }));
}

void Dialog::set_focus_first(QWidget* target) { focus_first_ = target; }

void Dialog::set_on_enter(std::function<std::function<void()>(Close close)> maker) {
    auto* field = dynamic_cast<forms::text::TextInput*>(focus_first_.data());
    if (!field) vorn::contract_stop("a dialog that takes Enter names its field with focus_first");
    on_enter_ = maker([this] { close_dialog(); });
    connect(field, &forms::text::TextInput::input_event, this, [this](forms::text::TextInputEvent e) {
        if (e == forms::text::TextInputEvent::Submitted && !closed_) on_enter_();
    });
    // Only the first field's own Enter (its Submitted) reaches the handler: elsewhere the key stops here.
    vorn_qt::actions::on_action(
        frame_, "vorn_input::Enter", [this] { return QApplication::focusWidget() != focus_first_; },
        vorn_qt::actions::Phase::Capture);
}

void Dialog::open() {
    if (!placed_) {
        placed_ = true;
        if (full_window_)
            place_full_window();
        else
            place_centred();
    }
    entry_.start();
    takeover_->begin();
    if (focus_first_ && QApplication::focusWidget() == scope_) focus_first_->setFocus(Qt::OtherFocusReason);
}

void Dialog::place_centred() {
    backdrop_ = new primitives::Backdrop("scrim", from_);
    backdrop_->add(frame_);
    backdrop_->set_on_dismiss([this] {
        if (close_on_scrim_) close_dialog();
    });
    raised_ = backdrop_->raised();
    backdrop_->set_under_panels([this, self = QPointer<Dialog>(this)](QPainter& p) {
        if (!self) return;  // deleted, its scrim not yet
        const auto& layers = th().is_dark() ? dark_shadows : light_shadows;
        const auto shadows = theme::shadow_layers(layers, th());
        const QRectF box(mapTo(backdrop_, QPoint(0, 0)), size());
        primitives::paint_shadows(p, box, 12 * th().radius_scale, shadows);
    });
    // A tall body scrolls inside the panel, which keeps a title bar's height clear above and below, at the
    // window's height of the moment.
    if (QWidget* host = raised_->parentWidget()) {
        host->installEventFilter(this);
        fit_max_height(host);
    }
    backdrop_->show_raised();
}

void Dialog::place_full_window() {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    header_bar_->layout()->setContentsMargins(24, 16, 24, 16);
    // The header and the close button stand centred on the bar's cross axis, at its two ends.
    auto* bar = static_cast<QHBoxLayout*>(header_bar_->layout());
    bar->setAlignment(header_, Qt::AlignVCenter);
    auto* close = new buttons::IconButton("close", primitives::IconName::X);
    close->set_label(i18n::tr("dialog.close"));
    QObject::connect(close, &buttons::IconButton::clicked, this, [this] { close_dialog(); });
    bar->addWidget(close, 0, Qt::AlignVCenter);
    // The body always fills the room between header and footer, its children one under another.
    ensure_body();
    body_column_->setContentsMargins(24, 24, 24, 24);
    body_column_->setSpacing(0);
    body_column_->setAlignment(Qt::AlignTop);
    if (footer_band_) footer_->setContentsMargins(24, 16, 24, 16);

    auto* raised = new primitives::Raised("raised", frame_, from_);
    raised->set_priority(1);
    // The raised widget goes by a deferred delete, so it may fit itself once more after the dialog has gone.
    raised->set_placement([self = QPointer<Dialog>(this)](QSize, QSize) {
        return self ? self->full_window_origin(self->entry_.value()) : QPoint(0, title_bar);
    });
    raised->show();
    raised_ = raised;
}

void Dialog::fit_max_height(const QWidget* host) {
    setMaximumHeight(std::max(0, host->height() - 2 * title_bar));
    // A larger bound changes no size hint, so the layouts up to the scrim's are told themselves, or a
    // panel once squeezed would stay small when the window grows again.
    for (QWidget* w = parentWidget(); w && w != raised_; w = w->parentWidget())
        if (w->layout()) w->layout()->invalidate();
}

QPoint Dialog::full_window_origin(float p) const {
    return {0, title_bar + static_cast<int>(std::lround((1 - p) * 16))};
}

void Dialog::close_dialog() {
    if (closed_) return;
    closed_ = true;
    vorn_platform::logging::info("vorn_widgets::overlays::dialog", "dialog {}: closed", id_);
    takeover_->hand_back();
    if (on_close_) on_close_();
}

void Dialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (full_window_) {
        const auto& palette = th().palette;
        p.fillRect(rect(), palette.bg.qcolor());
        p.fillRect(QRect(0, header_bar_->geometry().bottom(), width(), 1), palette.border.qcolor());
        if (footer_band_) p.fillRect(QRect(0, footer_band_->y(), width(), 1), palette.border.qcolor());
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 12 * th().radius_scale;
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(outer, th().palette.border.qcolor());
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.fillPath(inner, th().palette.overlay.qcolor());
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && raised_ && watched == raised_->parentWidget())
        fit_max_height(raised_->parentWidget());
    // Focus that comes back to the dialog itself goes on to the first field.
    if (watched == scope_ && event->type() == QEvent::FocusIn && focus_first_ && !closed_)
        focus_first_->setFocus(Qt::OtherFocusReason);
    return false;
}

}  // namespace vorn_widgets::overlays
