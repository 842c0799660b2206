// The table section: rows, columns, cells, cell sizes, borders, shading, the repeated heading row, rows
// across pages and deleting the table at the cursor.
#include "vorn-doc/props/table_section.hpp"

#include <string>
#include <utility>

#include "vorn-doc/props/color_state.hpp"
#include "vorn-doc/props/editors.hpp"
#include "vorn-doc/props/section.hpp"
#include "vorn-office/panel/color_field.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_doc::props {

namespace panel = vorn_office::panel;
using vorn_lok::commands::CommandCall;
using vorn_widgets::buttons::Button;
using vorn_widgets::data_display::records::PropertyGroup;
using vorn_widgets::i18n::tr;

namespace {

constexpr const char* kAutomatic = "office.props.automatic";
// Read both when the field is built and on each refresh, so the two cannot drift apart.
constexpr const char* kShading = ".uno:TableCellBackgroundColor";

}  // namespace

Button* table_button(Props& props, std::string_view id, std::string_view label_key,
                     std::vector<CommandCall> calls, QWidget* parent) {
    auto* button = new Button(id, tr(label_key), parent);
    // The list is moved into the handler and reused unchanged for each click. `props` is held by
    // reference, so it must outlive the button; the button as context ends the connection with
    // itself.
    QObject::connect(button, &Button::clicked, button,
                     [&props, calls = std::move(calls)] { props.run_all(calls); });
    return button;
}

void add_table_section(SectionContext& c) {
    Props& props = c.props;
    // The rows below pick these buttons by position, so inserting or moving an entry means
    // renumbering every index from 0 to 9. Keeping them in one list lets the refresher update them
    // in a single loop.
    std::vector<panel::CommandButton*> buttons = {
        command_button(props, "table.row_above", "doc.props.above_row"),
        command_button(props, "table.row_below", "doc.props.below_row"),
        command_button(props, "table.delete_rows", "doc.props.delete"),
        command_button(props, "table.column_left", "doc.props.left_column"),
        command_button(props, "table.column_right", "doc.props.right_column"),
        command_button(props, "table.delete_columns", "doc.props.delete"),
        command_button(props, "table.merge", "doc.props.merge", "doc.why.merge"),
        command_button(props, "table.borders_all", "doc.props.borders_all"),
        command_button(props, "table.borders_none", "doc.props.borders_none"),
        command_button(props, "table.delete", "doc.props.delete_table"),
    };
    auto* rows = panel::button_row({buttons[0], buttons[1], buttons[2]});
    auto* columns = panel::button_row({buttons[3], buttons[4], buttons[5]});
    // The two split buttons run the same command and differ only in its second argument: "false"
    // splits into columns, "true" into rows.
    auto* cells = panel::button_row({buttons[6],
                                     table_button(props, "doc-props-split-columns", "doc.props.split_columns",
                                                  {{"table.split", {"2", "false"}}}),
                                     table_button(props, "doc-props-split-rows", "doc.props.split_rows",
                                                  {{"table.split", {"2", "true"}}})});
    // Each of these selects first and then resizes, because the second command works on the
    // selection that the first one makes. The order in the list is therefore essential. A refused
    // selection does not hold back the resize, which would then act on whatever is selected.
    auto* sizes = panel::button_row({table_button(props, "doc-props-even-columns", "doc.props.even_columns",
                                                  {{"table.select", {}}, {"table.even_columns", {}}}),
                                     table_button(props, "doc-props-even-rows", "doc.props.even_rows",
                                                  {{"table.select", {}}, {"table.even_rows", {}}}),
                                     table_button(props, "doc-props-fit-rows", "doc.props.fit_rows",
                                                  {{"table.select", {}}, {"table.optimal_height", {}}})});
    auto* borders = panel::button_row({buttons[7], buttons[8]});
    // The field takes its first colour as an argument, so the state is read here once; later
    // changes reach it through the refresher. It gets no clear action.
    auto* shading = new panel::ColorField(props, "table.shading",
                                          read_color_state(props.state(kShading), kAutomatic), std::nullopt);
    auto* heading = new panel::CommandToggle(props, "table.repeat_heading",
                                             {std::nullopt, tr("doc.props.repeat").toStdString()},
                                             std::nullopt, std::string("doc.why.heading"));
    // Two buttons with opposite arguments in place of one toggle: they send the wanted setting
    // outright and do not show which one applies at the cursor.
    auto* row_break = panel::button_row(
        {table_button(props, "doc-props-row-breaks", "doc.props.may_break", {{"table.row_split", {"true"}}}),
         table_button(props, "doc-props-row-whole", "doc.props.keep_whole",
                      {{"table.row_split", {"false"}}})});

    // Runs long after this function has returned, so the pointers are copied and `props` refers to
    // the `Props` object itself, not to `c`. Buttons made by `table_button` are left out because
    // they follow no state.
    c.on_refresh([&props, buttons, shading, heading] {
        for (auto* b : buttons) b->refresh();
        shading->set_value(read_color_state(props.state(kShading), kAutomatic));
        heading->refresh();
        // Comes after `refresh` so that it has the last word on how the toggle looks.
        show_unread(props, *heading);
    });
    // The refreshers run on later changes, so the same step is needed once at build time.
    show_unread(props, *heading);
    // Deleting the table has a row of its own at the end, apart from the row and column deletes,
    // which share a label.
    c.groups.push_back(PropertyGroup(tr("doc.props.table"))
                           .row(tr("doc.props.rows"), rows)
                           .row(tr("doc.props.columns"), columns)
                           .row(tr("doc.props.cells"), cells)
                           .row(tr("doc.props.cell_size"), sizes)
                           .row(tr("doc.props.borders"), borders)
                           .row(tr("doc.props.shading"), shading)
                           .row(tr("doc.props.heading"), heading)
                           .row(tr("doc.props.row_break"), row_break)
                           .row(tr("doc.props.table"), panel::button_row({buttons[9]})));
}

}  // namespace vorn_doc::props
