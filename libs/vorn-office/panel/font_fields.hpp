#pragma once
// The properties pane's font fields: the font name as a combobox over the pane's font list, and the size
// as a select over the standard sizes (plus the current size when it is not one of them). A mixed selection
// shows no value and the placeholder "Mixed"; a choice runs "format.font" or "format.size".
#include <QWidget>

#include <string>
#include <vector>

#include "vorn-office/panel/command_state.hpp"

namespace vorn_widgets::forms {
class Combobox;
class Select;
}  // namespace vorn_widgets::forms

namespace vorn_office::panel {

// The seventeen sizes "8" … "72", "10.5" among them, in order.
const std::vector<std::string>& font_size_choices();

// The size options for a current state: the standard sizes with the current value added when it is not
// among them (compared as text); the texts that read as numbers by value (equal values in their given
// order), then the others in their given order.
std::vector<std::string> sort_sizes(const CommandState& state);

class FontNameField : public QWidget {
  public:
    // The combobox is "{id}", its text input "{id}-input".
    FontNameField(PanelContext& pane, std::string id, QWidget* parent = nullptr);
    void refresh();
    vorn_widgets::forms::Combobox* combobox() const { return combobox_; }

  private:
    PanelContext& pane_;
    vorn_widgets::forms::Combobox* combobox_;
};

class FontSizeField : public QWidget {
  public:
    FontSizeField(PanelContext& pane, std::string id, QWidget* parent = nullptr);
    void refresh();
    vorn_widgets::forms::Select* select() const { return select_; }

  private:
    PanelContext& pane_;
    vorn_widgets::forms::Select* select_;
};

}  // namespace vorn_office::panel
