#pragma once
// Animation frames of the controls on the kit's clock: repaints a widget about every 16 ms until a moment,
// so the virtual clock of a test drives a slide frame by frame.
#include <chrono>

class QWidget;

namespace vorn_widgets::buttons {

// Repaints `widget` on every frame until the clock reaches `until` (once more at that moment); the frames
// stop with the widget.
void repaint_until(QWidget* widget, std::chrono::nanoseconds until);

}  // namespace vorn_widgets::buttons
