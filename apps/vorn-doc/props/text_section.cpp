// The text section: the font, the size, the six character effects and the two colours at the cursor.
#include <memory>
#include <string>

#include "vorn-doc/props/color_state.hpp"
#include "vorn-doc/props/section.hpp"
#include "vorn-office/panel/color_field.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-office/panel/font_fields.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_doc::props {

namespace panel = vorn_office::panel;
using vorn_widgets::data_display::records::PropertyGroup;
using vorn_widgets::i18n::tr;
using vorn_widgets::primitives::IconName;

namespace {

constexpr const char* kAutomatic = "office.props.automatic";

struct Effect {
    const char* id;
    panel::ToggleFace face;
    const char* tooltip;
};

}  // namespace

void add_text_section(SectionContext& c) {
    Props& props = c.props;
    auto* font = new panel::FontNameField(props, "doc-props-font");
    auto* size = new panel::FontSizeField(props, "doc-props-size");
    // The order matters: the first four entries, which have icons, form the upper line and the
    // last two, drawn as text, the lower one, all picked by index below. A new effect needs its
    // index added there too, or it is created and refreshed without being placed.
    const Effect effects[] = {
        {"format.bold", {IconName::Bold, ""}, "doc.props.bold"},
        {"format.italic", {IconName::Italic, ""}, "doc.props.italic"},
        {"format.underline", {IconName::Underline, ""}, "doc.props.underline"},
        {"format.strikeout", {IconName::Strikethrough, ""}, "doc.props.strikeout"},
        {"format.superscript", {std::nullopt, "x²"}, "doc.props.superscript"},
        {"format.subscript", {std::nullopt, "x₂"}, "doc.props.subscript"},
    };
    std::vector<panel::CommandToggle*> toggles;
    for (const auto& e : effects)
        toggles.push_back(new panel::CommandToggle(props, e.id, e.face, std::string(e.tooltip),
                                                   std::string("doc.why.selection")));
    auto* row = stacked_lines({panel::button_row({toggles[0], toggles[1], toggles[2], toggles[3]}),
                               panel::button_row({toggles[4], toggles[5]})});

    // Starts from the colour at the cursor, since the field takes its value when it is made and
    // does not read the state itself.
    auto* color = new panel::ColorField(
        props, "format.color", read_color_state(props.state(".uno:FontColor"), kAutomatic), std::nullopt);
    // Unlike the text colour, the highlight can be removed: its clear action runs the same command
    // with "-1" in place of a colour.
    auto* highlight = new panel::ColorField(
        props, "format.highlight", read_color_state(props.state(".uno:CharBackColor"), kAutomatic),
        panel::ClearAction{tr("doc.props.no_highlight"),
                           [&props] { props.run("format.highlight", {"-1"}); }});

    // The widget pointers are copied because this outlives the function. The fields and toggles
    // read their own state in `refresh`, while the two colour fields have to be handed theirs,
    // from the same states as at build time.
    c.on_refresh([&props, font, size, toggles, color, highlight] {
        font->refresh();
        size->refresh();
        for (auto* t : toggles) t->refresh();
        color->set_value(read_color_state(props.state(".uno:FontColor"), kAutomatic));
        highlight->set_value(read_color_state(props.state(".uno:CharBackColor"), kAutomatic));
    });
    c.groups.push_back(PropertyGroup(tr("doc.props.text"))
                           .row(tr("doc.props.font"), font)
                           .row(tr("doc.props.size"), size)
                           .row(tr("doc.props.effects"), row)
                           .row(tr("doc.props.color"), color)
                           .row(tr("doc.props.highlight"), highlight));
}

}  // namespace vorn_doc::props
