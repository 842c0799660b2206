#pragma once
// The HTML standard's named character references ("amp" -> "&"), sorted by name, with the legacy names
// that may stand without ";". Generated: tree/entities_table.cpp (tools/rich/entities.mjs).
#include <optional>
#include <span>
#include <string_view>

namespace vorn_widgets::documents::tree {

struct NamedReference {
    std::string_view name;
    std::string_view value;
    bool legacy;
};

std::span<const NamedReference> named_references();
// The reference named exactly `name` (case-sensitive), or none.
const NamedReference* find_named_reference(std::string_view name);

}  // namespace vorn_widgets::documents::tree
