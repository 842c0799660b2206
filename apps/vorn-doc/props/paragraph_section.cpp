// The paragraph section: alignment, indent, line spacing, the space above and below, lists and tab stops.
#include <QGridLayout>

#include <vector>

#include "vorn-doc/props/editors.hpp"
#include "vorn-doc/props/section.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_doc::props {

namespace panel = vorn_office::panel;
using vorn_widgets::data_display::records::PropertyGroup;
using vorn_widgets::i18n::tr;
using vorn_widgets::primitives::IconName;

namespace {

constexpr const char* kWhy = "doc.why.selection";

// The toggle is made without a parent, so the caller has to place it in a row that takes it over.
panel::CommandToggle* toggle(Props& props, const char* id, panel::ToggleFace face,
                             std::optional<std::string> tooltip) {
    return new panel::CommandToggle(props, id, std::move(face), std::move(tooltip), std::string(kWhy));
}

panel::CommandButton* button(Props& props, const char* id, const char* label) {
    return new panel::CommandButton(props, id, label, std::string(kWhy));
}

// The stops of the paragraph at the cursor, as the bound view last had them.
std::vector<std::int32_t> tab_stops(docs::Docs& docs, const Props& props) {
    // The stops come from the office's active tab, while bound() speaks of the pane's own link, so
    // both are checked. Either one lacking gives an empty list, which the row shows by hiding
    // itself.
    if (!props.bound()) return {};
    const auto* tab = vorn_office::active_tab(docs.office());
    if (!tab || !tab->view) return {};
    return tab->view->shown.ruler;
}

// The tab-stop row: the stops two to a line (their buttons made again whenever the stops differ from those
// shown), then the position field and the add button.
QWidget* tab_stop_row(SectionContext& c) {
    Props& props = c.props;
    auto* stops = new QWidget();
    auto* grid = new QGridLayout(stops);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    grid->setAlignment(Qt::AlignLeft);
    // Hidden from the start because `shown` starts out empty too: a first refresh without stops
    // returns at the comparison and never reaches setVisible.
    stops->hide();

    auto* at = new vorn_widgets::forms::NumberInput("doc-props-tab-at", props.tab_position);
    at->set_range(0, 55);
    at->set_step(0.25);
    at->set_precision(2);
    at->set_accessible_label(vorn_widgets::i18n::tr("doc.props.tabs"));
    at->setMaximumWidth(112);
    // Kept, not sent: the add button takes the stored position.
    at->set_on_commit([&props](double cm) { props.tab_position = cm; });
    auto* add =
        new vorn_widgets::buttons::Button("doc-props-tab-add", vorn_widgets::i18n::tr("doc.props.add_tab"));
    // The button is also the context object, so the connection ends with it. The stored position
    // is read at the click, not when the row is built.
    QObject::connect(add, &vorn_widgets::buttons::Button::clicked, add, [&props] { apply_tab_stop(props); });

    // The handler is mutable because it owns `shown`, the stops its buttons were last made for,
    // and keeps it from one refresh to the next.
    c.on_refresh([&docs = c.docs, &props, stops, grid, at, shown = std::vector<std::int32_t>()]() mutable {
        // Set before the early return, so the field follows the stored position even when the
        // stops are unchanged.
        at->set_value(props.tab_position);
        auto now = tab_stops(docs, props);
        if (shown == now) return;
        // Only direct children are listed, since deleting a button takes its own children along; a
        // recursive search would go on to pointers that are already freed.
        for (auto* old : stops->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
        // Fills the grid row by row: stop 0 goes to row 0, column 0, stop 1 to row 0, column 1,
        // and stop 2 to row 1, column 0.
        for (std::size_t i = 0; i < now.size(); ++i)
            grid->addWidget(tab_stop_button(props, now[i], i, stops), int(i / 2), int(i % 2));
        stops->setVisible(!now.empty());
        // Has to come last, because `now` is empty after the move.
        shown = std::move(now);
    });
    return stacked_lines({stops, panel::button_row({at, add})});
}

}  // namespace

// Builds the widgets once and registers a handler that refreshes them in place; only the tab-stop
// buttons are made again later.
void add_paragraph_section(SectionContext& c) {
    Props& props = c.props;
    // The rows below pick from this list by position: 0 to 3 are alignment, 4 to 6 line spacing, 7
    // and 8 lists. A toggle inserted in the middle shifts those indexes.
    std::vector<panel::CommandToggle*> toggles = {
        toggle(props, "paragraph.left", {IconName::AlignLeft, ""}, "doc.props.left"),
        toggle(props, "paragraph.center", {IconName::AlignCenter, ""}, "doc.props.center"),
        toggle(props, "paragraph.right", {IconName::AlignRight, ""}, "doc.props.right"),
        toggle(props, "paragraph.justify", {IconName::AlignJustify, ""}, "doc.props.justify"),
        toggle(props, "paragraph.spacing_1", {std::nullopt, "1"}, std::nullopt),
        toggle(props, "paragraph.spacing_15", {std::nullopt, "1.5"}, std::nullopt),
        toggle(props, "paragraph.spacing_2", {std::nullopt, "2"}, std::nullopt),
        toggle(props, "list.bullets", {IconName::List, ""}, "doc.props.bullets"),
        toggle(props, "list.numbering", {IconName::ListOrdered, ""}, "doc.props.numbering"),
    };
    // Picked by position as well: 0 and 1 make the indent row, 2 and 3 the second line of the
    // lists.
    std::vector<panel::CommandButton*> buttons = {
        button(props, "paragraph.outdent", "doc.props.less"),
        button(props, "paragraph.indent", "doc.props.more"),
        button(props, "list.higher", "doc.props.promote"),
        button(props, "list.deeper", "doc.props.demote"),
    };
    auto* align = panel::button_row({toggles[0], toggles[1], toggles[2], toggles[3]});
    auto* indent = panel::button_row({buttons[0], buttons[1]});
    auto* line = panel::button_row({toggles[4], toggles[5], toggles[6]});
    auto* above = spacing_field(props, false);
    auto* below = spacing_field(props, true);
    auto* lists = stacked_lines(
        {panel::button_row({toggles[7], toggles[8]}), panel::button_row({buttons[2], buttons[3]})});
    auto* tabs = tab_stop_row(c);
    // The vectors are copied into the handler because the locals end with this call. The tab-stop
    // row is absent here since tab_stop_row has registered a handler of its own.
    c.on_refresh([toggles, buttons, above, below] {
        for (auto* t : toggles) t->refresh();
        for (auto* b : buttons) b->refresh();
        above->refresh();
        below->refresh();
    });
    c.groups.push_back(PropertyGroup(tr("doc.props.paragraph"))
                           .row(tr("doc.props.align"), align)
                           .row(tr("doc.props.indent"), indent)
                           .row(tr("doc.props.line"), line)
                           .row(tr("doc.props.above"), above)
                           .row(tr("doc.props.below"), below)
                           .row(tr("doc.props.lists"), lists)
                           .row(tr("doc.props.tabs"), tabs));
}

}  // namespace vorn_doc::props
