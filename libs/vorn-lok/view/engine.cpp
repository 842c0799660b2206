/*
 * Carries a document view's requests to the engine client kept under a shared worker lock. For
 * each `locked` call a short-lived ClientOps wraps the client and the view's handle, so the
 * requests made in one callback share one hold of the lock. Clipboard transfers and geometry reads
 * are handed the lock itself instead, and the feed is fetched under the lock and returned for use
 * after it.
 */
#include "vorn-lok/view/engine.hpp"

#include "vorn-lok/client/client.hpp"

namespace vorn_lok::view {

namespace {

vorn::Error no_worker() { return vorn::Error(vorn::ErrorKind::NotFound, "no lok worker runs"); }

// The view's requests on the client held by the worker lock; a lock that holds no client fails each.
class ClientOps : public EngineOps {
  public:
    // The client may be null, which each request checks before using it. The handle is kept by
    // reference, so this object must not outlive the `locked` call that builds it.
    ClientOps(client::EngineClient* client, const client::DocHandle& handle)
        : client_(client), handle_(handle) {}

    vorn::Status key(std::uint32_t char_code, std::int32_t key_code) override {
        if (!client_) return vorn::fail(no_worker());
        return handle_.key(*client_, char_code, key_code);
    }
    vorn::Status mouse(std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t count,
                       std::int32_t buttons, std::int32_t modifiers) override {
        if (!client_) return vorn::fail(no_worker());
        return handle_.mouse(*client_, type, x, y, count, buttons, modifiers);
    }
    vorn::Status text_input(bool end, std::string_view text) override {
        if (!client_) return vorn::fail(no_worker());
        return handle_.text_input(*client_, end, text);
    }
    vorn::Status complete_function(std::string_view name) override {
        if (!client_) return vorn::fail(no_worker());
        return handle_.complete_function(*client_, name);
    }
    vorn::Status run_commands(const std::optional<client::DocHandle>& bound,
                              std::span<const client::CommandCall> calls) override {
        if (!client_) return vorn::fail(no_worker());
        // The bound handle replaces the view's own for this call only; both go through the same
        // client.
        return bound.value_or(handle_).run_commands(*client_, calls);
    }
    vorn::Status drag_graphic(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        if (!client_) return vorn::fail(no_worker());
        return handle_.drag_graphic(*client_, x1, y1, x2, y2);
    }
    vorn::Status set_view_area(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               std::uint32_t tile_pixels, std::int32_t tile_twips) override {
        if (!client_) return vorn::fail(no_worker());
        return handle_.set_view_area(*client_, x, y, width, height, tile_pixels, tile_twips);
    }
    vorn::Result<std::uint64_t> revision() override {
        if (!client_) return vorn::fail(no_worker());
        auto stamped = handle_.revision(*client_);
        // The client's result has another value type, so the error is moved into a new failure; on
        // success only the stamp is passed on.
        if (!stamped) return vorn::fail(std::move(stamped.error()));
        return stamped->revision_stamp;
    }
    vorn::Result<client::TileReply> paint_tile(std::int32_t x, std::int32_t y, std::int32_t width,
                                               std::int32_t height, std::uint32_t pixel_width,
                                               std::uint32_t pixel_height) override {
        if (!client_) return vorn::fail(no_worker());
        return handle_.paint_tile(*client_, x, y, width, height, pixel_width, pixel_height);
    }

    void paint_tiles(std::span<const client::TileArea> areas,
                     const std::function<void(std::size_t, vorn::Result<client::TileReply>)>& each) override {
        if (!client_) {
            // Each area still gets an answer, so a caller that counts replies is not left waiting:
            // three areas give failures for places 0, 1 and 2.
            for (std::size_t i = 0; i < areas.size(); ++i) each(i, vorn::fail(no_worker()));
            return;
        }
        handle_.paint_tiles(*client_, areas, each);
    }
    Typed typed_text(std::string_view text) override {
        // Each part carries its own failure, so a caller that looks at only one of them still sees
        // that nothing was sent.
        if (!client_) return {vorn::fail(no_worker()), vorn::fail(no_worker()), vorn::fail(no_worker())};
        auto typed = handle_.typed_text(*client_, text);
        // Filled by position: the first two members are both a Status, so swapping them would
        // still compile.
        return {std::move(typed.text), std::move(typed.end), std::move(typed.revision)};
    }
    std::pair<vorn::Status, vorn::Result<std::uint64_t>> key_and_revision(std::uint32_t char_code,
                                                                          std::int32_t key_code) override {
        if (!client_) return {vorn::fail(no_worker()), vorn::fail(no_worker())};
        return handle_.key_and_revision(*client_, char_code, key_code);
    }

  private:
    // Not owned; the unique_ptr inside the worker lock keeps the client alive.
    client::EngineClient* client_;
    // Refers to the WorkerViewEngine's own member, which must stay in place while the callback
    // runs.
    const client::DocHandle& handle_;
};

}  // namespace

// Both pointers are later used without a null check, so the caller must pass a real lock and
// clipboard.
WorkerViewEngine::WorkerViewEngine(std::shared_ptr<client::WorkerLock> lock, client::DocHandle handle,
                                   std::shared_ptr<client::Clipboard> clipboard)
    : lock_(std::move(lock)), handle_(handle), clipboard_(std::move(clipboard)) {}

// The work runs even when there is no client; its requests then return errors, so it has to look
// at their results. The ops object lives on the stack, and a reference to it kept after the
// callback dangles.
void WorkerViewEngine::locked(const std::function<void(EngineOps&)>& work) {
    lock_->with([&](std::unique_ptr<client::EngineClient>& client) {
        ClientOps ops(client.get(), handle_);
        work(ops);
    });
}

// Hands over the lock rather than a client, so the lock is not held here around the whole
// transfer.
vorn::Result<std::optional<std::string>> WorkerViewEngine::copy(bool cut) {
    return handle_.copy_to_clipboard(*lock_, *clipboard_, cut);
}

vorn::Status WorkerViewEngine::paste() { return handle_.paste_clipboard(*lock_, *clipboard_); }

vorn::Result<client::DocGeometry> WorkerViewEngine::read_geometry() {
    return client::read_view_geometry(*lock_, handle_);
}

// Gives null when the lock holds no client, so callers must check. Otherwise the shared pointer
// keeps the feed alive after the lock is released.
std::shared_ptr<client::Feed> WorkerViewEngine::feed() {
    return lock_->with([](std::unique_ptr<client::EngineClient>& client) -> std::shared_ptr<client::Feed> {
        return client ? client->feed() : nullptr;
    });
}

}  // namespace vorn_lok::view
