/*
 * Finds a command by exact match in a small fixed table and returns its reason key, a view of a
 * string literal, or nothing.
 */
#include "vorn-doc/insert/engine_gaps.hpp"

namespace vorn_doc::insert {

namespace {
struct Gap {
    std::string_view command;
    std::string_view reason;
};
constexpr Gap kGaps[] = {
    {"index.insert", "doc.why.contents"},
    {"formula.insert", "doc.why.formula"},
};
}  // namespace

std::optional<std::string_view> engine_gap(std::string_view command) {
    for (const Gap& gap : kGaps)
        if (gap.command == command) return gap.reason;
    return std::nullopt;
}

}  // namespace vorn_doc::insert
