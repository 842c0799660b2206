#include "vorn-lok/client/frames.hpp"

#include <limits>

#include "vorn-ipc/payload.hpp"

namespace vorn_lok::client {

using vorn_ipc::Bytes;
using vorn_ipc::FieldReader;
using vorn_ipc::PayloadBuilder;

namespace {

// The least bytes one list item takes on the wire, for the reservation cap of huge counts.
constexpr std::size_t kNumber = 8;
constexpr std::size_t kString = 4;

void put_i64(PayloadBuilder& b, std::int64_t v) { b.put_u64(static_cast<std::uint64_t>(v)); }

}  // namespace

bool is_request_kind(std::uint8_t kind) { return kind >= 1 && kind <= 36 && kind != 9 && kind != 13; }

vorn::Result<std::int32_t> to_i32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return vorn::fail(vorn_ipc::out_of_range());
    return static_cast<std::int32_t>(value);
}

vorn::Result<std::uint32_t> to_u32(std::uint64_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max()) return vorn::fail(vorn_ipc::out_of_range());
    return static_cast<std::uint32_t>(value);
}

Bytes encode_doc(std::uint64_t doc) {
    PayloadBuilder b;
    b.put_u64(doc);
    return b.take();
}

vorn::Result<std::uint64_t> decode_doc(Payload payload) {
    FieldReader r(payload);
    std::uint64_t doc = r.u64();
    return r.finish(doc);
}

Bytes ErrorReply::encode() const {
    PayloadBuilder b;
    b.put_text(message);
    return b.take();
}

vorn::Result<ErrorReply> ErrorReply::decode(Payload payload) {
    FieldReader r(payload);
    ErrorReply v;
    v.message = r.text();
    return r.finish(std::move(v));
}

// ---- Requests ----

Bytes OpenRequest::encode() const {
    PayloadBuilder b;
    b.put_text(url);
    b.put_text(password);
    return b.take();
}

vorn::Result<OpenRequest> OpenRequest::decode(Payload payload) {
    FieldReader r(payload);
    OpenRequest v;
    v.url = r.text();
    v.password = r.text();
    return r.finish(std::move(v));
}

Bytes SaveAsRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_text(url);
    b.put_text(format);
    b.put_text(option);
    return b.take();
}

vorn::Result<SaveAsRequest> SaveAsRequest::decode(Payload payload) {
    FieldReader r(payload);
    SaveAsRequest v;
    v.doc = r.u64();
    v.url = r.text();
    v.format = r.text();
    v.option = r.text();
    return r.finish(std::move(v));
}

Bytes SelfCheckRequest::encode() const {
    PayloadBuilder b;
    b.put_text(url);
    return b.take();
}

vorn::Result<SelfCheckRequest> SelfCheckRequest::decode(Payload payload) {
    FieldReader r(payload);
    SelfCheckRequest v;
    v.url = r.text();
    return r.finish(std::move(v));
}

Bytes MouseRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    for (std::int64_t n : {type, x, y, count, buttons, modifiers}) put_i64(b, n);
    return b.take();
}

vorn::Result<MouseRequest> MouseRequest::decode(Payload payload) {
    FieldReader r(payload);
    MouseRequest v;
    v.doc = r.u64();
    v.type = r.i64();
    v.x = r.i64();
    v.y = r.i64();
    v.count = r.i64();
    v.buttons = r.i64();
    v.modifiers = r.i64();
    return r.finish(v);
}

Bytes RunMacroRequest::encode() const {
    PayloadBuilder b;
    b.put_text(url);
    return b.take();
}

vorn::Result<RunMacroRequest> RunMacroRequest::decode(Payload payload) {
    FieldReader r(payload);
    RunMacroRequest v;
    v.url = r.text();
    return r.finish(std::move(v));
}

Bytes KeyRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_u64(char_code);
    put_i64(b, key_code);
    return b.take();
}

vorn::Result<KeyRequest> KeyRequest::decode(Payload payload) {
    FieldReader r(payload);
    KeyRequest v;
    v.doc = r.u64();
    v.char_code = r.u64();
    v.key_code = r.i64();
    return r.finish(v);
}

Bytes TileRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    for (std::int64_t n : {x, y, width, height}) put_i64(b, n);
    b.put_u64(canvas_width);
    b.put_u64(canvas_height);
    return b.take();
}

vorn::Result<TileRequest> TileRequest::decode(Payload payload) {
    FieldReader r(payload);
    TileRequest v;
    v.doc = r.u64();
    v.x = r.i64();
    v.y = r.i64();
    v.width = r.i64();
    v.height = r.i64();
    v.canvas_width = r.u64();
    v.canvas_height = r.u64();
    return r.finish(v);
}

