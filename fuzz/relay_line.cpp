// One line of the worker's standard error, as the relay reads it: a record's prefix points into the line,
// and an address line is told from other native output, whatever the bytes.
#include "fuzz.hpp"
#include "vorn-ipc/relay.hpp"

VORN_FUZZ_TARGET {
    std::string_view line = vorn_fuzz::as_text(data, size);
    if (auto prefix = vorn_ipc::relay::parse_level_prefix(line)) {
        auto inside = [&](std::string_view part) {
            return part.empty() ||
                   (part.data() >= line.data() && part.data() + part.size() <= line.data() + line.size());
        };
        vorn_fuzz::check(inside(prefix->target) && inside(prefix->message),
                         "a prefix points outside its line");
    }
    (void)vorn_ipc::relay::is_address_line(line);
    return 0;
}
