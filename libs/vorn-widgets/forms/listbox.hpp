#pragma once
// The selection rule of a list of options that the user clicks.
#include <QStringList>

#include <cstddef>
#include <span>

#include "vorn-widgets/forms/option.hpp"

namespace vorn_widgets::forms::listbox {

// The selection after a click on `clicked` (an index of `options`): single choice gives that option's value
// alone; multiple choice toggles it and keeps the other selected values, in option order, dropping values
// that match no option.
QStringList toggle(std::span<const SelectOption> options, const QStringList& selected, std::size_t clicked,
                   bool multiple);

}  // namespace vorn_widgets::forms::listbox