Bytes CommandRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_text(command);
    b.put_u64(args.size());
    for (const auto& a : args) b.put_text(a);
    return b.take();
}

vorn::Result<CommandRequest> CommandRequest::decode(Payload payload) {
    FieldReader r(payload);
    CommandRequest v;
    v.doc = r.u64();
    v.command = r.text();
    std::uint64_t n = r.u64();
    v.args.reserve(r.reserve_hint(n, kString));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) v.args.push_back(r.text());
    return r.finish(std::move(v));
}

Bytes TextInputRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_u64(type);
    b.put_text(text);
    return b.take();
}

vorn::Result<TextInputRequest> TextInputRequest::decode(Payload payload) {
    FieldReader r(payload);
    TextInputRequest v;
    v.doc = r.u64();
    v.type = r.u64();
    v.text = r.text();
    return r.finish(std::move(v));
}

Bytes PasteRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_text(mime);
    b.put_bytes(data);
    return b.take();
}

vorn::Result<PasteRequest> PasteRequest::decode(Payload payload) {
    FieldReader r(payload);
    PasteRequest v;
    v.doc = r.u64();
    v.mime = r.text();
    v.data = r.bytes();
    return r.finish(std::move(v));
}

Bytes CommandValuesRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_text(query);
    return b.take();
}

vorn::Result<CommandValuesRequest> CommandValuesRequest::decode(Payload payload) {
    FieldReader r(payload);
    CommandValuesRequest v;
    v.doc = r.u64();
    v.query = r.text();
    return r.finish(std::move(v));
}

Bytes GraphicSelectionRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_u64(type);
    put_i64(b, x);
    put_i64(b, y);
    return b.take();
}

vorn::Result<GraphicSelectionRequest> GraphicSelectionRequest::decode(Payload payload) {
    FieldReader r(payload);
    GraphicSelectionRequest v;
    v.doc = r.u64();
    v.type = r.u64();
    v.x = r.i64();
    v.y = r.i64();
    return r.finish(v);
}

Bytes ExportPdfRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_text(url);
    b.put_u64(first_page);
    b.put_u64(last_page);
    b.put_bool(comments_in_margin);
    b.put_bool(tracked_changes);
    b.put_u64(handouts);
    return b.take();
}

vorn::Result<ExportPdfRequest> ExportPdfRequest::decode(Payload payload) {
    FieldReader r(payload);
    ExportPdfRequest v;
    v.doc = r.u64();
    v.url = r.text();
    v.first_page = r.u64();
    v.last_page = r.u64();
    v.comments_in_margin = r.flag();
    v.tracked_changes = r.flag();
    v.handouts = r.u64();
    return r.finish(std::move(v));
}

Bytes SetPartRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_u64(part);
    return b.take();
}

vorn::Result<SetPartRequest> SetPartRequest::decode(Payload payload) {
    FieldReader r(payload);
    SetPartRequest v;
    v.doc = r.u64();
    v.part = r.u64();
    return r.finish(v);
}

Bytes ViewAreaRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    for (std::int64_t n : {x, y, width, height}) put_i64(b, n);
    b.put_u64(tile_pixels);
    put_i64(b, tile_twips);
    return b.take();
}

vorn::Result<ViewAreaRequest> ViewAreaRequest::decode(Payload payload) {
    FieldReader r(payload);
    ViewAreaRequest v;
    v.doc = r.u64();
    v.x = r.i64();
    v.y = r.i64();
    v.width = r.i64();
    v.height = r.i64();
    v.tile_pixels = r.u64();
    v.tile_twips = r.i64();
    return r.finish(v);
}

Bytes AuthorRequest::encode() const {
    PayloadBuilder b;
    b.put_text(name);
    return b.take();
}

vorn::Result<AuthorRequest> AuthorRequest::decode(Payload payload) {
    FieldReader r(payload);
    AuthorRequest v;
    v.name = r.text();
    return r.finish(std::move(v));
}

Bytes CompleteFunctionRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_text(name);
    return b.take();
}

vorn::Result<CompleteFunctionRequest> CompleteFunctionRequest::decode(Payload payload) {
    FieldReader r(payload);
    CompleteFunctionRequest v;
    v.doc = r.u64();
    v.name = r.text();
    return r.finish(std::move(v));
}

Bytes OpenDelimitedRequest::encode() const {
    PayloadBuilder b;
    b.put_text(url);
    b.put_u64(separator);
    b.put_u64(quote);
    b.put_u64(encoding);
    b.put_u64(column_types.size());
    for (std::uint64_t c : column_types) b.put_u64(c);
    return b.take();
}

