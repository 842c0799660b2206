#pragma once
// The engine as one document view reaches it: the requests of its lane and event watch, each made under
// "the worker lock". The view's tasks hold a `ViewEngine`; the app's is `WorkerViewEngine` over the engine
// client, and the unit tests script one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/doc.hpp"

namespace vorn_lok::view {

// Requests on the view's document; only valid inside `ViewEngine::locked`, which holds the worker lock.
class EngineOps {
  public:
    virtual ~EngineOps() = default;
    virtual vorn::Status key(std::uint32_t char_code, std::int32_t key_code) = 0;
    virtual vorn::Status mouse(std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t count,
                               std::int32_t buttons, std::int32_t modifiers) = 0;
    virtual vorn::Status text_input(bool end, std::string_view text) = 0;
    virtual vorn::Status complete_function(std::string_view name) = 0;
    // With the bound handle when given, else the view's own.
    virtual vorn::Status run_commands(const std::optional<client::DocHandle>& bound,
                                      std::span<const client::CommandCall> calls) = 0;
    virtual vorn::Status drag_graphic(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    virtual vorn::Status set_view_area(std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, std::uint32_t tile_pixels,
                                       std::int32_t tile_twips) = 0;
    virtual vorn::Result<std::uint64_t> revision() = 0;
    virtual vorn::Result<client::TileReply> paint_tile(std::int32_t x, std::int32_t y, std::int32_t width,
                                                       std::int32_t height, std::uint32_t pixel_width,
                                                       std::uint32_t pixel_height) = 0;
    // Several paints, each one's reply handed to `each` with its place as it comes. The worker's client
    // sends them together; by default they go one after another.
    virtual void paint_tiles(std::span<const client::TileArea> areas,
                             const std::function<void(std::size_t, vorn::Result<client::TileReply>)>& each) {
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const client::TileArea& a = areas[i];
            each(i, paint_tile(a.x, a.y, a.width, a.height, a.pixel_width, a.pixel_height));
        }
    }
    // Typed text, the end of its composition and the revision read after both. The worker's client sends
    // the three together; by default they go one after another.
    struct Typed {
        vorn::Status text;
        vorn::Status end;
        vorn::Result<std::uint64_t> revision;
    };
    virtual Typed typed_text(std::string_view text) {
        vorn::Status typed = text_input(false, text);
        vorn::Status end = text_input(true, "");
        return {std::move(typed), std::move(end), revision()};
    }
    // A key and the revision read after it; as above.
    virtual std::pair<vorn::Status, vorn::Result<std::uint64_t>> key_and_revision(std::uint32_t char_code,
                                                                                  std::int32_t key_code) {
        vorn::Status pressed = key(char_code, key_code);
        return {std::move(pressed), revision()};
    }
};

class ViewEngine {
  public:
    virtual ~ViewEngine() = default;
    // Runs `work` holding the worker lock; a poisoned lock stops the program with "the worker lock".
    virtual void locked(const std::function<void(EngineOps&)>& work) = 0;
    // The clipboard transfers take the lock for their requests only: the system clipboard answers on the
    // UI thread, which may be waiting for the lock. A copy gives the text the handle returns, if any.
    virtual vorn::Result<std::optional<std::string>> copy(bool cut) = 0;
    virtual vorn::Status paste() = 0;
    // The size and page rectangles, under the lock.
    virtual vorn::Result<client::DocGeometry> read_geometry() = 0;
    // The engine client's feed of pushed state, taken under the lock.
    virtual std::shared_ptr<client::Feed> feed() = 0;
    virtual const client::DocHandle& handle() const = 0;
};

// The app's engine: the client behind "the worker lock", one document handle and the desktop clipboard.
class WorkerViewEngine : public ViewEngine {
  public:
    WorkerViewEngine(std::shared_ptr<client::WorkerLock> lock, client::DocHandle handle,
                     std::shared_ptr<client::Clipboard> clipboard);
    void locked(const std::function<void(EngineOps&)>& work) override;
    vorn::Result<std::optional<std::string>> copy(bool cut) override;
    vorn::Status paste() override;
    vorn::Result<client::DocGeometry> read_geometry() override;
    std::shared_ptr<client::Feed> feed() override;
    const client::DocHandle& handle() const override { return handle_; }

  private:
    std::shared_ptr<client::WorkerLock> lock_;
    client::DocHandle handle_;
    std::shared_ptr<client::Clipboard> clipboard_;
};

}  // namespace vorn_lok::view
