// Every request decoder of the worker: the first byte names the kind, the rest is the payload.
#include "fuzz.hpp"
#include "vorn-lok/client/frames.hpp"

using namespace vorn_lok::client;

namespace {

// The fold compares the kind with each T's kind byte and round-trips the payload through the type
// that matches. A byte that matches none decodes nothing, and the input simply passes.
template <class... T>
void decode_kind(std::uint8_t kind, Payload payload) {
    ((kind_byte(T::kind) == kind ? vorn_fuzz::round_trip<T>(payload) : void()), ...);
}

}  // namespace

// The first byte is compared as it stands, without a modulo, so many inputs may reach no decoder.
// A request type missing from this list is not exercised here.
VORN_FUZZ_TARGET {
    if (size == 0) return 0;
    decode_kind<VersionInfoRequest, OpenRequest, DocumentSizeRequest, SaveAsRequest, CloseRequest,
                ShutdownRequest, SelfCheckRequest, MouseRequest, RunMacroRequest, KeyRequest, TileRequest,
                CommandRequest, TextInputRequest, CopyRequest, PasteRequest, CutRequest, CommandValuesRequest,
                PageRectsRequest, GraphicSelectionRequest, ExportPdfRequest, PartsRequest, SetPartRequest,
                ViewAreaRequest, SelectionTextRequest, AuthorRequest, CompleteFunctionRequest,
                OpenDelimitedRequest, ExportTextRequest, PartPictureRequest, SlideLayersRequest,
                RequireRevisionRequest, RevisionRequest, LayerPieceRequest, StepPartRequest>(
        data[0], {data + 1, size - 1});
    return 0;
}
