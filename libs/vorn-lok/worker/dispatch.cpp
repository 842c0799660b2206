/*
 * Routes a request by its kind byte through a fixed table and turns the handler's result into a
 * data or error frame. Shutdown is answered ahead of the table and ends the process. A tile's
 * buffer can go out lent instead of through the ordinary write, and is handed back to the tile
 * code once the frame is written. A reply that cannot be written ends the process as well.
 */
#include "vorn-lok/worker/dispatch.hpp"

#include <fmt/format.h>

#include <array>

#include "vorn-ipc/frame.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/worker/clipboard.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/handlers.hpp"
#include "vorn-lok/worker/input.hpp"
#include "vorn-lok/worker/load.hpp"
#include "vorn-lok/worker/named.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/revisions.hpp"
#include "vorn-lok/worker/save.hpp"
#include "vorn-lok/worker/teardown.hpp"
#include "vorn-lok/worker/tiles.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

using Handler = Reply (*)(const ffi::Office&, Payload);

// The table needs one signature for all handlers, so these two adapters take the office and drop
// it.
Reply revision(const ffi::Office&, Payload payload) { return serve_revision(payload); }
Reply required_revision(const ffi::Office&, Payload payload) { return require_revision(payload); }

// One slot per kind 0 to 36; null slots (0, 9, 13) and kinds past the table are unknown requests. Kind 6
// never reaches the table: the dispatcher ends the worker with it.
constexpr std::array<Handler, 37> kHandlers = {
    nullptr,                  // 0
    serve_version,            // 1
    serve_open,               // 2
    serve_document_size,      // 3
    save_as,                  // 4
    serve_close,              // 5
    nullptr,                  // 6 shutdown
    self_check,               // 7
    post_mouse,               // 8
    nullptr,                  // 9
    refuse_run_macro,         // 10
    post_key,                 // 11
    paint_tile,               // 12
    nullptr,                  // 13
    run_named_command,        // 14
    post_text_input,          // 15
    copy_flavours,            // 16
    paste_flavour,            // 17
    cut_selection,            // 18
    serve_command_values,     // 19
    serve_page_rects,         // 20
    set_graphic_selection,    // 21
    export_pdf,               // 22
    serve_parts,              // 23
    serve_set_part,           // 24
    serve_view_area,          // 25
    serve_selection_text,     // 26
    serve_author,             // 27
    serve_complete_function,  // 28
    open_delimited_text,      // 29
    export_delimited_text,    // 30
    paint_part_picture,       // 31
    serve_slide_layers,       // 32
    required_revision,        // 33
    revision,                 // 34
    take_layer_piece,         // 35
    step_part,                // 36
};

vorn_ipc::Bytes error_payload(const std::string& text) {
    vorn_ipc::PayloadBuilder b;
    b.put_text(text);
    return b.take();
}

// Without its reply the client would wait on this id, so the worker exits with status 1 and does
// not go on to further requests.
[[noreturn]] void write_failed(const vorn::Error& e) {
    log::warn(kTarget, "lok-worker: frame write failed: {}", e.message);
    exit_now(1);
}

}  // namespace

void dispatch_request(const ffi::Office& office, std::uint8_t kind, std::uint64_t id,
                      std::span<const std::uint8_t> payload) {
    Output& out = output();
    auto guard = out.lock.lock();

    if (kind == client::kind_byte(client::RequestKind::Shutdown)) {
        // Teardown runs before the reply so that the client learns how it went. The write results
        // are ignored because the process ends either way, with status 0 or 1 telling the outcome
        // of the teardown.
        auto torn = teardown();
        if (torn) {
            (void)vorn_ipc::write_frame(*out.writer, client::kind_byte(client::ReplyKind::Data), id, {});
        } else {
            (void)vorn_ipc::write_frame(*out.writer, client::kind_byte(client::ReplyKind::Error), id,
                                        error_payload(torn.error().message));
        }
        log::info(kTarget, "lok-worker: shutdown");
        exit_now(torn ? 0 : 1);
    }

    // Runs before the handler, and also for kinds that turn out to be unknown or requests that
    // fail.
    bump_revision(kind, payload);
    // The range check must come before the lookup, as a kind can be up to 255: 36 finds the last
    // handler, while 37 gives null and the error "unknown request 37".
    Handler handler = kind < kHandlers.size() ? kHandlers[kind] : nullptr;
    Reply result = handler
                       ? handler(office, payload)
                       : Reply(vorn::fail(vorn::ErrorKind::Other, fmt::format("unknown request {}", kind)));

    std::uint8_t reply_kind = client::kind_byte(client::ReplyKind::Data);
    vorn_ipc::Bytes reply;
    if (result) {
        reply = std::move(*result);
    } else {
        log::warn(kTarget, "lok-worker: request {} failed ({})", kind, vorn::kind_name(result.error().kind));
        reply_kind = client::kind_byte(client::ReplyKind::Error);
        reply = error_payload(result.error().message);
    }
    // Only successful tile replies carry a tile buffer; an error reply to a tile request takes the
    // ordinary path.
    const bool tile = kind == client::kind_byte(client::RequestKind::Tile) && result;
    bool lent = false;
    vorn::Status written;
    if (tile && tile_buffer_lendable(reply)) {
        // The value returned tells whether the buffer really was lent, which keep_tile_buffer
        // needs to know below. On failure lent stays false and the error is treated like that of
        // an ordinary write.
        auto w = vorn_ipc::write_frame_lent(*out.writer, reply_kind, id, reply);
        if (w)
            lent = *w;
        else
            written = vorn::fail(std::move(w.error()));
    } else {
        written = vorn_ipc::write_frame(*out.writer, reply_kind, id, reply);
    }
    // InvalidInput is taken as a refusal of this frame, so the client still gets an error under
    // the same id. Other errors, or a failure of this second write, end the worker.
    if (!written && written.error().kind == vorn::ErrorKind::InvalidInput) {
        log::warn(kTarget, "lok-worker: request {}: {}", kind, written.error().message);
        written = vorn_ipc::write_frame(*out.writer, client::kind_byte(client::ReplyKind::Error), id,
                                        error_payload(written.error().message));
    }
    if (!written) write_failed(written.error());
    // Has to come last: the frame is written from this buffer, so it may be moved away only
    // afterwards.
    if (tile) keep_tile_buffer(std::move(reply), lent);
}

}  // namespace vorn_lok::worker
