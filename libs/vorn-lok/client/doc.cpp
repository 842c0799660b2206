/*
 * Turns operations on a document into typed requests to a lok worker, decodes the replies into
 * handles, statuses and values, and moves selections between a document and the clipboard. An
 * operation first compares the handle's worker number with the client's, then encodes its request;
 * a failed request or decode comes back as an error. Opening enters the document in the client's
 * feed and a successful close takes it out. Operations given an EngineClient use it directly,
 * while those given a WorkerLock take the lock for each engine step and leave it while they use
 * the clipboard. HTML copies share one process-wide counter that makes their ids distinct.
 */
#include "vorn-lok/client/doc.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <string>
#include <string_view>

#include "vorn-ipc/utf8.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/review.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::client {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kClientTarget = "vorn_lok::client";
constexpr std::string_view kDocTarget = "vorn_lok::client::doc";
// Flavours are matched to these strings by plain equality, so a flavour named text/plain without
// the charset part is not taken as text.
constexpr std::string_view kPlainText = "text/plain;charset=utf-8";
constexpr std::string_view kHtml = "text/html";
constexpr std::string_view kPng = "image/png";
// A tile reply's invalidation count, the number in front of its pixels.
constexpr std::size_t kTileCountBytes = 8;

// Incremented by every HTML copy of the process.
std::atomic<std::uint64_t> g_copy_counter{0};

// Built anew for each failure, since typed_text and key_and_revision need one error per result
// they return.
vorn::Error other_worker() {
    return vorn::Error(vorn::ErrorKind::NotFound, "a document of another lok worker");
}

// A reply whose payload is not read, as a status.
vorn::Status status_of(vorn::Result<vorn_ipc::Bytes> reply) {
    if (!reply) return vorn::fail(std::move(reply.error()));
    return {};
}

// Request must offer a static kind and an encode method; the pair is all that goes to the client.
// The raw bytes come back undecoded, so callers choose between status_of, revision_in and a typed
// decode.
template <class Request>
vorn::Result<vorn_ipc::Bytes> send(EngineClient& client, const Request& request) {
    return client.request(Request::kind, request.encode());
}

// A request whose reply 100 carries nothing that is read.
template <class Request>
vorn::Status send_empty(EngineClient& client, const Request& request) {
    return status_of(send(client, request));
}

// Reply has to be named by the caller, as it cannot be deduced; Request is deduced from the
// argument. A failed request returns before decode, so an error here is either the request's own
// or one from decoding the payload.
template <class Reply, class Request>
vorn::Result<Reply> send_read(EngineClient& client, const Request& request) {
    auto reply = send(client, request);
    if (!reply) return vorn::fail(std::move(reply.error()));
    return Reply::decode(*reply);
}

// The revision a revision request's reply carries.
vorn::Result<std::uint64_t> revision_in(vorn::Result<vorn_ipc::Bytes> reply) {
    if (!reply) return vorn::fail(std::move(reply.error()));
    auto read = RevisionReply::decode(*reply);
    if (!read) return vorn::fail(std::move(read.error()));
    return read->revision;
}