vorn::Result<OpenDelimitedRequest> OpenDelimitedRequest::decode(Payload payload) {
    FieldReader r(payload);
    OpenDelimitedRequest v;
    v.url = r.text();
    v.separator = r.u64();
    v.quote = r.u64();
    v.encoding = r.u64();
    std::uint64_t n = r.u64();
    v.column_types.reserve(r.reserve_hint(n, kNumber));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) v.column_types.push_back(r.u64());
    return r.finish(std::move(v));
}

Bytes ExportTextRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_text(url);
    b.put_u64(separator);
    return b.take();
}

vorn::Result<ExportTextRequest> ExportTextRequest::decode(Payload payload) {
    FieldReader r(payload);
    ExportTextRequest v;
    v.doc = r.u64();
    v.url = r.text();
    v.separator = r.u64();
    return r.finish(std::move(v));
}

Bytes PartPictureRequest::encode() const {
    PayloadBuilder b;
    for (std::uint64_t n : {doc, part, mode, width, height}) b.put_u64(n);
    return b.take();
}

vorn::Result<PartPictureRequest> PartPictureRequest::decode(Payload payload) {
    FieldReader r(payload);
    PartPictureRequest v;
    v.doc = r.u64();
    v.part = r.u64();
    v.mode = r.u64();
    v.width = r.u64();
    v.height = r.u64();
    return r.finish(v);
}

Bytes SlideLayersRequest::encode() const {
    PayloadBuilder b;
    for (std::uint64_t n : {doc, slide, width, height}) b.put_u64(n);
    return b.take();
}

vorn::Result<SlideLayersRequest> SlideLayersRequest::decode(Payload payload) {
    FieldReader r(payload);
    SlideLayersRequest v;
    v.doc = r.u64();
    v.slide = r.u64();
    v.width = r.u64();
    v.height = r.u64();
    return r.finish(v);
}

Bytes RequireRevisionRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_u64(revision);
    return b.take();
}

vorn::Result<RequireRevisionRequest> RequireRevisionRequest::decode(Payload payload) {
    FieldReader r(payload);
    RequireRevisionRequest v;
    v.doc = r.u64();
    v.revision = r.u64();
    return r.finish(v);
}

Bytes LayerPieceRequest::encode() const {
    PayloadBuilder b;
    for (std::uint64_t n : {doc, layer, offset}) b.put_u64(n);
    return b.take();
}

vorn::Result<LayerPieceRequest> LayerPieceRequest::decode(Payload payload) {
    FieldReader r(payload);
    LayerPieceRequest v;
    v.doc = r.u64();
    v.layer = r.u64();
    v.offset = r.u64();
    return r.finish(v);
}

Bytes StepPartRequest::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    put_i64(b, step);
    b.put_u64(char_code);
    put_i64(b, key_code);
    return b.take();
}

vorn::Result<StepPartRequest> StepPartRequest::decode(Payload payload) {
    FieldReader r(payload);
    StepPartRequest v;
    v.doc = r.u64();
    v.step = r.i64();
    v.char_code = r.u64();
    v.key_code = r.i64();
    return r.finish(v);
}

// ---- Replies ----

Bytes VersionInfoReply::encode() const {
    PayloadBuilder b;
    b.put_text(info);
    return b.take();
}

vorn::Result<VersionInfoReply> VersionInfoReply::decode(Payload payload) {
    FieldReader r(payload);
    VersionInfoReply v;
    v.info = r.text();
    return r.finish(std::move(v));
}

Bytes OpenReply::encode() const {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_u64(doc_type);
    return b.take();
}

vorn::Result<OpenReply> OpenReply::decode(Payload payload) {
    FieldReader r(payload);
    OpenReply v;
    v.doc = r.u64();
    v.doc_type = r.u64();
    return r.finish(v);
}

Bytes DocumentSizeReply::encode() const {
    PayloadBuilder b;
    b.put_u64(width);
    b.put_u64(height);
    put_i64(b, tile_pixels);
    put_i64(b, tile_twips);
    return b.take();
}

vorn::Result<DocumentSizeReply> DocumentSizeReply::decode(Payload payload) {
    FieldReader r(payload);
    DocumentSizeReply v;
    v.width = r.u64();
    v.height = r.u64();
    v.tile_pixels = r.i64();
    v.tile_twips = r.i64();
    return r.finish(v);
}

Bytes SelfCheckReply::encode() const {
    PayloadBuilder b;
    b.put_u64(red_pixels);
    return b.take();
}

vorn::Result<SelfCheckReply> SelfCheckReply::decode(Payload payload) {
    FieldReader r(payload);
    SelfCheckReply v;
    v.red_pixels = r.u64();
    return r.finish(v);
}

Bytes TileReply::encode() const {
    PayloadBuilder b;
    b.reserve(8 + pixels.size());
    b.put_u64(invalidations);
    b.put_raw(pixels);
    return b.take();
}

