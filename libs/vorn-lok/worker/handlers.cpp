/*
 * Answers the small requests on open documents. A handler decodes its payload, passes on a decode
 * error, and otherwise works on the document through with_document or the document table and
 * encodes the reply; one with nothing to report answers with empty bytes. Two things outlive a
 * request: the author name, which serve_author keeps and set_up_view applies to later loads, and
 * the tile zoom, which serve_view_area stores and serve_document_size reports.
 */
#include "vorn-lok/worker/handlers.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/event_hook.hpp"
#include "vorn-lok/worker/named.hpp"
#include "vorn-lok/worker/reads.hpp"
#include "vorn-lok/worker/reads_view.hpp"
#include "vorn-lok/worker/revisions.hpp"
#include "vorn-lok/worker/spelling_hold.hpp"
#include "vorn-lok/worker/tiles.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the wire's 64 bits as a signed number before narrowing, so a negative coordinate survives:
// all 64 bits set become -1, not a huge positive value. The caller must pass on the failure when
// client::to_i32 refuses the number.
vorn::Result<std::int32_t> signed_32(std::uint64_t wire) {
    return client::to_i32(static_cast<std::int64_t>(wire));
}

vorn::Error no_value(std::string_view what) {
    return vorn::Error::other(fmt::format("the kernel gives no {}", what));
}

// The author of kind 27, kept for documents loaded later. Only the main thread touches it.
std::optional<std::string> g_author;

// Shared by set_up_view and serve_author, so a new and an already open document get the author in
// the same shape: {".uno:Author": {"type": "string", "value": name}}.
nlohmann::json author_setting(const std::string& name) {
    return nlohmann::json{{".uno:Author", {{"type", "string"}, {"value", name}}}};
}

std::string author_arguments(const std::string& name) { return author_setting(name).dump(); }

}  // namespace

vorn::Status set_up_view(const ffi::Document& doc, nlohmann::json settings) {
    // update replaces keys of the same name, so the kept author wins over one in the caller's
    // settings; the other settings stay.
    if (g_author) settings.update(author_setting(*g_author));
    if (settings.empty()) return {};
    return ffi::initialize_for_rendering_with(doc, settings.dump());
}

Reply serve_document_size(const ffi::Office&, Payload payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    auto size = with_document(*doc, [](const ffi::Document& d) -> vorn::Result<ffi::DocumentSize> {
        return ffi::document_size(d);
    });
    if (!size) return vorn::fail(size.error());
    auto [tile_pixels, tile_twips] = read_tile_zoom(*doc);
    return client::DocumentSizeReply{static_cast<std::uint64_t>(size->width),
                                     static_cast<std::uint64_t>(size->height), tile_pixels, tile_twips}
        .encode();
}

// Closing a document that is not in the table still succeeds with an empty reply: the table part
// is skipped, and the records kept under its number are dropped all the same.
Reply serve_close(const ffi::Office&, Payload payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    worker_docs().with([&](DocTable& docs) {
        if (auto it = docs.find(*doc); it != docs.end()) {
            // A copy of the handle, since the erase below ends the life of it->second while
            // destroy_document still needs it.
            ffi::Document d = it->second;
            // What hangs on the document is taken down while its handle is still alive: the reads
            // view, the held spelling and the registration first, then the table entry, and the
            // document itself last, so that the table does not name a destroyed document.
            close_reads_view(*doc, d);
            forget_held_spelling(*doc);
            unregister_document(*doc, d);
            docs.erase(it);
            ffi::destroy_document(d);
        }
        forget_revision(*doc);
        forget_reads(*doc);
        drop_slide_layers(*doc);
        log::info(kTarget, "lok-worker: {} documents open", docs.size());
    });
    return Bytes{};
}

Reply refuse_run_macro(const ffi::Office&, Payload payload) {
    auto request = client::RunMacroRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    return vorn::fail(vorn::ErrorKind::Other, "run_macro is a dev-only probe");
}

Reply serve_page_rects(const ffi::Office&, Payload payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    auto text = with_document(*doc, [](const ffi::Document& d) -> vorn::Result<std::string> {
        return ffi::part_page_rectangles(d);
    });
    if (!text) return vorn::fail(text.error());
    return client::PageRectsReply{std::move(*text)}.encode();
}

