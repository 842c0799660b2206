#include "vorn-lok/worker/dispatch.hpp"

#include <fmt/format.h>

#include <array>

#include "vorn-ipc/frame.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/handlers.hpp"
#include "vorn-lok/worker/load.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/revisions.hpp"
#include "vorn-lok/worker/teardown.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

using Handler = Reply (*)(const ffi::Office&, Payload);

template <std::uint8_t Kind>
Reply not_served_yet(const ffi::Office&, Payload) {
    return vorn::fail(vorn::ErrorKind::Other, fmt::format("request kind {} is not served yet", Kind));
}

Reply revision(const ffi::Office&, Payload payload) { return serve_revision(payload); }
Reply required_revision(const ffi::Office&, Payload payload) { return require_revision(payload); }

// One slot per kind 0 to 36; null slots (0, 9, 13) and kinds past the table are unknown requests. Kind 6
// never reaches the table: the dispatcher ends the worker with it.
constexpr std::array<Handler, 37> kHandlers = {
    nullptr,                  // 0
    serve_version,            // 1
    serve_open,               // 2
    serve_document_size,      // 3
    not_served_yet<4>,        // 4 save as
    serve_close,              // 5
    nullptr,                  // 6 shutdown
    self_check,               // 7
    not_served_yet<8>,        // 8 mouse
    nullptr,                  // 9
    refuse_run_macro,         // 10
    not_served_yet<11>,       // 11 key
    not_served_yet<12>,       // 12 tile
    nullptr,                  // 13
    not_served_yet<14>,       // 14 named command
    not_served_yet<15>,       // 15 text input
    not_served_yet<16>,       // 16 copy
    not_served_yet<17>,       // 17 paste
    not_served_yet<18>,       // 18 cut
    not_served_yet<19>,       // 19 command values
    serve_page_rects,         // 20
    not_served_yet<21>,       // 21 graphic selection
    not_served_yet<22>,       // 22 PDF export
    serve_parts,              // 23
    serve_set_part,           // 24
    serve_view_area,          // 25
    serve_selection_text,     // 26
    serve_author,             // 27
    serve_complete_function,  // 28
    not_served_yet<29>,       // 29 delimited load
    not_served_yet<30>,       // 30 text export
    not_served_yet<31>,       // 31 part picture
    not_served_yet<32>,       // 32 slide layers
    required_revision,        // 33
    revision,                 // 34
    not_served_yet<35>,       // 35 layer piece
    not_served_yet<36>,       // 36 step part
};

vorn_ipc::Bytes error_payload(const std::string& text) {
    vorn_ipc::PayloadBuilder b;
    b.put_text(text);
    return b.take();
}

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

    bump_revision(kind, payload);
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
    auto written = vorn_ipc::write_frame(*out.writer, reply_kind, id, reply);
    if (!written && written.error().kind == vorn::ErrorKind::InvalidInput) {
        log::warn(kTarget, "lok-worker: request {}: {}", kind, written.error().message);
        written = vorn_ipc::write_frame(*out.writer, client::kind_byte(client::ReplyKind::Error), id,
                                        error_payload(written.error().message));
    }
    if (!written) write_failed(written.error());
}

}  // namespace vorn_lok::worker
