#include "vorn-doc/merge/wrap_line.hpp"

#include <algorithm>

namespace vorn_doc::merge {

namespace {

constexpr int kGap = 6;

// The width a control asks for, within the most it takes.
int wanted(const QWidget* control) {
    return std::clamp(control->sizeHint().width(), control->minimumWidth(), control->maximumWidth());
}

}  // namespace

WrapLine::WrapLine(std::vector<QWidget*> controls, QWidget* parent)
    : QWidget(parent), controls_(std::move(controls)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* control : controls_) control->setParent(this);
}

QSize WrapLine::sizeHint() const {
    int natural = 0;
    for (const auto* control : controls_) natural += wanted(control) + (natural ? kGap : 0);
    const int width = laid_out_ ? this->width() : natural;
    return {width, place(width, false)};
}

void WrapLine::resizeEvent(QResizeEvent*) {
    laid_out_ = true;
    const int height = place(width(), true);
    // A new number of lines asks the parents for a new height; the same number settles it.
    if (height != hinted_height_) {
        hinted_height_ = height;
        updateGeometry();
    }
}

QSize WrapLine::minimumSizeHint() const {
    int widest = 0;
    for (const auto* control : controls_) widest = std::max(widest, control->minimumSizeHint().width());
    return {widest, place(widest, false)};
}

int WrapLine::place(int width, bool apply) const {
    int x = 0, y = 0, line = 0;
    for (auto* control : controls_) {
        // A control wider than the line is narrowed to it.
        const QSize size(std::min(wanted(control), std::max(width, 0)), control->sizeHint().height());
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += line + kGap;
            line = 0;
        }
        if (apply) control->setGeometry(x, y, size.width(), size.height());
        x += size.width() + kGap;
        line = std::max(line, size.height());
    }
    return y + line;
}

}  // namespace vorn_doc::merge
