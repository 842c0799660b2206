/*
 * Builds a three-way theme control from one constant table that ties each text key to its choice
 * and icon. A pick arrives from the base class as a key, is looked up in that table, logged and
 * handed to the owner's callback. Nothing here moves the selected segment in answer to a pick; the
 * owner does that through set_choice.
 */
#include "vorn-widgets/settings/appearance.hpp"

#include <algorithm>
#include <array>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_widgets::settings::appearance {

namespace {
struct Entry {
    const char* key;
    ThemeChoice choice;
    primitives::IconName icon;
};
// Kept in the order of the enum's values, because choice_key uses the value as an index: System is
// 2 and reads the third entry.
constexpr std::array<Entry, 3> choices{
    {{"theme.light", ThemeChoice::Light, primitives::IconName::Sun},
     {"theme.dark", ThemeChoice::Dark, primitives::IconName::Moon},
     {"theme.system", ThemeChoice::System, primitives::IconName::Monitor}}};
}  // namespace

const char* choice_key(ThemeChoice c) { return choices[static_cast<std::size_t>(c)].key; }

const char* choice_name(ThemeChoice c) {
    switch (c) {
        case ThemeChoice::Light:
            return "Light";
        case ThemeChoice::Dark:
            return "Dark";
        case ThemeChoice::System:
            return "System";
    }
    return "";
}

ThemeSelector::ThemeSelector(std::string_view id, ThemeChoice choice,
                             std::function<void(ThemeChoice)> on_change, QWidget* parent)
    : SegmentedControl(id, parent), on_change_(std::move(on_change)) {
    set_size(buttons::Size::Medium);
    for (const auto& e : choices) add_segment(e.key, i18n::tr(e.key), e.icon);
    // Selected before the connection is made, so setting the first choice cannot call on_change_.
    set_choice(choice);
    connect(this, &SegmentedControl::changed, this, [this](const QString& key) {
        const auto* e = std::find_if(choices.begin(), choices.end(),
                                     [&](const Entry& c) { return key == QLatin1String(c.key); });
        // Ends the process on a key outside the table, so e can be dereferenced below.
        if (e == choices.end()) vorn::contract_stop("an appearance the control offers");
        vorn_platform::logging::info("vorn_widgets::settings::appearance", "theme selector: {}",
                                     choice_name(e->choice));
        if (on_change_) on_change_(e->choice);
    });
}

void ThemeSelector::set_choice(ThemeChoice choice) { set_selected(choice_key(choice)); }

}  // namespace vorn_widgets::settings::appearance
