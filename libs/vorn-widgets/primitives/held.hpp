#pragma once
// Decoded images of rich content (diagrams, formulas, pictures) loaded once per source on the background
// pool and shared by every widget that shows the same source. Each widget keeps a `Held` holder; the
// application-wide table counts the holders of each source, and when the last one lets go the cached result
// is dropped, so a later request loads it anew. A failed load stays cached while anything holds its source:
// it is retried only when a new holder arrives after every old one has gone, never in a loop.
//
//     Held formula_{"formula"};                                     // a member of the widget
//     auto poll = formula_.get(source_key, [tex] { return typeset(tex); }, this);
//     if (poll.state == HeldPoll::Ready) draw(poll.image);          // pending: the widget repaints on
//     arrival
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace vorn_widgets::primitives {

struct HeldPoll {
    enum State { Pending, Ready, Failed };
    State state = Pending;
    QImage image;
    std::string error;
};

using HeldLoader = std::function<std::expected<QImage, std::string>()>;

class Held {
  public:
    // `kind`: the asset kind ("diagram", "formula", "picture" …); sources of different kinds never meet.
    explicit Held(std::string kind) : kind_(std::move(kind)) {}
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    // Holds `source` (releasing another one held before), starts its load when nothing has it yet, and
    // answers the load's state; `view` repaints when the load finishes.
    HeldPoll get(const std::string& source, const HeldLoader& load, QWidget* view);
    // Lets go of the held source.
    void release();

    const std::optional<std::string>& held() const { return held_; }

  private:
    std::string kind_;
    std::optional<std::string> held_;
};

// How many holders count `source` of `kind` (0 when none), and how many loads have started for it.
std::uint64_t held_count(const std::string& kind, const std::string& source);
std::uint64_t loads_started(const std::string& kind, const std::string& source);

}  // namespace vorn_widgets::primitives
