// Every reply decoder of the window side: the first byte picks the reply shape, the rest is the payload.
#include <tuple>

#include "fuzz.hpp"
#include "vorn-lok/client/frames.hpp"

using namespace vorn_lok::client;

namespace {

using Replies =
    std::tuple<EmptyReply, ErrorReply, VersionInfoReply, OpenReply, DocumentSizeReply, SelfCheckReply,
               TileReply, CopyReply, CommandValuesReply, PageRectsReply, PartsReply, SelectionTextReply,
               PartPictureReply, SlideLayersReply, RevisionReply, LayerPieceReply, StepPartReply>;

template <std::size_t... I>
void decode_shape(std::size_t shape, Payload payload, std::index_sequence<I...>) {
    ((shape == I ? vorn_fuzz::round_trip<std::tuple_element_t<I, Replies>>(payload) : void()), ...);
}

}  // namespace

VORN_FUZZ_TARGET {
    if (size == 0) return 0;
    constexpr std::size_t kShapes = std::tuple_size_v<Replies>;
    decode_shape(data[0] % kShapes, {data + 1, size - 1}, std::make_index_sequence<kShapes>{});
    return 0;
}
