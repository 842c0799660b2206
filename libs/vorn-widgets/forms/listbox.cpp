/*
 * Works out a new selection by filtering the option list, never editing the old one.
 */
#include "vorn-widgets/forms/listbox.hpp"

namespace vorn_widgets::forms::listbox {

QStringList toggle(std::span<const SelectOption> options, const QStringList& selected, std::size_t clicked,
                   bool multiple) {
    // `clicked` must be below `options.size()`, so an empty option list has no valid call.
    const QString& value = options[clicked].value;
    if (!multiple) return {value};
    const bool was = selected.contains(value);
    QStringList out;
    for (const auto& o : options) {
        const bool keep = o.value == value ? !was : selected.contains(o.value);
        if (keep) out << o.value;
    }
    return out;
}

}  // namespace vorn_widgets::forms::listbox
