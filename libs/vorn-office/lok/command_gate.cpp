/*
 * Passes window commands on to the active tab and turns refusals into toasts. run_tab_command
 * finds the tab, then queue_view_command picks one of two routes: a direct run, or a review-range
 * call that carries a revision stamp. gate_tab_action does the same tab lookup for actions that
 * need only the tab's id.
 */
#include "vorn-office/lok/command_gate.hpp"

#include "vorn-lok/commands.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::lok {

namespace log = vorn_platform::logging;

namespace {

void refuse_no_document(OfficeHost& host) {
    show_office_toast(host, office_text("command.blocked.no_document"), ToastKind::Warning);
}

}  // namespace

vorn::Status queue_view_command(vorn_lok::view::LokView& view, std::string_view command,
                                std::span<const std::string> args) {
    // An id the table lacks needs no check here: the view refuses it below.
    auto spec = vorn_lok::commands::find_command(command);
    // The test for a missing spec comes first, because `**spec` may be read only when one was
    // found.
    if (!spec || !vorn_lok::commands::needs_revision_check(**spec, args))
        return view.run_command(command, args);
    vorn_lok::client::DocHandle stamp = view.handle();
    // Only this local copy of the handle gets the stamp.
    stamp.revision_stamp = view.revision;
    return view.select_review_range(
        stamp, {vorn_lok::commands::CommandCall{std::string(command), {args.begin(), args.end()}}});
}

void run_tab_command(OfficeHost& host, std::string_view command, std::span<const std::string> args) {
    DocumentTab* tab = active_tab(host.office());
    if (!tab) return refuse_no_document(host);
    log::info("vorn_office::lok", "{}: runs {}", host.app_id(), command);
    if (!tab->view) vorn::contract_stop("a DocumentTab has no LokView");

    const vorn::Status queued = queue_view_command(*tab->view, command, args);
    if (!queued) show_engine_error_toast(host, queued.error().message);
}

void gate_tab_action(OfficeHost& host, TabAction action, const std::function<void(std::uint64_t)>& act) {
    // An id stays usable while `act` changes the tab list; a pointer into the list might not.
    if (DocumentTab* tab = active_tab(host.office())) return act(tab->id);
    if (action != TabAction::CloseTab) refuse_no_document(host);
}

}  // namespace vorn_office::lok
