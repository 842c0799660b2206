#pragma once
// The document view's scroll bars: the kit's overlay bars along the right and bottom edges of the view
// element, drawn whenever the document is larger than the view on their axis (they do not fade: the page
// always shows where it continues), so a drag of a thumb, like the wheel, scrolls the view both ways.
#include <QObject>
#include <QPointer>

#include "vorn-widgets/layout/scroll.hpp"

namespace vorn_lok::view {

class LokView;

class ViewScrollBars : public QObject, public vorn_widgets::layout::scroll::ScrollSource {
  public:
    // Bars "scrollbar-y" and "scrollbar-x" over `element`, which shows `view`.
    ViewScrollBars(LokView* view, QWidget* element);

    vorn_widgets::layout::scroll::Scrollbar* bar(vorn_widgets::layout::scroll::Axis axis) const;
    // Lays the bars along the element's edges (after a resize) and repaints them.
    void place();

    // In window pixels at the view's zoom: the offset is minus the scroll, the largest offset the extent
    // less the visible size.
    QSizeF viewport_size() const override;
    QPointF offset() const override;
    QPointF max_offset() const override;
    void set_offset(QPointF o) override;
    float bar_opacity() const override { return 1; }

  private:
    QPointer<LokView> view_;
    QWidget* element_;
    vorn_widgets::layout::scroll::Scrollbar* bar_y_;
    vorn_widgets::layout::scroll::Scrollbar* bar_x_;
};

}  // namespace vorn_lok::view
