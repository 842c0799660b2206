/*
 * Keeps one dialog at a time in a window's slot, with password prompts queued behind it. A prompt
 * fills an empty slot or joins the back of the queue; ending a dialog empties the slot first, so
 * the front prompt can go through the same path. Slot and queue both live in the window's office
 * state, and a change to the slot is followed by office_changed().
 */
#include "vorn-office/dialogs/dialog_queue.hpp"

#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::dialogs {

namespace log = vorn_platform::logging;
constexpr std::string_view kTarget = "vorn_office::dialogs";

void show_password_prompt(OfficeHost& host, const std::filesystem::path& path, bool password_failed,
                          bool work_copy) {
    log::info(kTarget, "office: {} is locked, a password failed: {}", path.string(), password_failed);
    OfficeState& state = host.office();
    if (!std::holds_alternative<std::monostate>(state.dialog)) {
        state.password_queue.push_back({path, password_failed, work_copy});
        return;
    }
    // A password never echoes and never reaches the input method.
    auto* input = new vorn_widgets::forms::text::TextInput();
    input->set_masked(true);
    state.dialog = Password{path, PromptInput(input), password_failed, work_copy};
    host.office_changed();
}

void next_dialog(OfficeHost& host) {
    OfficeState& state = host.office();
    state.dialog = std::monostate{};
    if (!state.password_queue.empty()) {
        // Moved out before the pop, since show_password_prompt takes the path by reference and the
        // queue's own element is gone by then.
        QueuedPrompt front = std::move(state.password_queue.front());
        state.password_queue.pop_front();
        show_password_prompt(host, front.path, front.password_failed, front.work_copy);
    }
    host.office_changed();
}

void put_dialog(OfficeHost& host, OfficeDialog dialog) {
    OfficeState& state = host.office();
    // A replaced prompt waits again in front, so its open is not left unfinished.
    if (auto* shown = std::get_if<Password>(&state.dialog))
        state.password_queue.push_front({shown->path, shown->password_failed, shown->work_copy});
    state.dialog = std::move(dialog);
    host.office_changed();
}

void answer_password(OfficeHost& host, const PasswordOpeners& openers, const std::filesystem::path& path,
                     bool work_copy, const std::string& password) {
    if (work_copy) {
        // The id is the counter's value before it is raised: at 5, the copy opens as tab 5 and 6
        // is left.
        std::uint64_t tab_id = host.office().tab_counter++;
        openers.open_locked_copy(host, tab_id, path, password);
    } else {
        openers.open_path(host, path, password);
    }
}

}  // namespace vorn_office::dialogs
