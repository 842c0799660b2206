// The style section: the paragraph and character style at the cursor, each with its new and update buttons.
#include "vorn-doc/props/editors.hpp"
#include "vorn-doc/props/section.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_doc::props {

using vorn_widgets::data_display::records::PropertyGroup;
using vorn_widgets::i18n::tr;

void add_style_section(SectionContext& c) {
    // Takes `c` by reference, which is fine because it is called only inside this function. The
    // refresher it registers runs later and therefore copies the widget pointers.
    auto family_row = [&c](const StyleFamily& family) {
        auto* select = style_select(c.props, family);
        auto* update = update_style_button(c.props, family);
        c.on_refresh([select, update] {
            select->refresh();
            update->refresh();
        });
        // Three lines, one above the other: the selector, the new button and the update button.
        // Only the selector and the update button are registered to follow the cursor.
        return stacked_lines({select, vorn_office::panel::button_row({new_style_button(c.props, family)}),
                              vorn_office::panel::button_row({update})});
    };
    // Built before the group, so the paragraph refresher is registered ahead of the character one.
    auto* paragraph = family_row(kParagraphStyles);
    auto* character = family_row(kCharacterStyles);
    c.groups.push_back(PropertyGroup(tr("doc.props.style"))
                           .row(tr("doc.props.paragraph"), paragraph)
                           .row(tr("doc.props.character"), character));
}

}  // namespace vorn_doc::props
