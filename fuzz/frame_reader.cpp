// Frames read back to back from one byte stream, as either side reads its pipe. Every frame read must write
// back to exactly the bytes it came from.
#include <cstdlib>

#include "vorn-ipc/frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small cap keeps a hostile length from costing 64 MiB per run; the checks are the same at any cap.
    constexpr std::uint32_t kCap = 1 << 16;
    std::span<const std::uint8_t> input(data, size);
    vorn_ipc::SliceReader reader(input);
    std::size_t start = 0;
    for (;;) {
        auto frame = vorn_ipc::read_frame(reader, kCap);
        if (!frame || !*frame) break;
        vorn_ipc::BytesWriter out;
        if (!vorn_ipc::write_frame(out, (*frame)->kind, (*frame)->id, (*frame)->payload)) std::abort();
        auto& bytes = out.bytes();
        if (reader.position() - start != bytes.size() ||
            !std::equal(bytes.begin(), bytes.end(), input.begin() + static_cast<std::ptrdiff_t>(start)))
            std::abort();
        start = reader.position();
    }
    return 0;
}
