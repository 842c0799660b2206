/*
 * Turns choices from the table dialog, the image panel and the context menu into commands on the
 * active tab. Table and image commands pass through run_doc_command, which logs them and hands
 * them to the office's gate; clipboard picks go to the office's clipboard entry and dialog picks
 * to run_doc_action. Argument texts are built before the command is handed over.
 */
#include "vorn-doc/actions/command_runner.hpp"

#include <filesystem>
#include <variant>

#include "vorn-doc/actions/command_args.hpp"
#include "vorn-doc/actions/doc_actions.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-office/callbacks/window_callbacks.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/lok/command_gate.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::actions {

namespace log = vorn_platform::logging;

void run_doc_command(docs::Docs& docs, std::string_view id, std::span<const std::string> args) {
    // The gate refuses without a tab; only a command that goes on to the view is logged here.
    if (vorn_office::active_tab(docs.office())) log::info("vorn_doc::insert", "doc: runs {}", id);
    vorn_office::lok::run_tab_command(docs, id, args);
}

void insert_table(docs::Docs& docs, double columns, double rows) {
    // Closed before the command runs, so a refusal cannot leave the dialog open.
    docs.dialog = docs::dialog::None{};
    const std::string args[] = {whole_number_text(columns), whole_number_text(rows)};
    run_doc_command(docs, "table.insert", args);
    docs.notify();
}

void insert_image(docs::Docs& docs) {
    // The answer arrives in a callback that captures nothing and gets the window from its host
    // argument, so no reference to the outer docs is kept while the panel is open.
    vorn_office::close::ask_for_path(
        docs, false, [](vorn_office::OfficeHost& host, vorn_office::close::PathAnswer answer) {
            auto* docs = qobject_cast<docs::Docs*>(&host);
            if (!docs) return;
            if (auto* error = std::get_if<std::string>(&answer)) {
                vorn_office::show_panel_error_toast(*docs, *error);
            } else if (std::holds_alternative<vorn_office::close::PanelCancelled>(answer)) {
                log::info("vorn_office::close", "office: the file panel was cancelled");
            } else {
                // Error and cancel are handled above, so the answer holds a path here and std::get
                // does not throw.
                const std::string args[] = {vorn_ipc::file_url(std::get<std::filesystem::path>(answer))};
                run_doc_command(*docs, "image.insert", args);
            }
        });
}

void run_context_command(docs::Docs& docs, ContextPick pick) {
    log::info("vorn_doc::menu", "doc: the menu picks {}", context_pick_name(pick));
    switch (pick) {
        // The view's own clipboard inputs, not table commands: the engine decides what a copy takes.
        case ContextPick::Cut:
            return vorn_office::callbacks::run_clipboard_entry(docs,
                                                               vorn_office::callbacks::ClipboardEntry::Cut);
        case ContextPick::Copy:
            return vorn_office::callbacks::run_clipboard_entry(docs,
                                                               vorn_office::callbacks::ClipboardEntry::Copy);
        case ContextPick::Paste:
            return vorn_office::callbacks::run_clipboard_entry(docs,
                                                               vorn_office::callbacks::ClipboardEntry::Paste);
        case ContextPick::Link:
            (void)run_doc_action(docs, kInsertLink);
            return;
        case ContextPick::Comment:
            (void)run_doc_action(docs, kInsertComment);
            return;
        case ContextPick::Caption:
            (void)run_doc_action(docs, kInsertCaption);
            return;
        default:
            break;
    }
    // Reached by the table and image picks: Merge, for example, runs "table.merge" without
    // arguments. A pick that has no command ends here without a message.
    if (auto command = context_pick_command(pick)) run_doc_command(docs, command->id, command->args);
}

}  // namespace vorn_doc::actions