vorn::Result<TileReply> TileReply::decode(Payload payload) {
    FieldReader r(payload);
    TileReply v;
    v.invalidations = r.u64();
    v.pixels = r.rest();
    return r.finish(std::move(v));
}

Bytes CopyReply::encode() const {
    PayloadBuilder b;
    b.put_u64(flavours.size());
    for (const auto& f : flavours) {
        b.put_text(f.mime);
        b.put_bytes(f.data);
    }
    return b.take();
}

vorn::Result<CopyReply> CopyReply::decode(Payload payload) {
    FieldReader r(payload);
    CopyReply v;
    std::uint64_t n = r.u64();
    v.flavours.reserve(r.reserve_hint(n, 2 * kString));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        Flavour f;
        f.mime = r.text();
        f.data = r.bytes();
        v.flavours.push_back(std::move(f));
    }
    return r.finish(std::move(v));
}

Bytes CommandValuesReply::encode() const {
    PayloadBuilder b;
    b.put_text(json);
    return b.take();
}

vorn::Result<CommandValuesReply> CommandValuesReply::decode(Payload payload) {
    FieldReader r(payload);
    CommandValuesReply v;
    v.json = r.text();
    return r.finish(std::move(v));
}

Bytes PageRectsReply::encode() const {
    PayloadBuilder b;
    b.put_text(text);
    return b.take();
}

vorn::Result<PageRectsReply> PageRectsReply::decode(Payload payload) {
    FieldReader r(payload);
    PageRectsReply v;
    v.text = r.text();
    return r.finish(std::move(v));
}

Bytes PartsReply::encode() const {
    PayloadBuilder b;
    b.put_u64(current);
    b.put_u64(parts.size());
    for (const auto& p : parts) {
        b.put_bytes(p.name);
        b.put_bytes(p.info);
    }
    return b.take();
}

vorn::Result<PartsReply> PartsReply::decode(Payload payload) {
    FieldReader r(payload);
    PartsReply v;
    v.current = r.u64();
    std::uint64_t n = r.u64();
    v.parts.reserve(r.reserve_hint(n, 2 * kString));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        PartInfo p;
        p.name = r.bytes();
        p.info = r.bytes();
        v.parts.push_back(std::move(p));
    }
    return r.finish(std::move(v));
}

Bytes SelectionTextReply::encode() const {
    PayloadBuilder b;
    b.put_bytes(text);
    return b.take();
}

vorn::Result<SelectionTextReply> SelectionTextReply::decode(Payload payload) {
    FieldReader r(payload);
    SelectionTextReply v;
    v.text = r.bytes();
    return r.finish(std::move(v));
}

Bytes PartPictureReply::encode() const { return pixels; }

vorn::Result<PartPictureReply> PartPictureReply::decode(Payload payload) {
    return PartPictureReply{Bytes(payload.begin(), payload.end())};
}

Bytes SlideLayersReply::encode() const {
    PayloadBuilder b;
    b.put_u64(width);
    b.put_u64(height);
    b.put_u64(layers.size());
    for (const auto& l : layers) {
        b.put_bytes(l.message);
        b.put_bool(l.has_pixels);
    }
    return b.take();
}

vorn::Result<SlideLayersReply> SlideLayersReply::decode(Payload payload) {
    FieldReader r(payload);
    SlideLayersReply v;
    v.width = r.u64();
    v.height = r.u64();
    std::uint64_t n = r.u64();
    v.layers.reserve(r.reserve_hint(n, kString + kNumber));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        SlideLayer l;
        l.message = r.bytes();
        l.has_pixels = r.flag();
        v.layers.push_back(std::move(l));
    }
    return r.finish(std::move(v));
}

Bytes RevisionReply::encode() const {
    PayloadBuilder b;
    b.put_u64(revision);
    return b.take();
}

vorn::Result<RevisionReply> RevisionReply::decode(Payload payload) {
    FieldReader r(payload);
    RevisionReply v;
    v.revision = r.u64();
    return r.finish(v);
}

Bytes LayerPieceReply::encode() const {
    PayloadBuilder b;
    b.put_u64(total);
    b.put_bytes(piece);
    return b.take();
}

vorn::Result<LayerPieceReply> LayerPieceReply::decode(Payload payload) {
    FieldReader r(payload);
    LayerPieceReply v;
    v.total = r.u64();
    v.piece = r.bytes();
    return r.finish(std::move(v));
}

Bytes StepPartReply::encode() const {
    PayloadBuilder b;
    put_i64(b, part);
    return b.take();
}

vorn::Result<StepPartReply> StepPartReply::decode(Payload payload) {
    FieldReader r(payload);
    StepPartReply v;
    v.part = r.i64();
    return r.finish(v);
}

}  // namespace vorn_lok::client