Reply serve_parts(const ffi::Office&, Payload payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    return with_document(*doc, [](const ffi::Document& d) -> Reply {
        int count = ffi::parts(d);
        int current = ffi::part(d);
        // Negative values are refused before the casts to unsigned: -1 would otherwise go out as
        // 18446744073709551615. A count of 0 passes and gives an empty list.
        if (current < 0) return vorn::fail(no_value("current part"));
        if (count < 0) return vorn::fail(no_value("part count"));
        client::PartsReply reply;
        reply.current = static_cast<std::uint64_t>(current);
        for (int i = 0; i < count; ++i) {
            auto name = ffi::part_name(d, i);
            // One name or info that cannot be read fails the whole request, so a reply that goes
            // out has an entry for each part, in part order.
            if (!name) return vorn::fail(name.error());
            auto info = ffi::part_info(d, i);
            if (!info) return vorn::fail(info.error());
            reply.parts.push_back({Bytes(name->begin(), name->end()), Bytes(info->begin(), info->end())});
        }
        return reply.encode();
    });
}

Reply serve_set_part(const ffi::Office&, Payload payload) {
    auto request = client::SetPartRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    // 2147483647 still passes, while 2147483648 would not fit the int that set_part takes.
    if (request->part > 2'147'483'647)
        return vorn::fail(vorn::ErrorKind::Other, "out of range integral type conversion attempted");
    int part = static_cast<int>(request->part);
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        ffi::set_part(d, part);
        return Bytes{};
    });
}

Reply serve_view_area(const ffi::Office&, Payload payload) {
    auto request = client::ViewAreaRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    const std::uint64_t wire[] = {static_cast<std::uint64_t>(request->x),
                                  static_cast<std::uint64_t>(request->y),
                                  static_cast<std::uint64_t>(request->width),
                                  static_cast<std::uint64_t>(request->height),
                                  request->tile_pixels,
                                  static_cast<std::uint64_t>(request->tile_twips)};
    // Holds x, y, width, height, tile pixels and tile twips, in the order of wire. All six are
    // converted before the engine is touched, so one number out of range leaves both its zoom and
    // its visible area as they were.
    int v[6];
    for (int i = 0; i < 6; ++i) {
        auto n = signed_32(wire[i]);
        if (!n) return vorn::fail(n.error());
        v[i] = *n;
    }
    auto done = with_document(request->doc, [&](const ffi::Document& d) -> vorn::Status {
        ffi::set_client_zoom(d, v[4], v[4], v[5], v[5]);
        ffi::set_client_visible_area(d, v[0], v[1], v[2], v[3]);
        return {};
    });
    if (!done) return vorn::fail(done.error());
    // Kept only once the engine calls went through, so a request that failed does not change the
    // zoom that serve_document_size reports.
    set_tile_zoom(request->doc, v[4], v[5]);
    return Bytes{};
}

Reply serve_selection_text(const ffi::Office&, Payload payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    // Keys that moved the selection may still wait in the engine's queue.
    auto text = with_document(*doc, [&](const ffi::Document& d) -> vorn::Result<std::string> {
        if (auto settled = settle_input(*doc, d); !settled) return vorn::fail(settled.error());
        return ffi::text_selection(d);
    });
    if (!text) return vorn::fail(text.error());
    return client::SelectionTextReply{Bytes(text->begin(), text->end())}.encode();
}

Reply serve_author(const ffi::Office& office, Payload payload) {
    auto request = client::AuthorRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    if (auto set = ffi::set_option(office, "author", request->name); !set) return vorn::fail(set.error());
    // The engine ignores the office option: the author goes to every open document's
    // view, and to later loads.
    g_author = request->name;
    std::string arguments = author_arguments(*g_author);
    return worker_docs().with([&](DocTable& docs) -> Reply {
        // The first view that fails ends the loop: documents before it have the new author
        // already, and g_author keeps the name for later loads.
        for (const auto& [id, doc] : docs) {
            ffi::set_view(doc);
            if (auto done = ffi::initialize_for_rendering_with(doc, arguments); !done)
                return vorn::fail(done.error());
        }
        return Bytes{};
    });
}

Reply serve_complete_function(const ffi::Office&, Payload payload) {
    auto request = client::CompleteFunctionRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        if (auto done = ffi::complete_function(d, request->name); !done) return vorn::fail(done.error());
        return Bytes{};
    });
}

}  // namespace vorn_lok::worker
