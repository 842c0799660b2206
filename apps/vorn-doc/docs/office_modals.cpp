/*
 * Turns the question waiting in the office's dialog slot into a widget on the screen. The slot's
 * current alternative picks a builder: unsaved changes and save conflicts share one button dialog,
 * a locked file gets a prompt with a text field. The builders only wire things up, and the entry
 * point at the end opens the result. Answers arrive later, through callbacks that hold a weak
 * pointer to the Docs and copies of the slot's values, and go on to the office's close, save and
 * dialog functions.
 */
#include "vorn-doc/docs/office_modals.hpp"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/dialogs/dialog_queue.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/save/conflict.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/overlays/dialog.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"

namespace vorn_doc::docs {

namespace {

using vorn_office::CloseScope;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::ButtonVariant;
using vorn_widgets::overlays::Dialog;

// One button of a question. `label` is a key for office_text, not the text shown, and a choice
// that leaves `first` out does not ask for the keyboard.
struct Choice {
    std::string_view id;
    std::string_view label;
    ButtonVariant variant;
    std::function<void(Docs&)> answer;
    bool first = false;
};

// Gives an empty name when no tab has this id, so the title is still built, with nothing in the
// name's place.
std::string tab_name(Docs& docs, std::uint64_t tab_id) {
    const auto* tab = vorn_office::find_tab(docs.office(), tab_id);
    return tab ? tab->display_name : std::string();
}

// A question whose buttons each answer once; closing it any other way (Escape) answers with `cancel`. A
// choice marked `first` has the keyboard when it opens, so Enter takes it.
Dialog* question(Docs& docs, QWidget* from, std::string_view id, QString title, QString detail,
                 std::function<void(Docs&)> cancel, std::vector<Choice> choices) {
    // Becomes null when the Docs is destroyed, so an answer that comes after that does nothing.
    QPointer<Docs> weak(&docs);
    // Shared by the close callback and every button, and kept alive by them after this function
    // returns.
    auto answered = std::make_shared<bool>(false);
    auto* dialog = new Dialog(
        id, std::move(title),
        [weak, answered, cancel] {
            if (!*answered && weak) cancel(*weak);
        },
        from);
    dialog->set_description(std::move(detail));
    // Cancel becomes an ordinary button ahead of the others: the unsaved question passes two
    // choices and gets three buttons. The close callback above already holds its own copy of
    // `cancel`, so moving it here leaves that one intact.
    choices.insert(choices.begin(),
                   Choice{"office-dialog-cancel", "office.cancel", ButtonVariant::Ghost, std::move(cancel)});
    for (auto& choice : choices)
        dialog->add_footer([dialog, weak, answered, choice](Dialog::Close close) {
            auto* button = new Button(choice.id, vorn_office::office_text(choice.label));
            button->set_variant(choice.variant);
            if (choice.first) dialog->set_focus_first(button);
            // The flag is set before close(), so a close callback run by it finds the question
            // answered and does not cancel as well. Without that order, Save could count as both a
            // cancel and a save.
            QObject::connect(button, &Button::clicked, button, [weak, answered, choice, close] {
                *answered = true;
                close();
                if (weak) choice.answer(*weak);
            });
            return button;
        });
    return dialog;
}

QWidget* unsaved_dialog(Docs& docs, QWidget* from, const vorn_office::dialogs::Unsaved& modal) {
    // `modal` refers into the dialog slot, so the answers carry copies and do not depend on what
    // the slot holds when a button is clicked.
    const auto tab = modal.tab_id;
    const auto scope = modal.scope;
    return question(
        docs, from, "office-unsaved",
        vorn_office::office_text("office.unsaved.title", {{"name", tab_name(docs, tab)}}),
        vorn_office::office_text("office.unsaved.detail"),
        [](Docs& d) { vorn_office::close::answer_unsaved_cancel(d); },
        {{"office-unsaved-discard", "office.unsaved.discard", ButtonVariant::Secondary,
          [tab, scope](Docs& d) { vorn_office::close::answer_unsaved_discard(d, tab, scope); }},
         {"office-unsaved-save", "office.unsaved.save", ButtonVariant::Primary,
          [tab, scope](Docs& d) { vorn_office::close::answer_unsaved_save(d, tab, scope); }, true}});
}

QWidget* conflict_dialog(Docs& docs, QWidget* from, const vorn_office::dialogs::Conflict& modal) {
    namespace save = vorn_office::save;
    const auto tab = modal.tab_id;
    const auto scope = modal.scope;
    // No choice is marked `first`, so unlike the unsaved question this one names no button for
    // Enter. Cancel needs the scope alone; the other answers also need the tab.
    return question(docs, from, "office-conflict",
                    vorn_office::office_text("office.conflict.title", {{"name", tab_name(docs, tab)}}),
                    vorn_office::office_text("office.conflict.detail"),
                    [scope](Docs& d) { save::answer_conflict_cancel(d, scope); },
                    {{"office-conflict-reload", "office.conflict.reload", ButtonVariant::Secondary,
                      [tab, scope](Docs& d) { save::answer_conflict_reload(d, tab, scope); }},
                     {"office-conflict-copy", "office.conflict.copy", ButtonVariant::Secondary,
                      [tab, scope](Docs& d) { save::answer_conflict_copy(d, tab, scope); }},
                     {"office-conflict-keep", "office.conflict.keep", ButtonVariant::Primary,
                      [tab, scope](Docs& d) { save::answer_conflict_keep(d, tab, scope); }}});
}

QWidget* password_prompt(Docs& docs, QWidget* from, vorn_office::dialogs::Password& modal) {
    auto* input = modal.input.get();
    // Without a field there is nothing to prompt with; the null goes back through
    // open_office_modal, which then opens nothing.
    if (!input) return nullptr;
    input->set_masked(true);
    // The label is said aloud for the field and shown above it: after a wrong password it says so.
    const QString label =
        vorn_office::office_text(modal.password_failed ? "office.locked.wrong" : "office.locked.label");
    input->set_label(label.toStdString());
    QPointer<Docs> weak(&docs);
    const std::filesystem::path path = modal.path;
    const bool work_copy = modal.work_copy;
    auto* prompt = new vorn_widgets::overlays::PromptDialog(
        "office-locked",
        vorn_office::office_text("office.locked.title",
                                 {{"name", vorn_office::open::path_display_name(path)}}),
        input,
        [weak] {
            // Giving up on the password moves on to the next dialog in the queue.
            if (weak) vorn_office::dialogs::next_dialog(*weak);
        },
        from);
    prompt->set_detail(label);
    prompt->set_submit_label(vorn_office::office_text("office.locked.open"));
    // Only an empty entry is refused, with a message; a single space passes and is tried as a
    // password.
    prompt->set_validator([](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) return vorn_office::office_text("office.locked.empty");
        return std::nullopt;
    });
    prompt->set_on_submit([weak, path, work_copy](const QString& typed) {
        if (weak)
            vorn_office::dialogs::answer_password(*weak, vorn_office::open::password_openers(), path,
                                                  work_copy, typed.toStdString());
    });
    return prompt;
}

}  // namespace

QWidget* open_office_modal(Docs& docs, QWidget* from) {
    auto& slot = docs.office().dialog;
    QWidget* dialog = nullptr;
    // The slot holds one alternative at a time, so at most one branch builds; for any other
    // alternative `dialog` stays null.
    if (const auto* unsaved = std::get_if<vorn_office::dialogs::Unsaved>(&slot))
        dialog = unsaved_dialog(docs, from, *unsaved);
    else if (const auto* conflict = std::get_if<vorn_office::dialogs::Conflict>(&slot))
        dialog = conflict_dialog(docs, from, *conflict);
    else if (auto* password = std::get_if<vorn_office::dialogs::Password>(&slot))
        dialog = password_prompt(docs, from, *password);
    // open() is reached through the concrete type, as the builders return a plain QWidget. A null
    // `dialog` fails both casts and is returned as it is.
    if (auto* prompt = dynamic_cast<vorn_widgets::overlays::PromptDialog*>(dialog))
        prompt->open();
    else if (auto* plain = dynamic_cast<Dialog*>(dialog))
        plain->open();
    return dialog;
}

}  // namespace vorn_doc::docs
