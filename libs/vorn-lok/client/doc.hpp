#pragma once
// Document handles: every operation the window process performs on a document open in a worker, one
// request kind each, built on EngineClient::request. Callers hold "the worker lock" around every call on a
// client, except for the calls below that take the lock themselves (the geometry read and the two clipboard
// transfers): those must be made without holding it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-base/named_mutex.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/commands.hpp"

namespace vorn_lok::client {

class EngineClient;

// "the worker lock": the app's one engine client, which every request to the worker is made under.
using WorkerLock = vorn::Guarded<std::unique_ptr<EngineClient>>;
inline constexpr std::string_view kWorkerLockName = "the worker lock";

// What a clipboard read gives: Html carries the plain text offered with it (empty when none was), Image
// carries PNG file bytes.
struct ClipboardContent {
    enum class Kind { Html, Image, Text, Empty };
    Kind kind = Kind::Empty;
    std::string html;
    std::string text;
    std::string png;
    bool operator==(const ClipboardContent&) const = default;
};

// What a clipboard write offers: a text, HTML with its plain-text alternative, or PNG file bytes.
struct ClipboardWrite {
    enum class Kind { Text, Html, Png };
    Kind kind = Kind::Text;
    std::string text;
    std::string html;
    std::string png;
    bool operator==(const ClipboardWrite&) const = default;
};

// The desktop clipboard as the document handles use it. The system clipboard serves these calls on the UI
// thread, which may itself be waiting for "the worker lock": they are never made while it is held.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual vorn::Result<ClipboardContent> read() = 0;
    virtual vorn::Status write(const ClipboardWrite& content) = 0;
};

struct DocSize {
    std::uint64_t width = 0;  // twips
    std::uint64_t height = 0;
    bool operator==(const DocSize&) const = default;
};

struct SizeAndZoom {
    std::uint64_t width = 0;  // twips
    std::uint64_t height = 0;
    std::int32_t tile_pixels = 0;  // the tile width as last set by the view area, 0 when never set
    std::int32_t tile_twips = 0;
    bool operator==(const SizeAndZoom&) const = default;
};

// What the document view reads of a document's geometry.
struct DocGeometry {
    SizeAndZoom size;
    std::vector<TwipRect> pages;
    bool operator==(const DocGeometry&) const = default;
};

struct PageRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// The key that asked for a part step.
struct StepKey {
    std::uint32_t char_code = 0;
    std::int32_t key_code = 0;
};

// Where a part step ended: in the active text edit (the key went there), or at a new part.
struct PartStep {
    bool into_text_edit = false;
    std::uint64_t part = 0;
    bool operator==(const PartStep&) const = default;
};

// A command id with its value texts.
using CommandCall = commands::CommandCall;

// A paint's document area in twips and the pixels it fills.
struct TileArea {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::uint32_t pixel_width = 0, pixel_height = 0;
};

// One document open in one worker. A plain value: copies share nothing and own nothing. Every operation
// first checks that the handle belongs to the given client ("a document of another lok worker").
struct DocHandle {
    std::uint64_t worker = 0;          // the worker number of the client that opened it
    std::uint64_t doc = 0;             // the worker's document id
    std::uint64_t revision_stamp = 0;  // 0 from an open; the revision read by `revision`
    std::uint64_t doc_type = 0;        // 0 text, 1 spreadsheet, 2 presentation, 3 drawing, 4 other

