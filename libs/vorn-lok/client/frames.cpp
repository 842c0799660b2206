/*
 * Tells request bytes from other frame kinds, narrows wire numbers to 32 bits and codes the
 * payload that holds only a document id.
 */
#include "vorn-lok/client/frames.hpp"

#include <limits>

#include "vorn-ipc/payload.hpp"

namespace vorn_lok::client {

bool is_request_kind(std::uint8_t kind) { return kind >= 1 && kind <= 36 && kind != 9 && kind != 13; }

vorn::Result<std::int32_t> to_i32(std::int64_t value) {
    // Compared while still 64 bits wide: 2147483648 fails here, where a cast first would wrap it.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return vorn::fail(vorn_ipc::out_of_range());
    return static_cast<std::int32_t>(value);
}

vorn::Result<std::uint32_t> to_u32(std::uint64_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max()) return vorn::fail(vorn_ipc::out_of_range());
    return static_cast<std::uint32_t>(value);
}

// Any DocRequest kind would do, since the kind is not among the encoded fields.
vorn_ipc::Bytes encode_doc(std::uint64_t doc) { return DocumentSizeRequest{doc}.encode(); }

vorn::Result<std::uint64_t> decode_doc(Payload payload) {
    auto request = DocumentSizeRequest::decode(payload);
    if (!request) return vorn::fail(std::move(request.error()));
    return request->doc;
}

}  // namespace vorn_lok::client
