#pragma once
// What an indicator that slides between the items of a strip needs across paints (a segmented control's
// thumb, an outline's marker bar): every item's measured position and extent along the strip's axis,
// relative to the strip, the marked key, where the indicator came from and a count of mark changes.
//
//     auto motion = slide_.mark(keys, selected);     // when the selection or the keys change
//     slide_.measure_track(strip->x());               // from the strip's and the items' geometry
//     slide_.measure_item(i, item->x(), item->width());
//     if (motion) animate from motion->from to motion->to, keyed by motion->generation
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn_widgets::motion {

struct Span {
    float position = 0;
    float extent = 0;
    bool operator==(const Span&) const = default;
};

struct SlideMotion {
    Span from;
    Span to;
    std::uint64_t generation = 0;
};

class Slide {
  public:
    // `id`: the control's id in log lines.
    explicit Slide(std::string id) : id_(std::move(id)) {}

    // Marks `key` among `keys`; the motion once the marked item is measured. A key that is not among the
    // keys marks nothing and is logged once per distinct key and key list.
    std::optional<SlideMotion> mark(const QStringList& keys, const QString& key);
    // The strip's own position along the axis; whether it changed.
    bool measure_track(float origin);
    // Item `index`'s position (in the strip's parent, as the track's) and extent; whether it changed.
    bool measure_item(std::size_t index, float position, float extent);

    std::uint64_t generation() const { return generation_; }
    const std::optional<QString>& marked() const { return marked_; }

  private:
    std::string id_;
    std::vector<std::optional<Span>> items_;
    QStringList keys_;
    std::optional<QString> marked_;
    std::uint64_t generation_ = 0;
    std::optional<Span> from_;
    float origin_ = 0;
    std::optional<std::pair<QString, QStringList>> logged_;
};

}  // namespace vorn_widgets::motion
