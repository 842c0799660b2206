#pragma once
// A row that wraps: its items side by side at their preferred widths while they fit, each one that does not
// carried on to a further line. Every item is on its line's vertical middle; an item wider than the whole row
// is narrowed to it. Hidden items take no room.
#include <QLayout>

#include <vector>

namespace vorn_widgets::layout {

struct WrapOptions {
    int gap = 8;  // between the items of a line and between the lines
    // Where each line's items sit: Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    Qt::Alignment align = Qt::AlignLeft;
    // An item whose height follows its width (a wrapping text) takes its height at the width it is given.
    bool heights_for_width = false;
    // The hint at most this wide when the items need more (0: one line of them), so that a container that
    // sizes itself by the hint makes room for the lines below.
    int hint_width = 0;
    // Asks for no minimum width: every item is narrowed to the row (a text that wraps inside it).
    bool no_minimum_width = false;
    // The minimum height is that of the lines at the minimum width, not that of the tallest item.
    bool minimum_height_of_lines = false;
};

class WrapLayout : public QLayout {
  public:
    explicit WrapLayout(QWidget* parent = nullptr, WrapOptions options = {});
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    std::vector<QLayoutItem*> shown() const;
    // Lays the items out in lines within `rect` (placing them when `place`); the height the lines take.
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_;
    WrapOptions options_;
};

}  // namespace vorn_widgets::layout