// A clipboard failure as the handles report it: category other, the clipboard's text.
vorn::Error clipboard_error(const vorn::Error& e) { return vorn::Error::other(e.message); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The engine writes a selection as a document whose body holds whole blocks: one inside a paragraph comes
// as that paragraph (or heading), with a line break after its start tag and at times one before its end
// tag. Pasted into a paragraph, here or in another program, such a block splits it, and the line breaks
// (and the one after the body) read as spaces once the block is gone. A selection with no line break in its
// text is a run of text, so its body keeps the block's content alone; everything else stays as the engine
// wrote it.
std::string inline_run(std::string html, std::string_view text) {
    // An empty text tells nothing about line breaks, so the markup stays as it is.
    // clipboard_copy_of passes one when the selection came without a plain text flavour.
    if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return html;
    const auto body = html.find("<body");
    // Searching for the closing bracket from the body tag on skips any attributes it carries. With
    // no body tag the result stays npos and the check below returns the markup unchanged.
    const auto body_open = body == std::string::npos ? body : html.find('>', body);
    const auto body_close = html.rfind("</body>");
    if (body_open == std::string::npos || body_close == std::string::npos || body_close < body_open)
        return html;
    std::size_t start = body_open + 1;
    std::size_t end = body_close;
    while (start < end && is_space(html[start])) ++start;
    while (end > start && is_space(html[end - 1])) --end;
    // A view into html, so html must stay unmodified until the return statement has built the new
    // string.
    const std::string_view block(html.data() + start, end - start);
    std::string tag;
    if (block.starts_with("<p"))
        tag = "p";
    else if (block.size() > 3 && block.starts_with("<h") && block[2] >= '1' && block[2] <= '6')
        tag = std::string(block.substr(1, 2));
    // The character after the tag name must be a space or the closing bracket, which keeps longer
    // names out: a pre block starts like p but has r at index 2. The size test comes first so that
    // the index stays inside the block.
    if (tag.empty() || block.size() <= tag.size() + 1 ||
        (block[tag.size() + 1] != ' ' && block[tag.size() + 1] != '>'))
        return html;
    const std::string close = "</" + tag + ">";
    const auto content_at = block.find('>');
    // Once the block is known to end with the end tag it holds a closing bracket, so content_at is
    // not npos. The second test refuses a block whose first closing bracket belongs to that end
    // tag, where the length computed below would wrap around.
    if (!block.ends_with(close) || content_at + close.size() >= block.size()) return html;
    // For a plain p block around foo, the block is 10 characters, content_at is 2 and the end tag
    // has 4, so the content is 10 - 4 - 2 - 1 = 3 characters from position 3.
    std::string_view content = block.substr(content_at + 1, block.size() - close.size() - content_at - 1);
    // A second end tag inside the content means that the body holds several blocks of this kind,
    // such as two paragraphs in a row. Stripping the outer tags would then leave unbalanced
    // markup, so the html is returned untouched.
    if (content.find(close) != std::string_view::npos) return html;
    // At most one line break goes at each end; further ones belong to the content.
    for (std::string_view brk : {"\r\n", "\n"})
        if (content.starts_with(brk)) {
            content.remove_prefix(brk.size());
            break;
        }
    // The two-character break has to be tried first here: content ending in it also ends in a bare
    // line feed, and removing just that would leave the carriage return behind.
    for (std::string_view brk : {"\r\n", "\n"})
        if (content.ends_with(brk)) {
            content.remove_suffix(brk.size());
            break;
        }
    // White space after the body would be pasted as a space after the run.
    std::size_t after = body_close + 7;
    while (after < html.size() && is_space(html[after])) ++after;
    // The white space is dropped only when the html end tag follows it; any other tail is kept
    // from the body's end tag on. If the markup ends right after the body, after equals the size,
    // which compare accepts as a position.
    const std::string rest =
        html.compare(after, 7, "</html>") == 0 ? "</body>" + html.substr(after) : html.substr(body_close);
    return html.substr(0, body_open + 1) + std::string(content) + rest;
}

std::string text_of(const vorn_ipc::Bytes& data) {
    return vorn_ipc::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// Shared by all ways of opening. The document enters the feed only once the worker has answered
// with its number, and the handle starts with revision stamp 0 until revision() makes a stamped
// copy.
vorn::Result<DocHandle> opened(EngineClient& client, vorn::Result<OpenReply> reply) {
    if (!reply) return vorn::fail(std::move(reply.error()));
    client.feed()->insert(reply->doc);
    return DocHandle{client.worker_number(), reply->doc, 0, reply->doc_type};
}

// Runs `f` with the client under "the worker lock"; a lock that holds no client fails.
template <class F>
auto with_client(WorkerLock& lock, F&& f) -> decltype(f(std::declval<EngineClient&>())) {
    // The return type is spelled out because the two returns have different types, a bare failure
    // and whatever f yields; deduction would reject that. So f must return a Status or Result that
    // a failure converts to.
    return lock.with([&](std::unique_ptr<EngineClient>& client) -> decltype(f(*client)) {
        if (!client) return vorn::fail(vorn::ErrorKind::NotFound, "no lok worker runs");
        return f(*client);
    });
}

}  // namespace

// ---- Operations of the client ----

vorn::Result<DocHandle> EngineClient::open_with_password(std::string_view url, std::string_view password) {
    // An empty password is what open() sends, so both ways of opening use the same request and get
    // the same error mapping.
    auto reply = send_read<OpenReply>(*this, OpenRequest{std::string(url), std::string(password)});
    // The missing password is recognised by the exact message text. If the worker's wording
    // changes, callers get the original error kind instead of PermissionDenied.
    if (!reply && reply.error().message == "the document needs its password")
        return vorn::fail(vorn::ErrorKind::PermissionDenied, reply.error().message);
    return opened(*this, std::move(reply));
}

vorn::Result<DocHandle> EngineClient::open(std::string_view url) { return open_with_password(url, ""); }

vorn::Result<DocHandle> EngineClient::open_delimited(std::string_view url, char32_t separator,
                                                     std::optional<char32_t> quote, std::uint64_t encoding,
                                                     std::span<const std::uint64_t> column_types) {
    // A missing quote character travels as 0, so a caller passing 0 explicitly gets the same
    // request. The column types are copied into the request, and the caller's span need not
    // outlive the call.
    OpenDelimitedRequest request{std::string(url), separator, quote.value_or(0), encoding,
                                 std::vector<std::uint64_t>(column_types.begin(), column_types.end())};
    return opened(*this, send_read<OpenReply>(*this, request));
}

vorn::Status EngineClient::set_author(std::string name) {
    // Stored before the request goes out, so the client keeps the new author even when the worker
    // refuses it or cannot be reached.
    author_ = std::move(name);
    // The log line tells that an author was set but leaves out the name.
    logging::info(kClientTarget, "lok: the author is set");
    return send_empty(*this, AuthorRequest{*author_});
}

// ---- Operations of a handle ----

#define VORN_CHECK_WORKER(client) \
    if ((client).worker_number() != worker) return vorn::fail(other_worker())

// VORN_CHECK_WORKER returns from the function it stands in, so for a handle of another worker
// nothing after it is sent. It reads the member worker and therefore fits only methods of the
// handle, or lambdas inside them that capture this.
vorn::Result<DocSize> DocHandle::document_size(EngineClient& client) const {
    VORN_CHECK_WORKER(client);
    auto reply = send_read<DocumentSizeReply>(client, DocumentSizeRequest{doc});
    if (!reply) return vorn::fail(std::move(reply.error()));
    return DocSize{reply->width, reply->height};
}

// Same request as document_size, but the tile fields are used too. Each must pass to_i32, and if
// one does not, the whole call fails rather than returning a size without its zoom.
vorn::Result<SizeAndZoom> DocHandle::size_and_zoom(EngineClient& client) const {
    VORN_CHECK_WORKER(client);
    auto reply = send_read<DocumentSizeReply>(client, DocumentSizeRequest{doc});
    if (!reply) return vorn::fail(std::move(reply.error()));
    auto pixels = to_i32(reply->tile_pixels);
    if (!pixels) return vorn::fail(std::move(pixels.error()));
    auto twips = to_i32(reply->tile_twips);
    if (!twips) return vorn::fail(std::move(twips.error()));
    return SizeAndZoom{reply->width, reply->height, *pixels, *twips};
}

vorn::Status DocHandle::save_as(EngineClient& client, std::string_view url, std::string_view format) const {
    VORN_CHECK_WORKER(client);
    return send_empty(client, SaveAsRequest{doc, std::string(url), std::string(format), ""});
}

// Differs from save_as only in the options string, which save_as leaves empty.
vorn::Status DocHandle::save_owned(EngineClient& client, std::string_view url,
                                   std::string_view format) const {
    VORN_CHECK_WORKER(client);
    return send_empty(client, SaveAsRequest{doc, std::string(url), std::string(format), "TakeOwnership"});
}

vorn::Status DocHandle::close(EngineClient& client) const {
    VORN_CHECK_WORKER(client);
    // A failed close returns before the feed is touched, so the document stays registered there
    // and the handle can be closed again.
    if (auto closed = send_empty(client, CloseRequest{doc}); !closed) return closed;
    client.feed()->remove(doc);
    return {};
}

vorn::Status DocHandle::mouse(EngineClient& client, std::int32_t type, std::int32_t x, std::int32_t y,
                              std::int32_t count, std::int32_t buttons, std::int32_t modifiers) const {
    VORN_CHECK_WORKER(client);
    return send_empty(client, MouseRequest{doc, type, x, y, count, buttons, modifiers});
}

vorn::Status DocHandle::key(EngineClient& client, std::uint32_t char_code, std::int32_t key_code) const {
    VORN_CHECK_WORKER(client);
    return send_empty(client, KeyRequest{doc, char_code, key_code});
}

namespace {
// A tile reply read as its count and, apart from it, the pixels: they land in the reply's own buffer
// uncopied.
vorn::Result<TileReply> tile_of(vorn::Result<EngineClient::SplitReply> reply) {
    if (!reply) return vorn::fail(std::move(reply.error()));
    auto tile = TileReply::decode(reply->head);
    // Decoding sees just the count in the head, so the pixels have to be attached afterwards, and
    // only when a decoded reply exists to hold them.
    if (tile) tile->pixels = std::move(reply->tail);
    return tile;
}
}  // namespace

vorn::Result<TileReply> DocHandle::paint_tile(EngineClient& client, std::int32_t x, std::int32_t y,
                                              std::int32_t width, std::int32_t height,
                                              std::uint32_t canvas_width, std::uint32_t canvas_height) const {
    VORN_CHECK_WORKER(client);
    return tile_of(client.request_split(
        RequestKind::Tile, TileRequest{doc, x, y, width, height, canvas_width, canvas_height}.encode(),
        kTileCountBytes));
}

void DocHandle::paint_tiles(EngineClient& client, std::span<const TileArea> areas,
                            const std::function<void(std::size_t, vorn::Result<TileReply>)>& each) const {
    // The macro cannot serve here, as the function returns nothing. Instead each area gets its own
    // failure, so a caller that waits for one callback per area is not left short.
    if (client.worker_number() != worker) {
        for (std::size_t i = 0; i < areas.size(); ++i) each(i, vorn::fail(other_worker()));
        return;
    }
    std::vector<EngineClient::Pipelined> requests;
    // Requests are built in the order of the areas, which lets the index of a reply be passed on
    // to the callback as the index of its area.
    for (const TileArea& a : areas)
        requests.push_back(
            {RequestKind::Tile,
             TileRequest{doc, a.x, a.y, a.width, a.height, a.pixel_width, a.pixel_height}.encode()});
    client.request_all_split(requests, kTileCountBytes,
                             [&](std::size_t at, auto reply) { each(at, tile_of(std::move(reply))); });
}

vorn::Status DocHandle::run_commands(EngineClient& client, std::span<const CommandCall> calls) const {
    VORN_CHECK_WORKER(client);
    bool check_revision = false;
    // This first pass checks the whole batch before anything is sent: with an unknown id in the
    // third call, the first two do not run either.
    for (const auto& [id, values] : calls) {
        auto spec = commands::find_command(id);
        if (!spec) return vorn::fail(std::move(spec.error()));
        // Validation only: the worker rebuilds the arguments from its own copy of the table.
        if (auto built = commands::build_command_arguments(**spec, values); !built)
            return vorn::fail(std::move(built.error()));
        // One command that needs the check is enough to demand it for the batch, and once set the
        // flag stays set.
        check_revision = check_revision || commands::needs_revision_check(**spec, values);
    }
    if (calls.empty()) return {};
    // The revision is required once, ahead of the first command and not between commands. The
    // stamp is the handle's own, so callers use the handle that revision() returned for the state
    // they looked at.
    if (check_revision) {
        if (auto current = send_empty(client, RequireRevisionRequest{doc, revision_stamp}); !current)
            return current;
    }
    // The commands run one request at a time and stop at the first failure. Those that ran before
    // it are not rolled back, so an error here can mean that part of the batch was applied.
    for (const auto& [id, values] : calls) {
        if (auto ran = send_empty(client, CommandRequest{doc, id, values}); !ran) return ran;
    }
    return {};
}

vorn::Status DocHandle::run_command(EngineClient& client, std::string_view id,
                                    std::vector<std::string> values) const {
    // The call lives on this stack frame and the span only views it, which works because
    // run_commands finishes with it before returning.
    CommandCall call{std::string(id), std::move(values)};
    return run_commands(client, std::span<const CommandCall>(&call, 1));
}

vorn::Status DocHandle::text_input(EngineClient& client, bool end, std::string_view text) const {
    VORN_CHECK_WORKER(client);
    // Text goes out with type 0 and the end of an input with type 2; typed_text sends the same two
    // types as a pair.
    return send_empty(client, TextInputRequest{doc, end ? 2u : 0u, std::string(text)});
}

vorn::Result<std::vector<Flavour>> DocHandle::copy(EngineClient& client) const {
    VORN_CHECK_WORKER(client);
    auto reply = send_read<CopyReply>(client, CopyRequest{doc});
    if (!reply) return vorn::fail(std::move(reply.error()));
    return std::move(reply->flavours);
}

vorn::Status DocHandle::paste(EngineClient& client, std::string_view mime,
                              std::span<const std::uint8_t> data) const {
    VORN_CHECK_WORKER(client);
    return send_empty(client,
                      PasteRequest{doc, std::string(mime), vorn_ipc::Bytes(data.begin(), data.end())});
}

vorn::Status DocHandle::cut(EngineClient& client) const {
    VORN_CHECK_WORKER(client);
    return send_empty(client, CutRequest{doc});
}

vorn::Result<std::string> DocHandle::command_values(EngineClient& client, std::string_view query) const {
    VORN_CHECK_WORKER(client);
    auto reply = send_read<CommandValuesReply>(client, CommandValuesRequest{doc, std::string(query)});
    if (!reply) return vorn::fail(std::move(reply.error()));
    return std::move(reply->json);
}

vorn::Result<std::vector<TwipRect>> DocHandle::page_rects(EngineClient& client) const {
    VORN_CHECK_WORKER(client);
    auto reply = send_read<PageRectsReply>(client, PageRectsRequest{doc});
    if (!reply) return vorn::fail(std::move(reply.error()));
    // The reply carries the rectangles as text, so parsing them is a second place where this call
    // can fail.
    return review::read_page_rects(reply->text);
}

vorn::Status DocHandle::drag_graphic(EngineClient& client, std::int32_t start_x, std::int32_t start_y,
                                     std::int32_t end_x, std::int32_t end_y) const {
    VORN_CHECK_WORKER(client);
    // The drag is two requests, type 0 at the start point and type 1 at the end point. If the
    // first fails the second is not sent.
    if (auto started = send_empty(client, GraphicSelectionRequest{doc, 0, start_x, start_y}); !started)
        return started;
    return send_empty(client, GraphicSelectionRequest{doc, 1, end_x, end_y});
}

vorn::Status DocHandle::export_pdf(EngineClient& client, std::string_view url, std::optional<PageRange> pages,
                                   bool comments_in_margin, bool tracked_changes, bool handouts) const {
    VORN_CHECK_WORKER(client);
    // Without a range, the first and last page of a default PageRange are sent, so its defaults
    // decide what is exported.
    PageRange range = pages.value_or(PageRange{});
    return send_empty(client, ExportPdfRequest{doc, std::string(url), range.first, range.last,
                                               comments_in_margin, tracked_changes, handouts ? 1u : 0u});
}

vorn::Status DocHandle::set_part(EngineClient& client, std::uint64_t part) const {
    VORN_CHECK_WORKER(client);
    return send_empty(client, SetPartRequest{doc, part});
}

vorn::Status DocHandle::set_view_area(EngineClient& client, std::int32_t x, std::int32_t y,
                                      std::int32_t width, std::int32_t height, std::uint32_t tile_pixels,
                                      std::int32_t tile_twips) const {
    VORN_CHECK_WORKER(client);
    return send_empty(client, ViewAreaRequest{doc, x, y, width, height, tile_pixels, tile_twips});
}

vorn::Status DocHandle::complete_function(EngineClient& client, std::string_view name) const {
    VORN_CHECK_WORKER(client);
    logging::info(kDocTarget, "lok: completes a function");
    return send_empty(client, CompleteFunctionRequest{doc, std::string(name)});
}

vorn::Result<DocHandle> DocHandle::revision(EngineClient& client) const {
    VORN_CHECK_WORKER(client);
    auto read = revision_in(send(client, RevisionRequest{doc}));
    if (!read) return vorn::fail(std::move(read.error()));
    // The stamp goes into a copy, and this handle keeps its old one. Commands that need the check
    // must be run through the returned handle to be held to the revision just read.
    DocHandle stamped = *this;
    stamped.revision_stamp = *read;
    return stamped;
}

DocHandle::Typed DocHandle::typed_text(EngineClient& client, std::string_view text) const {
    if (client.worker_number() != worker)
        return {vorn::fail(other_worker()), vorn::fail(other_worker()), vorn::fail(other_worker())};
    // Three requests go out in one batch: the text, the end of the input with empty text, and the
    // revision. The revision comes last so that it is asked for after the input.
    const std::array<EngineClient::Pipelined, 3> requests{{
        {RequestKind::TextInput, TextInputRequest{doc, 0, std::string(text)}.encode()},
        {RequestKind::TextInput, TextInputRequest{doc, 2, {}}.encode()},
        {RequestKind::Revision, RevisionRequest{doc}.encode()},
    }};
    auto replies = client.request_all(requests);
    // Replies are matched to requests by position, so a change to the array above needs the same
    // change here. Each result stands alone; a failed input does not hide the revision.
    return {status_of(std::move(replies[0])), status_of(std::move(replies[1])),
            revision_in(std::move(replies[2]))};
}

std::pair<vorn::Status, vorn::Result<std::uint64_t>> DocHandle::key_and_revision(
    EngineClient& client, std::uint32_t char_code, std::int32_t key_code) const {
    if (client.worker_number() != worker) return {vorn::fail(other_worker()), vorn::fail(other_worker())};
    // Same pattern as typed_text with two requests: the key first, then the revision, read back by
    // position.
    const std::array<EngineClient::Pipelined, 2> requests{{
        {RequestKind::Key, KeyRequest{doc, char_code, key_code}.encode()},
        {RequestKind::Revision, RevisionRequest{doc}.encode()},
    }};
    auto replies = client.request_all(requests);
    return {status_of(std::move(replies[0])), revision_in(std::move(replies[1]))};
}

vorn::Result<PartStep> DocHandle::step_part(EngineClient& client, std::int32_t step,
                                            std::optional<StepKey> key) const {
    VORN_CHECK_WORKER(client);
    StepKey k = key.value_or(StepKey{});
    auto reply = send_read<StepPartReply>(client, StepPartRequest{doc, step, k.char_code, k.key_code});
    if (!reply) return vorn::fail(std::move(reply.error()));
    // A negative part is a signal rather than a number and must be caught before the cast, which
    // would turn it into a huge unsigned value. A reply of -1 gives {true, 0}, a reply of 3 gives
    // {false, 3}.
    if (reply->part < 0) return PartStep{true, 0};
    return PartStep{false, static_cast<std::uint64_t>(reply->part)};
}

vorn::Status DocHandle::paste_clipboard(WorkerLock& lock, Clipboard& clipboard) const {
    // A foreign handle fails before the clipboard is read, as every operation refuses it first.
    auto ours = with_client(lock, [&](EngineClient& client) -> vorn::Status {
        // Inside the lambda the macro returns from the lambda alone, so its status is tested again
        // after the lock is released.
        VORN_CHECK_WORKER(client);
        return {};
    });
    if (!ours) return ours;
    auto content = clipboard.read();
    if (!content) return vorn::fail(clipboard_error(content.error()));
    std::string_view mime;
    // Points into content, which therefore has to live until the paste at the end is done.
    const std::string* data = nullptr;
    switch (content->kind) {
        case ClipboardContent::Kind::Text:
            mime = kPlainText;
            data = &content->text;
            break;
        case ClipboardContent::Kind::Html:
            mime = kHtml;
            data = &content->html;
            break;
        case ClipboardContent::Kind::Image:
            mime = kPng;
            data = &content->png;
            break;
        case ClipboardContent::Kind::Empty:
            // An empty clipboard counts as success, and no request is sent.
            return {};
    }
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data->data()), data->size());
    // The lock was free while the clipboard was read, so another worker may be running by now.
    // paste compares the worker number again and refuses in that case.
    return with_client(lock, [&](EngineClient& client) { return paste(client, mime, bytes); });
}

