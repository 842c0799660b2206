/*
 * Remembers where the items of a strip lie and which one is marked, and gives the indicator's
 * start and end from that. mark() sizes the item slots, so it has to run before measure_item can
 * store anything, and measure_track has to run before the items because their positions are stored
 * relative to the origin known at that moment.
 */
#include "vorn-widgets/motion/slide.hpp"

#include "vorn-platform/logging/logging.hpp"

namespace vorn_widgets::motion {

namespace {

std::string debug_list(const QStringList& keys) {
    std::string out = "[";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i) out += ", ";
        out += "\"" + keys[i].toStdString() + "\"";
    }
    return out + "]";
}

// Exact comparison where a NaN counts as different.
bool same(float a, float b) { return a == b; }

}  // namespace

std::optional<SlideMotion> Slide::mark(const QStringList& keys, const QString& key) {
    // Slots go by index: another number of keys clears them, while the same number keeps the old
    // measurements until the items are measured again.
    if (keys.size() != static_cast<qsizetype>(items_.size())) items_.assign(keys.size(), std::nullopt);
    keys_ = keys;
    const qsizetype index = keys.indexOf(key);
    if (index < 0) {
        // Written once per cause: a control repaints many times with the same missing key.
        if (!logged_ || logged_->first != key || logged_->second != keys) {
            vorn_platform::logging::error("vorn_widgets::motion::slide",
                                          "slide {}: no item {} among {}; nothing marked", id_,
                                          key.toStdString(), debug_list(keys));
            logged_.emplace(key, keys);
        }
        return std::nullopt;
    }
    logged_.reset();
    if (!marked_ || *marked_ != key) {
        // If the previous item is gone or unmeasured, from_ stays empty and the motion starts and
        // ends at the new item.
        from_.reset();
        if (marked_)
            if (const qsizetype old = keys.indexOf(*marked_); old >= 0) from_ = items_[old];
        marked_ = key;
        ++generation_;
    }
    const auto& slot = items_[index];
    if (!slot) return std::nullopt;
    return SlideMotion{from_.value_or(*slot), *slot, generation_};
}

bool Slide::measure_track(float origin) {
    if (same(origin, origin_)) return false;
    origin_ = origin;
    return true;
}

bool Slide::measure_item(std::size_t index, float position, float extent) {
    if (index >= items_.size()) return false;
    // With the track at 100, an item at 140 is stored as 40, so moving the whole strip doesn't
    // shift the indicator.
    const Span span{position - origin_, extent};
    auto& slot = items_[index];
    if (slot && same(slot->position, span.position) && same(slot->extent, span.extent)) return false;
    slot = span;
    return true;
}

}  // namespace vorn_widgets::motion
