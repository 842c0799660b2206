#pragma once
// A strip of mutually exclusive segments with a raised thumb behind the selected one that springs to the
// new segment over 320 ms when the owner passes a new selection. A click on another segment logs
// "segmented control: {key}" and emits `changed`; the owner stores the key and calls `set_selected`. When
// every segment has an icon and the labels do not fit, the segments show their icons only and the labels
// move into tooltips; when even that does not fit the strip scrolls, bringing a focused segment into view.
#include <QScrollArea>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/motion/slide.hpp"
#include "vorn-widgets/primitives/icon_name.hpp"

namespace vorn_widgets::buttons {

class Strip;

struct Segment {
    QString key;
    QString label;  // may be empty
    std::optional<primitives::IconName> icon;
};

// One segment, the child "segment[i]".
class SegmentButton : public Pressable {
    Q_OBJECT
  public:
    SegmentButton(std::size_t index, Segment segment, QWidget* parent);
    void set_look(Size size, bool selected, bool compact);

    const Segment& segment() const { return segment_; }
    bool selected() const { return selected_; }
    // The natural width with its label laid out at weight 600.
    qreal natural_width() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QAccessible::Role a11y_role() const override { return QAccessible::RadioButton; }
    void a11y_state(QAccessible::State& s) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Segment segment_;
    Size size_ = Size::Small;
    bool selected_ = false;
    bool compact_ = false;
};

class SegmentedControl : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedControl(std::string_view id, QWidget* parent = nullptr);

    void add_segment(QString key, QString label, std::optional<primitives::IconName> icon = std::nullopt);
    void set_selected(QString key);
    void set_size(Size size);

    const QString& selected() const { return selected_; }
    bool compact() const { return compact_; }
    SegmentButton* segment(std::size_t index) const { return buttons_.at(index); }
    // The thumb's left edge and width in the strip at the clock's current time, from the segments as laid
    // out now; none while no segment is selected or before the segments were laid out.
    std::optional<std::pair<qreal, qreal>> thumb();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr std::chrono::milliseconds slide{320};

  Q_SIGNALS:
    void changed(QString key);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    friend class Strip;
    void refresh();
    // Measures the segments into the slide state and marks the selection; a new move starts the spring.
    std::optional<motion::SlideMotion> track();
    qreal natural_width() const;
    bool wants_compact() const;

    QScrollArea* scroll_;
    Strip* strip_;
    std::vector<SegmentButton*> buttons_;
    QString selected_;
    Size size_ = Size::Small;
    bool compact_ = false;
    int measured_width_ = 0;  // 0 until the control was first laid out
    motion::Slide slide_;
    // The move the spring runs for, and when it started.
    std::uint64_t animated_ = 0;
    std::chrono::nanoseconds started_{0};
};

}  // namespace vorn_widgets::buttons
