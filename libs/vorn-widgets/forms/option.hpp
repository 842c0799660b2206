#pragma once
// One choice of a list that drops out of a control, of the choice chips and of the select: the record the
// caller builds and the lists only read.
#include <QString>

#include <cstdint>
#include <optional>

#include "vorn-widgets/primitives/icon_name.hpp"

namespace vorn_widgets::forms {

struct SelectOption {
    QString value;  // compared, as text, with the selected values
    QString label;
    std::optional<QString> avatar;  // a name: the row shows its avatar
    std::optional<QString> detail;  // secondary text after the label
    std::uint64_t indent = 0;       // rems of space before the icon
    std::optional<primitives::IconName> icon;
    bool disabled = false;
    bool operator==(const SelectOption&) const = default;
};

}  // namespace vorn_widgets::forms
