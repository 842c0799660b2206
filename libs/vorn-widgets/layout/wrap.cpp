/*
 * Lays items out in lines from left to right, starting a new line when the next item does not fit.
 * One routine does the line breaking for both measuring and placing, so the height reported for a
 * width matches what is placed at that width. The layout owns its items until they are taken out,
 * and empty ones, such as hidden widgets, take neither room nor spacing.
 */
#include "vorn-widgets/layout/wrap.hpp"

#include <algorithm>

namespace vorn_widgets::layout {

WrapLayout::WrapLayout(QWidget* parent, WrapOptions options) : QLayout(parent), options_(options) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(options.gap);
}

// `takeAt` hands over ownership, so each item is deleted exactly once. The qualified name makes
// plain that no override is called during destruction.
WrapLayout::~WrapLayout() {
    while (QLayoutItem* item = WrapLayout::takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

int WrapLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* WrapLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// Null for an index out of range is how callers that empty a layout know when to stop.
QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrapLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    int width = 0, height = 0;
    for (QLayoutItem* item : shown()) {
        width += (width ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    width += m.left() + m.right();
    // The hint is a single line until that exceeds `hint_width`. Three items 90 wide and 20 high
    // with spacing 10 need 290; with a hint width of 200 and no margins they wrap into two lines,
    // giving 200 by 50.
    if (options_.hint_width <= 0 || width <= options_.hint_width)
        return {width, height + m.top() + m.bottom()};
    const int w = std::max(minimumSize().width(), options_.hint_width);
    return {w, heightForWidth(w)};
}

QSize WrapLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    int width = 0, height = 0;
    for (QLayoutItem* item : shown()) {
        width = std::max(width, item->minimumSize().width());
        height = std::max(height, item->minimumSize().height());
    }
    width = (options_.no_minimum_width ? 0 : width) + m.left() + m.right();
    // Wrapping at this narrowest width gives the tallest arrangement, so that height is asked for
    // only when the option is set.
    return {width, options_.minimum_height_of_lines ? heightForWidth(width) : height + m.top() + m.bottom()};
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

std::vector<QLayoutItem*> WrapLayout::shown() const {
    std::vector<QLayoutItem*> out;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) out.push_back(item);
    return out;
}

int WrapLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const auto items = shown();
    std::vector<QSize> sizes;
    for (QLayoutItem* item : items) {
        // An item wider than the area is narrowed to it, and a height that depends on width is
        // asked for at that narrowed width.
        const int w = std::min(item->sizeHint().width(), area.width());
        const bool follows = options_.heights_for_width && item->hasHeightForWidth();
        sizes.emplace_back(w, follows ? item->heightForWidth(w) : item->sizeHint().height());
    }
    int top = area.y();
    std::size_t first = 0;
    while (first < items.size()) {
        // The line takes items while they fit; it takes at least one.
        std::size_t end = first;
        int width = 0, height = 0;
        while (end < items.size()) {
            const int next = width + (end > first ? spacing() : 0) + sizes[end].width();
            // With an area of 100, spacing 10 and items 40 wide, the widths run 40, 90, 140, so
            // the third starts a new line. Exempting the first item keeps the outer loop
            // advancing.
            if (end > first && next > area.width()) break;
            width = next;
            height = std::max(height, sizes[end].height());
            ++end;
        }
        if (place) {
            int x = area.x();
            if (options_.align & Qt::AlignRight)
                x += area.width() - width;
            else if (options_.align & Qt::AlignHCenter)
                x += (area.width() - width) / 2;
            for (std::size_t i = first; i < end; ++i) {
                // Shorter items are centred in the line: 20 high in a line of 30 starts 5 px down.
                items[i]->setGeometry(QRect(QPoint(x, top + (height - sizes[i].height()) / 2), sizes[i]));
                x += sizes[i].width() + spacing();
            }
        }
        // Spacing goes between lines, so none is added after the last.
        top += height + (end < items.size() ? spacing() : 0);
        first = end;
    }
    const QMargins m = contentsMargins();
    return top - area.y() + m.top() + m.bottom();
}

}  // namespace vorn_widgets::layout
