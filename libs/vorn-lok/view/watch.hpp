#pragma once
// The event watch of one view: waits for a newer pushed state of its document without polling (the feed
// wakes it), re-reads the geometry off the UI thread when the engine reported a new size, and applies the
// state to the view in one update. When the feed fails it reports that the engine stopped and ends.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/client/feed.hpp"

namespace vorn_lok::view {

class LokView;
class ViewEngine;

// The geometry read that goes with one state: not read, the size and pages, or the read's error.
struct GeometryNotRead {};
using GeometryRead = std::variant<GeometryNotRead, client::DocGeometry, vorn::Error>;

// The window cursor for an engine pointer name; an unknown name logs and gives the arrow.
Qt::CursorShape pointer_shape_of(std::string_view name);

// Lives as the view's child, so it ends with the view.
class EventWatch : public QObject {
    Q_OBJECT

  public:
    EventWatch(std::shared_ptr<client::Feed> feed, std::shared_ptr<ViewEngine> engine, LokView* view);
    // Takes the first state (or registers for one).
    void start();

  private:
    void poll();
    void apply(client::DocState state, GeometryRead geometry);
    // Reads the size and pages once the lanes have painted what they were asked for.
    void read_geometry();

    std::shared_ptr<client::Feed> feed_;
    std::shared_ptr<ViewEngine> engine_;
    QPointer<LokView> view_;
    std::uint64_t doc_ = 0;
    std::uint64_t last_events_ = 0;
    std::optional<std::uint64_t> size_changes_;
    bool reading_ = false;     // a geometry read is under way
    bool read_again_ = false;  // the size moved again meanwhile
    bool ended_ = false;
};

}  // namespace vorn_lok::view
