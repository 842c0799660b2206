#pragma once
// One section of the properties pane: a titled group of the pane's grid. Every section is a function of one
// shape that appends its group to the render's list and registers how its controls follow the states:
//
//   void add_text_section(SectionContext& c) {
//       auto* bold = new CommandToggle(c.props, "format.bold", ...);
//       c.on_refresh([bold] { bold->refresh(); });
//       c.groups.push_back(PropertyGroup(tr("doc.props.text")).row(tr("doc.props.effects"), bold));
//   }
//
// The pane builds the sections afresh only when the chosen set changes (text, table, image) or the language
// does; otherwise it runs the registered refreshers after each change of the pane, so a control keeps its
// focus and its open popover while the cursor moves. A row whose number of controls follows the document
// (the tab stops) is a container that its refresher fills again.
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/props/props.hpp"
#include "vorn-widgets/data_display/records.hpp"

namespace vorn_office::panel {
class CommandButton;
}

namespace vorn_doc::props {

struct SectionContext {
    docs::Docs& docs;
    Props& props;
    // The grid's groups in the order they are shown; a section appends its one group.
    std::vector<vorn_widgets::data_display::records::PropertyGroup>& groups;
    // Run after every change of the pane while the section stays shown.
    std::vector<std::function<void()>>& refreshers;

    void on_refresh(std::function<void()> f) { refreshers.push_back(std::move(f)); }
};

// A side pane is narrow: a row of controls that does not fit on one line stands as these lines, one above
// the other.
QWidget* stacked_lines(std::initializer_list<QWidget*> lines);

// A button that runs the command `id` on the selection; `reason` is why it is off when it is.
vorn_office::panel::CommandButton* command_button(Props& props, const char* id, const char* label,
                                                  const char* reason = "doc.why.selection");

// The sections, each in its own file.
void add_table_section(SectionContext& c);
void add_text_section(SectionContext& c);
void add_paragraph_section(SectionContext& c);
void add_style_section(SectionContext& c);
void add_page_section(SectionContext& c);
void add_image_section(SectionContext& c);

}  // namespace vorn_doc::props
