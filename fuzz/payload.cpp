// The payload codec's readers driven by a script of reads: the first byte counts the reads, that many bytes
// choose them, the rest is the payload. A failed read sticks; texts that read are UTF-8; a value written back
// reads the same.
#include "vorn-ipc/payload.hpp"
#include "fuzz.hpp"
#include "vorn-ipc/utf8.hpp"

VORN_FUZZ_TARGET {
    if (size == 0) return 0;
    std::size_t count = std::min<std::size_t>(data[0] % 33, size - 1);
    std::span<const std::uint8_t> reads(data + 1, count);
    std::span<const std::uint8_t> payload(data + 1 + count, size - 1 - count);

    vorn_ipc::FieldReader fields(payload);
    vorn_ipc::PayloadBuilder echo;
    bool failed = false;
    for (std::uint8_t read : reads) {
        switch (read % 8) {
            case 0:
                echo.put_u64(fields.u64());
                break;
            case 1:
                echo.put_i32(fields.i32_low());
                break;
            case 2:
                echo.put_i32(fields.i32_checked());
                break;
            case 3:
                echo.put_u32(fields.u32_checked());
                break;
            case 4: {
                std::string text = fields.text();
                vorn_fuzz::check(vorn_ipc::is_utf8(text), "a text read is not UTF-8");
                echo.put_text(text);
                break;
            }
            case 5:
                echo.put_bytes(fields.bytes());
                break;
            case 6:
                echo.put_raw(fields.rest());
                break;
            case 7: {
                std::uint64_t count = fields.u64();
                std::size_t hint = fields.reserve_hint(count, 8);
                vorn_fuzz::check(hint <= count && hint <= payload.size() / 8,
                                 "a list hint over what is left");
                break;
            }
        }
        if (failed) vorn_fuzz::check(!fields.ok(), "a reader recovered from a failure");
        failed = !fields.ok();
    }
    auto done = fields.finish(0);
    vorn_fuzz::check(done.has_value() == !failed, "finish disagrees with the reads");
    if (!failed) {
        // Reads that all succeeded consumed a prefix that the builder writes back byte for byte (a checked
        // narrow only accepts the canonical widening, and put_i32 writes that same widening).
        std::size_t used = payload.size() - fields.reader().remaining();
        const auto& again = echo.bytes();
        bool canonical = true;
        for (std::uint8_t read : reads) canonical = canonical && read % 8 != 1 && read % 8 != 7;
        if (canonical)
            vorn_fuzz::check(again.size() == used && std::equal(again.begin(), again.end(), payload.begin()),
                             "values read and written back differ from their bytes");
    }
    return 0;
}
