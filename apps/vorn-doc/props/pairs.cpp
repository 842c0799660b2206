/*
 * Reads two-number states and clears the values the engine has caught up with. sync_pairs looks up
 * each entry's state, reads it with parse_pair and searches the pending pairs from the oldest on.
 * Reaching the newest pair, or a value nobody asked for, ends the entry.
 */
#include "vorn-doc/props/pairs.hpp"

#include <algorithm>

#include "vorn-base/contract.hpp"
#include "vorn-doc/props/units.hpp"

namespace vorn_doc::props {

std::optional<Pair> parse_pair(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    Pair pair;
    if (!parse_i32(text.substr(0, comma), pair.first) || !parse_i32(text.substr(comma + 1), pair.second))
        return std::nullopt;
    return pair;
}

void sync_pairs(PairsMap& pairs, const StateLookup& state) {
    // The keys are copied first because the loop erases entries from the map.
    std::vector<std::string> keys;
    keys.reserve(pairs.size());
    for (const auto& [key, entry] : pairs) keys.push_back(key);
    for (const auto& key : keys) {
        auto it = pairs.find(key);
        if (it == pairs.end()) vorn::contract_stop("listed above");
        auto& entry = it->second;
        const auto current = state(key);
        if (!current) {
            // An entry recorded without a state keeps waiting while there is still none.
            if (entry.basis) pairs.erase(it);
            continue;
        }
        if (entry.basis == current) continue;
        const auto reported = parse_pair(*current);
        const auto hit =
            reported ? std::find(entry.pending.begin(), entry.pending.end(), *reported) : entry.pending.end();
        // With 1,2 then 3,4 then 5,6 pending, the state "3,4" leaves 5,6 and becomes the basis;
        // "5,6" or "9,9" drops the entry.
        if (hit == entry.pending.end() || hit + 1 == entry.pending.end()) {
            pairs.erase(it);
            continue;
        }
        entry.pending.erase(entry.pending.begin(), hit + 1);
        entry.basis = *current;
    }
}

}  // namespace vorn_doc::props
