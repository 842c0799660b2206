/*
 * Repaints a widget and schedules itself again on the clock until the end moment is reached.
 */
#include "vorn-widgets/buttons/frames.hpp"

#include <QWidget>

#include "vorn-qt/clock.hpp"

namespace vorn_widgets::buttons {

void repaint_until(QWidget* widget, std::chrono::nanoseconds until) {
    using namespace std::chrono_literals;
    widget->update();
    const auto now = vorn_qt::clock().now();
    if (now >= until) return;
    // With 40 ms left the delays are 16, 16 and 8 ms, so the last repaint falls on the end.
    vorn_qt::clock().after(std::min<std::chrono::nanoseconds>(16ms, until - now), widget,
                           [widget, until] { repaint_until(widget, until); });
}

}  // namespace vorn_widgets::buttons
