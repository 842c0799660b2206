#include "vorn-widgets/forms/input.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::forms {

namespace {
constexpr int padding_x = 8;
constexpr int padding_y = 6;
constexpr int min_height = 30;
}  // namespace

Input::Input(text::TextInput* input, QWidget* parent) : QWidget(parent), input_(input) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding_x, padding_y, padding_x, padding_y);
    row->addWidget(input_, 1, Qt::AlignVCenter);
    setFocusProxy(input_);
    setMinimumHeight(min_height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The border follows the input's focus.
    connect(input_, &text::TextInput::input_event, this, [this](text::TextInputEvent e) {
        if (e == text::TextInputEvent::Focused || e == text::TextInputEvent::Blurred) update();
    });
    connect(&theme::Theme::global(), &theme::Theme::changed, this, qOverload<>(&QWidget::update));
}

void Input::set_invalid(bool invalid) {
    if (invalid_ == invalid) return;
    invalid_ = invalid;
    update();
}

void Input::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& th = theme::Theme::global();
    const auto& pal = th.palette;
    const QColor border = invalid_            ? pal.danger.qcolor()
                          : input_->focused() ? pal.focus.qcolor()
                                              : pal.border_strong.qcolor();
    const qreal radius = 6 * th.radius_scale;
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(outer, border);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.fillPath(inner, pal.surface.qcolor());
}

}  // namespace vorn_widgets::forms
