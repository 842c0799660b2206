#pragma once
// The office dialog slot and the password queue of a window. A password prompt enters only an empty slot
// and otherwise waits, in arrival order; the unsaved-changes and conflict dialogs take the slot at once
// (`put_dialog`), and a password prompt they replace goes back to the front of the queue, so its open still
// finishes.
//
//   show_password_prompt(host, path, /*password_failed=*/false, /*work_copy=*/false);
//   // the host draws office().dialog; the prompt's close handler:
//   next_dialog(host);
//   // its Open, after the close handler ran:
//   answer_password(host, path, work_copy, typed);
#include <filesystem>
#include <functional>
#include <string>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::dialogs {

// How the password answer opens the document again (the open flow's entry points, set by the host).
struct PasswordOpeners {
    // A file opened in place: open_path(path, password).
    std::function<void(OfficeHost&, const std::filesystem::path&, const std::string&)> open_path;
    // A locked work copy under a new tab id: start_open(tab_id, LockedCopy{path, password}).
    std::function<void(OfficeHost&, std::uint64_t, const std::filesystem::path&, const std::string&)>
        open_locked_copy;
};

// Shows the prompt, or queues it behind the dialog in the slot. Logs each time.
void show_password_prompt(OfficeHost& host, const std::filesystem::path& path, bool password_failed,
                          bool work_copy);

// Ends the dialog in the slot and shows the queue's front prompt, if any.
void next_dialog(OfficeHost& host);

// Puts the unsaved-changes or conflict dialog into the slot in place of whatever it held.
void put_dialog(OfficeHost& host, OfficeDialog dialog);

// The prompt's Open with the typed text (the slot was already handed on by the close handler): a work copy
// opens under a fresh tab id, a file through open_path.
void answer_password(OfficeHost& host, const PasswordOpeners& openers, const std::filesystem::path& path,
                     bool work_copy, const std::string& password);

}  // namespace vorn_office::dialogs
