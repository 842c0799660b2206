// The image and object section, shown alone while an image or another object is selected: its size with
// the aspect ratio kept, crop and replace, the anchor, the text wrap and the stacking order.
#include <string>

#include "vorn-doc/actions/doc_actions.hpp"
#include "vorn-doc/props/editors.hpp"
#include "vorn-doc/props/section.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_doc::props {

namespace panel = vorn_office::panel;
using vorn_widgets::buttons::Button;
using vorn_widgets::data_display::records::PropertyGroup;
using vorn_widgets::i18n::tr;

namespace {

// One toggle's texts: the command id, the i18n key of its face, and the i18n key of the reason,
// which is handed on untranslated while the face is translated when the toggle is built.
struct Choice {
    const char* id;
    const char* face;
    const char* reason;
};

// Builds the toggles in the order of the choices. Callers address the result by position, so the
// order of a list is also the order of the buttons in its row.
std::vector<panel::CommandToggle*> toggles(Props& props, std::initializer_list<Choice> choices) {
    std::vector<panel::CommandToggle*> made;
    for (const Choice& c : choices)
        made.push_back(new panel::CommandToggle(props, c.id, {std::nullopt, tr(c.face).toStdString()},
                                                std::nullopt, std::string(c.reason)));
    return made;
}

}  // namespace

// Builds the controls, fills them once, registers their refresh and only then adds them to the
// pane as one group. The refresh keeps raw pointers to the controls and a reference to the model,
// so it must not run after either is gone.
void add_image_section(SectionContext& c) {
    Props& props = c.props;
    Editor* width = extent_field(props, false);
    Editor* height = extent_field(props, true);
    auto* crop = command_button(props, "image.crop", "doc.props.crop");
    auto* replace = new Button("doc-props-replace", tr("doc.props.replace"));
    // The button is also the context of the connection, so the handler disappears together with
    // it. Replacing dispatches the insert image action from the button instead of running a
    // command through the model, and the button takes no part in the refresh below.
    QObject::connect(replace, &Button::clicked, replace,
                     [replace] { vorn_qt::actions::dispatch(replace, actions::kInsertImage); });
    // The row at the end picks these four by index; a fifth anchor needs an entry there too, or it
    // is built but never placed.
    const auto anchors =
        toggles(props, {{"image.anchor_page", "doc.props.to_page", "doc.why.anchor"},
                        {"image.anchor_paragraph", "doc.props.to_paragraph", "doc.why.anchor"},
                        {"image.anchor_char", "doc.props.to_char", "doc.why.anchor"},
                        {"image.anchor_as_char", "doc.props.as_char", "doc.why.anchor"}});
    const auto wraps =
        toggles(props, {{"image.wrap_off", "doc.props.wrap_none", "doc.why.selection"},
                        {"image.wrap_on", "doc.props.wrap_both", "doc.why.selection"},
                        {"image.wrap_ideal", "doc.props.wrap_ideal", "doc.why.selection"},
                        {"image.wrap_left", "doc.props.wrap_left", "doc.why.selection"},
                        {"image.wrap_right", "doc.props.wrap_right", "doc.why.selection"},
                        {"image.wrap_through", "doc.props.wrap_through", "doc.why.selection"}});
    const std::vector<panel::CommandButton*> order = {
        command_button(props, "image.front", "doc.props.front"),
        command_button(props, "image.forward", "doc.props.forward"),
        command_button(props, "image.backward", "doc.props.backward"),
        command_button(props, "image.back", "doc.props.back"),
    };
    // Captures the vectors and pointers by value, since the locals end with this function while
    // the refresh is called later; only the model is held by reference.
    const auto follow = [&props, width, height, crop, anchors, wraps, order] {
        width->refresh();
        height->refresh();
        crop->refresh();
        // Crop and the anchor toggles go through this second step after their own refresh. The
        // wrap toggles and the stacking buttons are refreshed only, so they follow their command
        // state alone.
        show_unread(props, *crop);
        for (auto* t : anchors) {
            t->refresh();
            show_unread(props, *t);
        }
        for (auto* t : wraps) t->refresh();
        for (auto* b : order) b->refresh();
    };
    // Run once by hand so that the new controls show the current state at once, without waiting
    // for the next refresh of the pane.
    follow();
    c.on_refresh(follow);
    c.groups.push_back(
        PropertyGroup(tr("doc.props.object"))
            .row(tr("doc.props.width"), width)
            .row(tr("doc.props.height"), height)
            .row(tr("doc.props.image"), panel::button_row({crop, replace}))
            .row(tr("doc.props.anchor"), panel::button_row({anchors[0], anchors[1], anchors[2], anchors[3]}))
            .row(tr("doc.props.wrap"),
                 panel::button_row({wraps[0], wraps[1], wraps[2], wraps[3], wraps[4], wraps[5]}))
            .row(tr("doc.props.order"), panel::button_row({order[0], order[1], order[2], order[3]})));
}

}  // namespace vorn_doc::props