// Picks one clipboard format from the flavours. An image without text wins even if HTML is there;
// otherwise HTML is preferred, with the text beside it, then text alone. With none of the three
// there is nothing to write and the result is nullopt.
std::optional<ClipboardCopy> clipboard_copy_of(std::span<const Flavour> flavours) {
    const Flavour* text = nullptr;
    const Flavour* image = nullptr;
    const Flavour* html = nullptr;
    for (const Flavour& f : flavours) {
        // The first flavour of each type is kept and later duplicates are ignored.
        if (!text && f.mime == kPlainText) text = &f;
        if (!image && f.mime == kPng) image = &f;
        if (!html && f.mime == kHtml) html = &f;
    }
    ClipboardCopy copy;
    if (!text && image) {
        copy.write = {ClipboardWrite::Kind::Png, {}, {}, std::string(image->data.begin(), image->data.end())};
    } else if (html) {
        // fetch_add returns the value before the increment, so the first HTML copy of process 4321
        // gets the id 4321-0. The atomic counter keeps ids distinct between threads, the process
        // id between running processes.
        std::string id = fmt::format("{}-{}", ::getpid(), g_copy_counter.fetch_add(1));
        std::string plain = text ? text_of(text->data) : std::string();
        // Must run before plain is moved into the write below, since it reads the text to decide
        // whether the block tags go.
        std::string markup = inline_run(text_of(html->data), plain);
        copy.write = {ClipboardWrite::Kind::Html,
                      std::move(plain),
                      fmt::format("{}<!--vorn-copy:{}-->", markup, id),
                      {}};
        // Only HTML copies get an id, because only they can carry it, in the comment appended to
        // the markup.
        copy.copy_id = std::move(id);
    } else if (text) {
        copy.write = {ClipboardWrite::Kind::Text, text_of(text->data), {}, {}};
    } else {
        return std::nullopt;
    }
    return copy;
}

