/*
 * Implements the zoom control and the window zoom it drives. The zoom lives as a rem size in a
 * dynamic property of the top-level window, so widgets of one window read the same value through
 * rem_size(). A click goes to step(), which either hands it to the owner's callback or picks a
 * target from the ladder, stores the new rem size and calls refresh() to update the figure and the
 * buttons. A size set from elsewhere shows in the control only after refresh().
 */
#include "vorn-widgets/shell/status.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/rolling.hpp"

namespace vorn_widgets::shell::status {

namespace {
// Key of the dynamic property on the top-level window; reader and writer must share it, or the
// zoom would stay at the 16 px default.
constexpr auto rem_property = "vorn-rem-size";
int density_step() { return static_cast<int>(th().density); }

// The percent pill: a click resets the zoom.
class ResetPill : public QWidget {
  public:
    ResetPill(std::function<void()> on_click) : on_click_(std::move(on_click)) {
        vorn_qt::ids::set_id(this, "zoom-reset");
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        fit_density();
    }
    // Sizes grow linearly with the density's integer value: step 0 gives 42 by 20 pixels, step 1
    // gives 48 by 24. restyle() calls it again after a theme change.
    void fit_density() {
        setMinimumWidth(42 + 6 * density_step());
        setFixedHeight(20 + 4 * density_step());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!underMouse()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(th().palette.hover.qcolor());
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A release outside the pill does not count, so a press can be abandoned by dragging away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) on_click_();
    }

  private:
    std::function<void()> on_click_;
};
}  // namespace

std::optional<std::uint32_t> zoom_out_target(std::uint32_t percent) {
    if (percent <= ladder[0]) return std::nullopt;
    std::uint32_t below = ladder[0];
    // Relies on the ladder ascending: the last rung below percent wins, so 87 passes 50, 67 and 75
    // and ends at 80.
    for (auto s : ladder)
        if (s < percent) below = s;
    return below;
}

std::optional<std::uint32_t> zoom_in_target(std::uint32_t percent) {
    if (percent >= ladder[std::size(ladder) - 1]) return std::nullopt;
    for (auto s : ladder)
        if (s > percent) return s;
    return ladder[std::size(ladder) - 1];
}

qreal rem_size(const QWidget* w) {
    const QVariant v = w->window()->property(rem_property);
    return v.isValid() ? v.toReal() : 16.0;
}

void set_rem_size(QWidget* w, qreal px) {
    w->window()->setProperty(rem_property, px);
    w->window()->update();
}

std::uint32_t zoom_percent(const QWidget* w) {
    // Rounding undoes the inexact pixel size: 10.72 / 16 * 100 comes back as 67. The clamp keeps
    // the cast to unsigned within range.
    const double p = std::round(rem_size(w) / 16.0 * 100.0);
    return static_cast<std::uint32_t>(std::clamp(p, 0.0, 4294967295.0));
}

ZoomControl::ZoomControl(std::string_view id, QWidget* parent) : QWidget(parent) {
    vorn_qt::ids::set_id(this, id);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->setAlignment(Qt::AlignVCenter);
    out_ = new buttons::IconButton("zoom-out", primitives::IconName::ZoomOut);
    in_ = new buttons::IconButton("zoom-in", primitives::IconName::ZoomIn);
    reset_ = new ResetPill([this] { step(ZoomStep::Reset); });
    auto* pill = new QHBoxLayout(reset_);
    pill->setContentsMargins(0, 0, 0, 0);
    pill->setSpacing(0);
    pill->setAlignment(Qt::AlignCenter);
    value_ = new typography::AnimatedNumber("zoom-value", 100, 0, 0);
    value_->set_size(typography::TextSize::XSmall);
    sign_ = new QLabel("%");
    vorn_qt::ids::set_id(sign_, "zoom-sign");
    pill->addWidget(value_);
    pill->addWidget(sign_);
    // restyle() dereferences the figure, the sign and the pill, so it can run only once all three
    // exist.
    restyle();
    connect(&th(), &theme::Theme::changed, this, &ZoomControl::restyle);
    l->addWidget(out_);
    l->addWidget(reset_);
    l->addWidget(in_);
    connect(out_, &buttons::IconButton::clicked, this, [this] { step(ZoomStep::Out); });
    connect(in_, &buttons::IconButton::clicked, this, [this] { step(ZoomStep::In); });
    refresh();
}

void ZoomControl::restyle() {
    value_->set_color(th().palette.fg);
    sign_->setFont(buttons::ui_font(12, QFont::Normal));
    QPalette pal = sign_->palette();
    pal.setColor(QPalette::WindowText, th().palette.fg.qcolor());
    sign_->setPalette(pal);
    static_cast<ResetPill*>(reset_)->fit_density();
}

void ZoomControl::controlled(std::uint32_t value, OnStep on_step) {
    // From here percent() returns this value and ignores the window's rem size; a new value needs
    // another call.
    owner_value_ = value;
    on_step_ = std::move(on_step);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    refresh();
}

std::uint32_t ZoomControl::percent() const { return owner_value_.value_or(zoom_percent(this)); }

void ZoomControl::refresh() {
    const std::uint32_t p = percent();
    value_->set_value(p);
    // The owner decides bounds and steps: its buttons are never disabled.
    out_->set_disabled(!on_step_ && !zoom_out_target(p));
    in_->set_disabled(!on_step_ && !zoom_in_target(p));
}

void ZoomControl::step(ZoomStep s) {
    if (on_step_) {
        on_step_(s);
        return;
    }
    const std::uint32_t p = percent();
    const auto target = s == ZoomStep::Reset ? std::optional<std::uint32_t>(100)
                        : s == ZoomStep::Out ? zoom_out_target(p)
                                             : zoom_in_target(p);
    // No target means the percent is already at or past the bound, and nothing is logged or
    // changed.
    if (target) zoom_to(*target);
}

void ZoomControl::zoom_to(std::uint32_t target) {
    vorn_platform::logging::info("vorn_widgets::shell::status", "zoom: {}%", target);
    // For 110 this stores 16 * 110 / 100 = 17.6 pixels.
    set_rem_size(this, 16.0 * target / 100.0);
    refresh();
}

}  // namespace vorn_widgets::shell::status
