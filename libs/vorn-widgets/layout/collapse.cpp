#include "vorn-widgets/layout/collapse.hpp"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/motion/duration.hpp"

namespace vorn_widgets::layout::collapse {

Collapsible::Collapsible(std::string_view id, QWidget* content, bool open, QWidget* parent)
    : QWidget(parent),
      content_(content),
      animation_(this, duration, vorn_qt::motion::ease_in_out_cubic, [this](float) { apply(); }) {
    vorn_qt::ids::set_id(this, id);
    fold_.changed_at = vorn_qt::clock().now();
    fold_.open = open;
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setAlignment(Qt::AlignTop);
    l->addWidget(content_);
    measure();
    apply();
}

bool Collapsible::settled() const {
    return fold_.changes == 0 || vorn_qt::clock().now() - fold_.changed_at >= motion::duration(duration);
}

void Collapsible::set_open(bool open) {
    if (open == fold_.open) return;
    fold_.open = open;
    ++fold_.changes;
    fold_.changed_at = vorn_qt::clock().now();
    // A new change starts its animation from the beginning of its direction, not from the height on screen.
    animation_.start();
    apply();
    vorn_qt::clock().after(motion::duration(duration), this, [this, n = fold_.changes] {
        if (n == fold_.changes) apply();
    });
}

int Collapsible::body_height() const {
    if (settled()) return fold_.open ? int(std::ceil(fold_.height)) : 0;
    const float t = animation_.value();
    return int(std::round((fold_.open ? t : 1 - t) * fold_.height));
}

void Collapsible::measure() {
    const float h = float(std::max(content_->sizeHint().height(), content_->minimumHeight()));
    // Also a NaN differs from every height.
    if (h == fold_.height) return;
    fold_.height = h;
    apply();
}

void Collapsible::apply() {
    content_->setVisible(fold_.open || !settled());
    setFixedHeight(body_height());
}

// The content's size hint changed: its new height is measured before the layout runs.
bool Collapsible::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) measure();
    return QWidget::event(event);
}

}  // namespace vorn_widgets::layout::collapse
