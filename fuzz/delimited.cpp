// The delimited-text import. A header gives the request's fields: the encoding index (1 byte), separator
// and quote (3 bytes little-endian each), the count of column kinds (1 byte, up to 4) and the kinds (1 byte
// each); the file's bytes follow. Whatever the bytes, the sheet written is UTF-8 and keeps within the
// engine's sheet.
#include "vorn-lok/worker/delimited.hpp"
#include "fuzz.hpp"
#include "vorn-ipc/utf8.hpp"

using namespace vorn_lok::worker;

VORN_FUZZ_TARGET {
    if (size < 8) return 0;
    auto u24 = [&](std::size_t at) { return char32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16); };
    std::uint64_t encoding = data[0];
    char32_t separator = u24(1), quote = u24(4);
    std::size_t count = std::min<std::size_t>(data[7] % 5, size - 8);
    std::vector<std::uint64_t> kinds(data + 8, data + 8 + count);
    std::string bytes(reinterpret_cast<const char*>(data) + 8 + count, size - 8 - count);

    auto text = decode_delimited(bytes, encoding);
    if (!text) return 0;
    vorn_fuzz::check(vorn_ipc::is_utf8(*text), "a decoded file is not UTF-8");
    Rows rows = split_delimited(*text, separator, quote);
    for (const auto& row : rows)
        for (const auto& field : row) {
            vorn_fuzz::check(vorn_ipc::is_utf8(field), "a field is not UTF-8");
            (void)is_plain_number(field);
        }
    std::string sheet = flat_sheet(rows, kinds, "Sheet1");
    vorn_fuzz::check(vorn_ipc::is_utf8(sheet), "the flat sheet is not UTF-8");
    (void)is_delimited_url(bytes);
    (void)path_of_file_url(bytes);
    return 0;
}
