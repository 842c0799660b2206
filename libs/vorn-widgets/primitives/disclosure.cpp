/*
 * Shows the fold state by rotating one right-pointing icon instead of swapping images. set_open()
 * flips the state before it starts the turn, since rotation() reads it as the end the turn heads
 * for; the animation's callback then pushes the current angle into the icon.
 */
#include "vorn-widgets/primitives/disclosure.hpp"

#include <QBoxLayout>

#include <numbers>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::primitives {

namespace {
constexpr float quarter = std::numbers::pi_v<float> / 2;
}  // namespace

Disclosure::Disclosure(std::string_view id, bool open, IconSize size, QWidget* parent)
    : QWidget(parent),
      icon_(new Icon(IconName::ChevronRight, this)),
      open_(open),
      turn_(this, std::chrono::milliseconds(120), vorn_qt::motion::ease_out_cubic,
            [this](float) { icon_->set_rotation(rotation()); }) {
    vorn_qt::ids::set_id(this, id);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(icon_);
    icon_->set_size(size);
    icon_->set_rotation(rotation());
    recolour();
    connect(&theme::Theme::global(), &theme::Theme::changed, this, &Disclosure::recolour);
}

void Disclosure::set_open(bool open) {
    // Each change turns afresh from the resting angle; the same value again changes nothing.
    if (open == open_) return;
    open_ = open;
    turn_.start();
}

void Disclosure::set_color(std::optional<theme::Hsla> color) {
    color_ = color;
    recolour();
}

void Disclosure::recolour() { icon_->set_color(color_.value_or(theme::Theme::global().palette.fg_subtle)); }

float Disclosure::rotation() const {
    if (!turn_.started()) return open_ ? quarter : 0.0f;
    const float d = turn_.value();
    // `d` runs from 0 to 1 whichever way the chevron goes, so closing mirrors it: at d = 0.25 an
    // opening chevron stands at about 0.39 rad, a closing one at about 1.18 rad.
    return (open_ ? d : 1 - d) * quarter;
}

}  // namespace vorn_widgets::primitives
