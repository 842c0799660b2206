#pragma once
// The engine protocol's table: every request kind with its payload, and the payload of its reply 100.
// Each payload type lists its fields once; `encode` and `decode` are one template over that list, so the
// window side (building requests, reading replies) and the worker (reading requests, building replies) share
// one layout.
//
// Numbers keep their wire form: fields the table sends sign-extended (coordinates, key codes, steps) are
// std::int64_t, the others std::uint64_t. Callers narrow them by their own rules (`to_i32`, `to_u32`).
// Decoding reads the fields in order; the first that is missing or malformed fails the whole payload with
// the codec's error ("a short frame", "payload is no text"). Bytes after the last field are ignored.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-ipc/fields.hpp"
#include "vorn-ipc/io.hpp"

namespace vorn_lok::client {

using Payload = std::span<const std::uint8_t>;

enum class RequestKind : std::uint8_t {
    VersionInfo = 1,
    Open = 2,
    DocumentSize = 3,
    SaveAs = 4,
    Close = 5,
    Shutdown = 6,
    SelfCheck = 7,
    Mouse = 8,
    RunMacro = 10,
    Key = 11,
    Tile = 12,
    Command = 14,
    TextInput = 15,
    Copy = 16,
    Paste = 17,
    Cut = 18,
    CommandValues = 19,
    PageRects = 20,
    GraphicSelection = 21,
    ExportPdf = 22,
    Parts = 23,
    SetPart = 24,
    ViewArea = 25,
    SelectionText = 26,
    Author = 27,
    CompleteFunction = 28,
    OpenDelimited = 29,
    ExportText = 30,
    PartPicture = 31,
    SlideLayers = 32,
    RequireRevision = 33,
    Revision = 34,
    LayerPiece = 35,
    StepPart = 36,
};

enum class ReplyKind : std::uint8_t {
    Data = 100,   // 'd': the reply payload of the request's kind
    Error = 101,  // 'e': one text, the failure's message
};

// Pushed document state records travel as frames of this kind with id 0; a request of this kind is refused.
inline constexpr std::uint8_t kStateRecordKind = 13;
inline constexpr std::uint64_t kPushedId = 0;

// The kinds after which the worker raises the document's revision (a mouse move with no button held
// excepted): 8, 11, 14, 15, 17, 18, 21, 28 and 36.
inline constexpr std::uint64_t kRevisionBumpMask = 0x101026c900;

constexpr std::uint8_t kind_byte(RequestKind kind) { return static_cast<std::uint8_t>(kind); }
constexpr std::uint8_t kind_byte(ReplyKind kind) { return static_cast<std::uint8_t>(kind); }
// Whether the byte names one of the request kinds of the table (9 and 13 are no requests).
bool is_request_kind(std::uint8_t kind);
constexpr bool bumps_revision(std::uint8_t kind) {
    return kind < 64 && ((kRevisionBumpMask >> kind) & 1) != 0;
}

// Narrowing of a wire number: the value must be a signed (or unsigned) 32-bit value, else Other "out of
// range integral type conversion attempted".
vorn::Result<std::int32_t> to_i32(std::int64_t value);
vorn::Result<std::uint32_t> to_u32(std::uint64_t value);

// Declares a payload type's wire fields in order (see vorn-ipc/fields.hpp) and its encode and decode over
// them: adding a field is adding its name here.
#define VORN_LOK_MESSAGE(Type, ...)                                                                      \
    VORN_IPC_FIELDS(__VA_ARGS__);                                                                        \
    vorn_ipc::Bytes encode() const { return vorn_ipc::encode_fields(*this); }                            \
    static vorn::Result<Type> decode(Payload payload) { return vorn_ipc::decode_fields<Type>(payload); } \
    bool operator==(const Type&) const = default

// ---- Payload shapes shared by several kinds ----

// A request with no fields (kinds 1 and 6): a frame of length 0.
template <RequestKind K>
struct NoFieldsRequest {
    static constexpr RequestKind kind = K;
    VORN_LOK_MESSAGE(NoFieldsRequest);
};

// A request that names a document and nothing else; every kind of this shape has the same bytes.
vorn_ipc::Bytes encode_doc(std::uint64_t doc);
vorn::Result<std::uint64_t> decode_doc(Payload payload);

template <RequestKind K>
struct DocRequest {
    static constexpr RequestKind kind = K;
    std::uint64_t doc = 0;
    VORN_LOK_MESSAGE(DocRequest, doc);
};

// A reply 100 with an empty payload; whatever it carries is ignored.
struct EmptyReply {
    VORN_LOK_MESSAGE(EmptyReply);
};

// A reply 101: the worker's failure text, without a category.
struct ErrorReply {
    std::string message;
    VORN_LOK_MESSAGE(ErrorReply, message);
};

// ---- Requests, in kind order ----

using VersionInfoRequest = NoFieldsRequest<RequestKind::VersionInfo>;  // 1

struct OpenRequest {  // 2
    static constexpr RequestKind kind = RequestKind::Open;
    std::string url;
    std::string password;  // empty for none
    VORN_LOK_MESSAGE(OpenRequest, url, password);
};

using DocumentSizeRequest = DocRequest<RequestKind::DocumentSize>;  // 3

struct SaveAsRequest {  // 4
    static constexpr RequestKind kind = RequestKind::SaveAs;
    std::uint64_t doc = 0;
    std::string url;
    std::string format;
    std::string option;  // empty or "TakeOwnership"
    VORN_LOK_MESSAGE(SaveAsRequest, doc, url, format, option);
};

using CloseRequest = DocRequest<RequestKind::Close>;             // 5
using ShutdownRequest = NoFieldsRequest<RequestKind::Shutdown>;  // 6

struct SelfCheckRequest {  // 7
    static constexpr RequestKind kind = RequestKind::SelfCheck;
    std::string url;
    VORN_LOK_MESSAGE(SelfCheckRequest, url);
};

struct MouseRequest {  // 8
    static constexpr RequestKind kind = RequestKind::Mouse;
    std::uint64_t doc = 0;
    std::int64_t type = 0;  // 0 press, 1 release, 2 move
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t count = 0;
    std::int64_t buttons = 0;
    std::int64_t modifiers = 0;
    VORN_LOK_MESSAGE(MouseRequest, doc, type, x, y, count, buttons, modifiers);
};

struct RunMacroRequest {  // 10
    static constexpr RequestKind kind = RequestKind::RunMacro;
    std::string url;
    VORN_LOK_MESSAGE(RunMacroRequest, url);
};

struct KeyRequest {  // 11
    static constexpr RequestKind kind = RequestKind::Key;
    std::uint64_t doc = 0;
    std::uint64_t char_code = 0;
    std::int64_t key_code = 0;
    VORN_LOK_MESSAGE(KeyRequest, doc, char_code, key_code);
};

struct TileRequest {  // 12
    static constexpr RequestKind kind = RequestKind::Tile;
    std::uint64_t doc = 0;
    std::int64_t x = 0;  // the tile's area in twips
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t canvas_width = 0;  // pixels
    std::uint64_t canvas_height = 0;
    VORN_LOK_MESSAGE(TileRequest, doc, x, y, width, height, canvas_width, canvas_height);
};

struct CommandRequest {  // 14
    static constexpr RequestKind kind = RequestKind::Command;
    std::uint64_t doc = 0;
    std::string command;  // a command id of the command table, such as "table.insert"
    std::vector<std::string> args;
    VORN_LOK_MESSAGE(CommandRequest, doc, command, args);
};

struct TextInputRequest {  // 15
    static constexpr RequestKind kind = RequestKind::TextInput;
    std::uint64_t doc = 0;
    std::uint64_t type = 0;  // 0 composing, 2 end of input
    std::string text;
    VORN_LOK_MESSAGE(TextInputRequest, doc, type, text);
};

using CopyRequest = DocRequest<RequestKind::Copy>;  // 16

struct PasteRequest {  // 17
    static constexpr RequestKind kind = RequestKind::Paste;
    std::uint64_t doc = 0;
    std::string mime;  // "text/plain;charset=utf-8", "text/html" or "image/png"
    vorn_ipc::Bytes data;
    VORN_LOK_MESSAGE(PasteRequest, doc, mime, data);
};

using CutRequest = DocRequest<RequestKind::Cut>;  // 18

struct CommandValuesRequest {  // 19
    static constexpr RequestKind kind = RequestKind::CommandValues;
    std::uint64_t doc = 0;
    std::string query;  // a ".uno:" command name, optionally "?" and arguments
    VORN_LOK_MESSAGE(CommandValuesRequest, doc, query);
};

using PageRectsRequest = DocRequest<RequestKind::PageRects>;  // 20

struct GraphicSelectionRequest {  // 21
    static constexpr RequestKind kind = RequestKind::GraphicSelection;
    std::uint64_t doc = 0;
    std::uint64_t type = 0;  // 0 start, 1 end
    std::int64_t x = 0;
    std::int64_t y = 0;
    VORN_LOK_MESSAGE(GraphicSelectionRequest, doc, type, x, y);
};

struct ExportPdfRequest {  // 22
    static constexpr RequestKind kind = RequestKind::ExportPdf;
    std::uint64_t doc = 0;
    std::string url;
    std::uint64_t first_page = 0;  // both 0: every page
    std::uint64_t last_page = 0;
    bool comments_in_margin = false;
    bool tracked_changes = false;
    std::uint64_t handouts = 0;
    VORN_LOK_MESSAGE(ExportPdfRequest, doc, url, first_page, last_page, comments_in_margin, tracked_changes,
                     handouts);
};

using PartsRequest = DocRequest<RequestKind::Parts>;  // 23

struct SetPartRequest {  // 24
    static constexpr RequestKind kind = RequestKind::SetPart;
    std::uint64_t doc = 0;
    std::uint64_t part = 0;
    VORN_LOK_MESSAGE(SetPartRequest, doc, part);
};

struct ViewAreaRequest {  // 25
    static constexpr RequestKind kind = RequestKind::ViewArea;
    std::uint64_t doc = 0;
    std::int64_t x = 0;  // the visible area in twips
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t tile_pixels = 0;
    std::int64_t tile_twips = 0;
    VORN_LOK_MESSAGE(ViewAreaRequest, doc, x, y, width, height, tile_pixels, tile_twips);
};

using SelectionTextRequest = DocRequest<RequestKind::SelectionText>;  // 26

struct AuthorRequest {  // 27
    static constexpr RequestKind kind = RequestKind::Author;
    std::string name;
    VORN_LOK_MESSAGE(AuthorRequest, name);
};

struct CompleteFunctionRequest {  // 28
    static constexpr RequestKind kind = RequestKind::CompleteFunction;
    std::uint64_t doc = 0;
    std::string name;
    VORN_LOK_MESSAGE(CompleteFunctionRequest, doc, name);
};

struct OpenDelimitedRequest {  // 29
    static constexpr RequestKind kind = RequestKind::OpenDelimited;
    std::string url;
    std::uint64_t separator = 0;              // a Unicode code point
    std::uint64_t quote = 0;                  // a code point, 0 for none
    std::uint64_t encoding = 0;               // index 0 to 8
    std::vector<std::uint64_t> column_types;  // each 0 to 5
    VORN_LOK_MESSAGE(OpenDelimitedRequest, url, separator, quote, encoding, column_types);
};

struct ExportTextRequest {  // 30
    static constexpr RequestKind kind = RequestKind::ExportText;
    std::uint64_t doc = 0;
    std::string url;
    std::uint64_t separator = 0;  // a Unicode code point
    VORN_LOK_MESSAGE(ExportTextRequest, doc, url, separator);
};

struct PartPictureRequest {  // 31
    static constexpr RequestKind kind = RequestKind::PartPicture;
    std::uint64_t doc = 0;
    std::uint64_t part = 0;
    std::uint64_t mode = 0;   // 0 or 1
    std::uint64_t width = 0;  // pixels
    std::uint64_t height = 0;
    VORN_LOK_MESSAGE(PartPictureRequest, doc, part, mode, width, height);
};

struct SlideLayersRequest {  // 32
    static constexpr RequestKind kind = RequestKind::SlideLayers;
    std::uint64_t doc = 0;
    std::uint64_t slide = 0;
    std::uint64_t width = 0;  // pixels
    std::uint64_t height = 0;
    VORN_LOK_MESSAGE(SlideLayersRequest, doc, slide, width, height);
};

struct RequireRevisionRequest {  // 33
    static constexpr RequestKind kind = RequestKind::RequireRevision;
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    VORN_LOK_MESSAGE(RequireRevisionRequest, doc, revision);
};

using RevisionRequest = DocRequest<RequestKind::Revision>;  // 34

struct LayerPieceRequest {  // 35
    static constexpr RequestKind kind = RequestKind::LayerPiece;
    std::uint64_t doc = 0;
    std::uint64_t layer = 0;
    std::uint64_t offset = 0;  // bytes
    VORN_LOK_MESSAGE(LayerPieceRequest, doc, layer, offset);
};

struct StepPartRequest {  // 36
    static constexpr RequestKind kind = RequestKind::StepPart;
    std::uint64_t doc = 0;
    std::int64_t step = 0;
    std::uint64_t char_code = 0;  // 0 when no key asked for the step
    std::int64_t key_code = 0;
    VORN_LOK_MESSAGE(StepPartRequest, doc, step, char_code, key_code);
};

// ---- Replies 100 with a payload ----

struct VersionInfoReply {  // 1: a JSON object
    std::string info;
    VORN_LOK_MESSAGE(VersionInfoReply, info);
};

struct OpenReply {  // 2 and 29
    std::uint64_t doc = 0;
    std::uint64_t doc_type = 0;  // LibreOfficeKit's document type, sign-extended
    VORN_LOK_MESSAGE(OpenReply, doc, doc_type);
};

struct DocumentSizeReply {    // 3
    std::uint64_t width = 0;  // twips
    std::uint64_t height = 0;
    std::int64_t tile_pixels = 0;  // as last set by kind 25, 0 when never set
    std::int64_t tile_twips = 0;
    VORN_LOK_MESSAGE(DocumentSizeReply, width, height, tile_pixels, tile_twips);
};

struct SelfCheckReply {  // 7
    std::uint64_t red_pixels = 0;
    VORN_LOK_MESSAGE(SelfCheckReply, red_pixels);
};

// 12: the invalidation count, then the pixels with no length field (BGRA, rows from the top). The worker
// can paint in place: put_u64 the count into a PayloadBuilder, then paint into `grow(width * height * 4)`.
struct TileReply {
    std::uint64_t invalidations = 0;
    vorn_ipc::Bytes pixels;
    VORN_LOK_MESSAGE(TileReply, invalidations, vorn_ipc::rest(pixels));
};

struct Flavour {
    std::string mime;
    vorn_ipc::Bytes data;
    VORN_IPC_FIELDS(mime, data);
    bool operator==(const Flavour&) const = default;
};

struct CopyReply {  // 16
    std::vector<Flavour> flavours;
    VORN_LOK_MESSAGE(CopyReply, flavours);
};

struct CommandValuesReply {  // 19: a JSON text
    std::string json;
    VORN_LOK_MESSAGE(CommandValuesReply, json);
};

struct PageRectsReply {  // 20: "x, y, width, height" per page, pages separated by ";"
    std::string text;
    VORN_LOK_MESSAGE(PageRectsReply, text);
};

struct PartInfo {
    vorn_ipc::Bytes name;
    vorn_ipc::Bytes info;  // JSON
    VORN_IPC_FIELDS(name, info);
    bool operator==(const PartInfo&) const = default;
};

struct PartsReply {  // 23: the current part, the count, then name and information per part
    std::uint64_t current = 0;
    std::vector<PartInfo> parts;
    VORN_LOK_MESSAGE(PartsReply, current, parts);
};

struct SelectionTextReply {  // 26: plain UTF-8 text as a byte string
    vorn_ipc::Bytes text;
    VORN_LOK_MESSAGE(SelectionTextReply, text);
};

struct PartPictureReply {  // 31: pixels only, filling the whole payload
    vorn_ipc::Bytes pixels;
    VORN_LOK_MESSAGE(PartPictureReply, vorn_ipc::rest(pixels));
};

struct SlideLayer {
    vorn_ipc::Bytes message;
    bool has_pixels = false;
    VORN_IPC_FIELDS(message, has_pixels);
    bool operator==(const SlideLayer&) const = default;
};

struct SlideLayersReply {  // 32
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::vector<SlideLayer> layers;
    VORN_LOK_MESSAGE(SlideLayersReply, width, height, layers);
};

struct RevisionReply {  // 34
    std::uint64_t revision = 0;
    VORN_LOK_MESSAGE(RevisionReply, revision);
};

inline constexpr std::size_t kLayerPieceMax = 16'777'216;

struct LayerPieceReply {      // 35
    std::uint64_t total = 0;  // the layer's whole length in bytes
    vorn_ipc::Bytes piece;    // at most kLayerPieceMax bytes from the offset
    VORN_LOK_MESSAGE(LayerPieceReply, total, piece);
};

struct StepPartReply {      // 36
    std::int64_t part = 0;  // the new part, or -1 when the key went into an active text edit
    VORN_LOK_MESSAGE(StepPartReply, part);
};

#undef VORN_LOK_MESSAGE

}  // namespace vorn_lok::client