vorn::Result<std::optional<std::string>> DocHandle::copy_to_clipboard(WorkerLock& lock, Clipboard& clipboard,
                                                                      bool cut_after) const {
    auto flavours = with_client(lock, [&](EngineClient& client) { return copy(client); });
    if (!flavours) return vorn::fail(std::move(flavours.error()));
    auto chosen = clipboard_copy_of(*flavours);
    // Nothing to copy returns an empty id, as text and image copies do, so an empty result does
    // not tell whether the clipboard was written. The cut is skipped as well.
    if (!chosen) return std::optional<std::string>();
    // Writing comes before cutting, so when the clipboard refuses the content the selection is
    // still in the document.
    if (auto written = clipboard.write(chosen->write); !written)
        return vorn::fail(clipboard_error(written.error()));
    if (cut_after) {
        // The cut takes the lock anew. If it fails the call reports the error, but the clipboard
        // already holds the copy.
        if (auto cutted = with_client(lock, [&](EngineClient& client) { return cut(client); }); !cutted)
            return vorn::fail(std::move(cutted.error()));
    }
    return std::move(chosen->copy_id);
}

vorn::Result<DocGeometry> read_view_geometry(WorkerLock& lock, const DocHandle& handle) {
    // Both requests run under one hold of the lock, so no other user of the lock can change the
    // document between reading its size and its page rectangles.
    return with_client(lock, [&](EngineClient& client) -> vorn::Result<DocGeometry> {
        auto size = handle.size_and_zoom(client);
        if (!size) return vorn::fail(std::move(size.error()));
        auto pages = handle.page_rects(client);
        if (!pages) return vorn::fail(std::move(pages.error()));
        return DocGeometry{*size, std::move(*pages)};
    });
}

#undef VORN_CHECK_WORKER

}  // namespace vorn_lok::client
