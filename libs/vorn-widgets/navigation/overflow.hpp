#pragma once
// The button at the right end of the editor tab strip that drops down a list of every open tab; picking one
// selects that tab. It is also the strip's keyboard entry point: the button is a tab stop, the tabs are not.
// The list, its cursor, its keys and closing on blur are the select's; this supplies the square trigger,
// the entries, the current value and what a pick does.
//
//     auto* more = new TabOverflowMenu("overflow", {{"a.odt", "Report"}, {"b.odt", "Letter"}}, strip);
//     more->set_active("a.odt");
//     more->set_on_select([strip](const std::string& id) { strip->select(id); });
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/forms/option.hpp"
#include "vorn-widgets/forms/select.hpp"

namespace vorn_widgets::navigation::overflow {

// value = the tab id, label = its title, icon = its icon.
using OverflowEntry = forms::SelectOption;

class TabOverflowMenu : public forms::Select {
  public:
    using OnSelect = std::function<void(const std::string& id)>;

    // An empty list stops the program ("tab overflow menu {id} has no tabs").
    TabOverflowMenu(std::string_view id, std::vector<OverflowEntry> entries, QWidget* parent = nullptr);

    void set_entries(std::vector<OverflowEntry> entries);
    // None, or an id no entry has: no entry is marked current.
    void set_active(std::optional<std::string> id);
    void set_on_select(OnSelect on_select) { on_select_ = std::move(on_select); }

    // A square of 1.25 rem plus 0.25 rem per density step.
    static int side();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void check_entries(const std::vector<OverflowEntry>& entries) const;
    OnSelect on_select_;
};

}  // namespace vorn_widgets::navigation::overflow
