#pragma once
// The appearance chooser: light, dark or following the system, as a segmented control. It does not change
// the theme; its owner does, from the choice it reports.
#include <cstdint>
#include <functional>
#include <string_view>

#include "vorn-widgets/buttons/segmented.hpp"

namespace vorn_widgets::settings::appearance {

enum class ThemeChoice : std::uint8_t { Light = 0, Dark = 1, System = 2 };
// "theme.light", "theme.dark", "theme.system": the segment's value and its label's text key.
const char* choice_key(ThemeChoice c);
// "Light", "Dark", "System".
const char* choice_name(ThemeChoice c);

class ThemeSelector : public buttons::SegmentedControl {
    Q_OBJECT
  public:
    ThemeSelector(std::string_view id, ThemeChoice choice, std::function<void(ThemeChoice)> on_change,
                  QWidget* parent = nullptr);
    void set_choice(ThemeChoice choice);

  private:
    std::function<void(ThemeChoice)> on_change_;
};

}  // namespace vorn_widgets::settings::appearance
