// The engine's callbacks for one registered document, as the engine calls them: each line is a callback's
// type in decimal, one space and its payload text. The store then hands out the document's state, which must
// survive the state record's round trip.
#include <charconv>

#include "fuzz.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/events/fake_document.hpp"
#include "vorn-lok/events/store.hpp"

using namespace vorn_lok;

VORN_FUZZ_TARGET {
    // A store per input: the store keeps every registration for late callbacks, which would otherwise grow
    // across inputs (and make each one look like a leak).
    static events::testing::FakeDocument fake;
    events::EventStore store;
    store.register_document(1, fake.handle());

    std::string_view lines = vorn_fuzz::as_text(data, size);
    while (!lines.empty()) {
        std::string_view line = lines.substr(0, lines.find('\n'));
        lines.remove_prefix(std::min(lines.size(), line.size() + 1));
        int type = 0;
        auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), type);
        if (ec != std::errc() || end == line.data() + line.size()) continue;
        fake.fire(type, std::string(end + 1, line.data() + line.size()).c_str());
    }
    for (auto& [doc, state] : store.take_changed()) {
        auto back = client::decode_state_record(client::encode_state_record(doc, state));
        vorn_fuzz::check(back.has_value() && back->second == state, "a callback's state breaks its record");
    }
    store.unregister_document(1, fake.handle());
    fake.clear_calls();
    return 0;
}