    vorn::Result<DocSize> document_size(EngineClient& client) const;
    vorn::Result<SizeAndZoom> size_and_zoom(EngineClient& client) const;
    vorn::Status save_as(EngineClient& client, std::string_view url, std::string_view format) const;
    vorn::Status save_owned(EngineClient& client, std::string_view url, std::string_view format) const;
    // Leaves the feed only once the worker confirmed the close.
    vorn::Status close(EngineClient& client) const;
    vorn::Status mouse(EngineClient& client, std::int32_t type, std::int32_t x, std::int32_t y,
                       std::int32_t count, std::int32_t buttons, std::int32_t modifiers) const;
    vorn::Status key(EngineClient& client, std::uint32_t char_code, std::int32_t key_code) const;
    // The tile-invalidation count at paint time and the BGRA pixels, as the worker sent them.
    vorn::Result<TileReply> paint_tile(EngineClient& client, std::int32_t x, std::int32_t y,
                                       std::int32_t width, std::int32_t height, std::uint32_t canvas_width,
                                       std::uint32_t canvas_height) const;
    // Several paints sent together, each reply handed to `each` with its place as soon as it is read.
    void paint_tiles(EngineClient& client, std::span<const TileArea> areas,
                     const std::function<void(std::size_t, vorn::Result<TileReply>)>& each) const;
    // Validates every call before anything is sent; a call whose values name an item by number is checked
    // against the handle's revision stamp first ("stale: ..." when the document has moved on).
    vorn::Status run_commands(EngineClient& client, std::span<const CommandCall> calls) const;
    vorn::Status run_command(EngineClient& client, std::string_view id,
                             std::vector<std::string> values) const;
    vorn::Status text_input(EngineClient& client, bool end, std::string_view text) const;
    vorn::Result<std::vector<Flavour>> copy(EngineClient& client) const;
    vorn::Status paste(EngineClient& client, std::string_view mime, std::span<const std::uint8_t> data) const;
    vorn::Status cut(EngineClient& client) const;
    vorn::Result<std::string> command_values(EngineClient& client, std::string_view query) const;
    vorn::Result<std::vector<TwipRect>> page_rects(EngineClient& client) const;
    vorn::Status drag_graphic(EngineClient& client, std::int32_t start_x, std::int32_t start_y,
                              std::int32_t end_x, std::int32_t end_y) const;
    vorn::Status export_pdf(EngineClient& client, std::string_view url, std::optional<PageRange> pages,
                            bool comments_in_margin, bool tracked_changes, bool handouts) const;
    vorn::Status set_part(EngineClient& client, std::uint64_t part) const;
    vorn::Status set_view_area(EngineClient& client, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::uint32_t tile_pixels, std::int32_t tile_twips) const;
    vorn::Status complete_function(EngineClient& client, std::string_view name) const;
    // A copy of the handle stamped with the document's current revision.
    vorn::Result<DocHandle> revision(EngineClient& client) const;
    // Typed text, the end of its composition and the revision read after both, sent together: what
    // `text_input` (twice) and `revision` (its stamp) give.
    struct Typed {
        vorn::Status text;
        vorn::Status end;
        vorn::Result<std::uint64_t> revision;
    };
    Typed typed_text(EngineClient& client, std::string_view text) const;
    // A key and the revision read after it, sent together.
    std::pair<vorn::Status, vorn::Result<std::uint64_t>> key_and_revision(EngineClient& client,
                                                                          std::uint32_t char_code,
                                                                          std::int32_t key_code) const;
    vorn::Result<PartStep> step_part(EngineClient& client, std::int32_t step,
                                     std::optional<StepKey> key) const;

    // These take "the worker lock" for their requests only and talk to the clipboard outside it.
    // Pastes what the clipboard holds; an empty clipboard sends nothing.
    vorn::Status paste_clipboard(WorkerLock& lock, Clipboard& clipboard) const;
    // Copies the selection to the clipboard, then cuts it when asked; the copy id of an HTML copy.
    vorn::Result<std::optional<std::string>> copy_to_clipboard(WorkerLock& lock, Clipboard& clipboard,
                                                               bool cut) const;

    bool operator==(const DocHandle&) const = default;
};

// Under "the worker lock": the size with the tile zoom, then the page rectangles; the first failure.
vorn::Result<DocGeometry> read_view_geometry(WorkerLock& lock, const DocHandle& handle);

// What a copy's flavours put on the clipboard: an image when there is no text, else HTML (carrying the
// copy-id marker) with the text as its alternative, else the text; none when no flavour fits. The copy id
// is given for HTML only. A selection inside one paragraph travels as the run it is: the body of its HTML
// holds the paragraph's content without the paragraph around it.
struct ClipboardCopy {
    ClipboardWrite write;
    std::optional<std::string> copy_id;
};
std::optional<ClipboardCopy> clipboard_copy_of(std::span<const Flavour> flavours);

}  // namespace vorn_lok::client
