#include "vorn-doc/insert/engine_gaps.hpp"

#include "vorn-lok/handshake.hpp"

namespace vorn_doc::insert {

namespace {
struct Gap {
    std::string_view command;
    std::string_view reason;
};
constexpr Gap kGaps7_4[] = {
    {"index.insert", "doc.why.contents"},
    {"formula.insert", "doc.why.formula"},
};
}  // namespace

bool engine_is_7_4() { return vorn_lok::handshake::pinned_product_version().starts_with("7.4"); }

std::optional<std::string_view> engine_gap(std::string_view command) {
    if (!engine_is_7_4()) return std::nullopt;
    for (const Gap& gap : kGaps7_4)
        if (gap.command == command) return gap.reason;
    return std::nullopt;
}

}  // namespace vorn_doc::insert
