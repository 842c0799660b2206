/*
 * Answers lookups from two hash indexes, one per language, which are both built from the
 * compiled-in tables at the first lookup. A key is tried in the chosen language and then in en-US,
 * and a miss in both stops the program.
 */
#include "vorn-widgets/i18n/builtin.hpp"

#include <string>
#include <unordered_map>

#include "vorn-base/contract.hpp"

namespace vorn_widgets::i18n::builtin {

namespace {

using Index = std::unordered_map<std::string_view, std::string_view>;

const Index& index_of(std::string_view tag) {
    static const auto build = [](std::string_view t) {
        Index index;
        // emplace keeps the first of two equal keys, so the later text of a repeated key could not
        // be reached.
        for (const Pair& p : catalog(t)) index.emplace(p.first, p.second);
        return index;
    };
    static const Index en_us = build("en-US"), zh_cn = build("zh-CN");
    return tag == "zh-CN" ? zh_cn : en_us;
}

}  // namespace

std::size_t size() { return catalog("en-US").size(); }
std::string_view key_at(std::size_t i) { return catalog("en-US")[i].first; }

std::string_view message(std::string_view tag, std::string_view key) {
    const Index& index = index_of(tag);
    if (auto it = index.find(key); it != index.end()) return it->second;
    if (!index_of("en-US").contains(key)) vorn::contract_stop("no builtin message " + std::string(key));
    return index_of("en-US").at(key);
}

}  // namespace vorn_widgets::i18n::builtin
