#pragma once
// The editors of one kind of property that the pane's sections place beside the generic side-pane controls:
// the page orientation, header and footer, page columns, margin and spacing fields, tab stops, the image
// width and height, and the style select with its update and new buttons. Each is built once with its
// section and follows the pane's states at `refresh`; whatever it changes goes through the pane's runners.
//
//   auto* above = spacing_field(props, false);
//   c.on_refresh([above] { above->refresh(); });
//
// Values at the boundary: the states are in hundredths of a millimetre (hmm), margins, tab stops and image
// sizes are shown in centimetres and spacing in points, and the field runners take twips.
#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-doc/props/pairs.hpp"
#include "vorn-doc/props/props.hpp"
#include "vorn-office/panel/command_state.hpp"

namespace vorn_office::panel {
class CommandButton;
class CommandToggle;
}  // namespace vorn_office::panel
namespace vorn_widgets::buttons {
class Button;
class ToggleButton;
}  // namespace vorn_widgets::buttons
namespace vorn_widgets::forms {
class NumberInput;
class Select;
}  // namespace vorn_widgets::forms

namespace vorn_doc::props {

using vorn_office::panel::CommandState;

// --- values and texts -----------------------------------------------------------------------------------

// hmm shown as centimetres and as points.
double hmm_to_cm(std::int32_t hmm);
double hmm_to_points(std::int32_t hmm);
// The new tab stop's position sent to the engine: round(cm × 567), half away from zero, saturated to the
// 64-bit range; not a number gives 0.
std::int64_t tab_stop_twips(double cm);
// "1.25 cm": the position in centimetres with two decimals.
QString tab_stop_label(std::int32_t hmm);
// A signed 32-bit decimal, as the header and footer layout states carry it.
std::optional<std::int32_t> layout_value(const CommandState& state);
// The style a family's state names: present, not empty and not the mixed marker.
std::optional<std::string> current_style(const CommandState& state);

// A state that this engine never pushes: the "doc.why." key that says so, or none when the engine pushes it
// (a state that is merely not known yet is not a gap).
std::optional<std::string_view> unread_reason(std::string_view uno_state);

// Greys out a side-pane control whose state this engine never pushes, with the reason as its tooltip; run
// after the control's own refresh. A control whose state is pushed, or known, is left as it is.
void show_unread(Props& props, vorn_office::panel::CommandToggle& toggle);
void show_unread(Props& props, vorn_office::panel::CommandButton& button);

// --- header and footer ----------------------------------------------------------------------------------

struct HeaderFooterSpec {
    std::string_view switch_command;
    std::string_view switch_state;
    std::string_view layout_command;
    std::string_view layout_state;
    std::string_view reason_key;
    // The insert command's state, which names each page style whose header or footer is on
    // ({"Default Page Style":true}); read where the switch state is never pushed.
    std::string_view insert_state;
};

inline constexpr HeaderFooterSpec kHeaderSpec{"header.on",      ".uno:SwPageHeaderItem",
                                              "header.layout",  ".uno:SwPageHeaderLayout",
                                              "doc.why.header", ".uno:InsertPageHeader"};
inline constexpr HeaderFooterSpec kFooterSpec{"footer.on",      ".uno:SwPageFooterItem",
                                              "footer.layout",  ".uno:SwPageFooterLayout",
                                              "doc.why.footer", ".uno:InsertPageFooter"};

// Whether the header or footer is on: the switch state is "true"; without one, the insert state lists the
// current page style (or, with no page style known, any style) as on.
bool header_footer_on(const CommandState& switch_state, const CommandState& insert_state,
                      const CommandState& page_style);

// --- style families -------------------------------------------------------------------------------------

struct StyleFamily {
    std::string_view code;       // sent to the engine
    std::string_view name;       // the style command's family argument
    std::string_view state;      // the state of the current style
    std::string_view select_id;  // the select's element id
};

inline constexpr StyleFamily kParagraphStyles{"2", "ParagraphStyles", ".uno:StyleApply",
                                              "doc-props-paragraph"};
inline constexpr StyleFamily kCharacterStyles{"1", "CharacterStyles", ".uno:CharStyle",
                                              "doc-props-character"};

// --- editors --------------------------------------------------------------------------------------------

// An editor's own row: its parts side by side at the start, 4 px apart.
QHBoxLayout* editor_row(QWidget* owner);

// A widget that follows the pane's states.
class Editor : public QWidget {
  public:
    using QWidget::QWidget;
    virtual void refresh() = 0;
};

// One orientation's toggle, "doc.props.portrait" or "doc.props.landscape"; selected while the shown page
// has that orientation, and a click turns the shown page.
Editor* orientation_toggle(Props& props, bool landscape, QWidget* parent = nullptr);

// The switch and the "different first page" and "different odd and even pages" toggles.
Editor* header_footer_row(Props& props, const HeaderFooterSpec& spec, QWidget* parent = nullptr);

// "doc-props-columns-1" to "-3".
Editor* column_choices(Props& props, QWidget* parent = nullptr);

// A page margin of a pair field in centimetres, the first (second = false) or second value.
Editor* margin_field(Props& props, const PairField& field, bool second, QWidget* parent = nullptr);
// The paragraph's space above or below in points.
Editor* spacing_field(Props& props, bool below, QWidget* parent = nullptr);
// The selected image's width or height in centimetres; the other side follows.
Editor* extent_field(Props& props, bool height, QWidget* parent = nullptr);

// The tab stop at `index` of the paragraph, at `position` hmm; a click removes it.
vorn_widgets::buttons::Button* tab_stop_button(Props& props, std::int32_t position, std::size_t index,
                                               QWidget* parent = nullptr);
// Adds a tab stop at the pane's tab position (the add button "doc-props-tab-add" runs it).
void apply_tab_stop(Props& props);

// The family's styles; choosing one applies it.
Editor* style_select(Props& props, const StyleFamily& family, QWidget* parent = nullptr);
// Redefines the current style from the selection; disabled, with the reason, without a single style.
Editor* update_style_button(Props& props, const StyleFamily& family, QWidget* parent = nullptr);
// Opens the pane's new-style dialog for the family.
vorn_widgets::buttons::Button* new_style_button(Props& props, const StyleFamily& family,
                                                QWidget* parent = nullptr);

}  // namespace vorn_doc::props
