// The pushed document state record: a record that decodes writes back to one that decodes the same, and
// merging it over another keeps to the merge's own rules without a fault.
#include "fuzz.hpp"
#include "vorn-lok/client/feed.hpp"

using namespace vorn_lok::client;

VORN_FUZZ_TARGET {
    auto record = decode_state_record({data, size});
    if (!record) return 0;
    auto& [doc, state] = *record;
    auto again = decode_state_record(encode_state_record(doc, state));
    vorn_fuzz::check(again.has_value(), "a decoded state record encodes to bytes its decoder refuses");
    vorn_fuzz::check(again->first == doc && again->second == state,
                     "a state record changes through a round trip");
    DocState merged = merge_states(state, state);
    vorn_fuzz::check(merged.revision == state.revision, "merging a record with itself changes its revision");
    return 0;
}
