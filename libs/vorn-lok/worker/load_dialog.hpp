#pragma once
// Dialogs the engine raises while it loads a document. Nobody sees them (the worker has no screen), and
// the load waits until one is answered: a damaged package asks whether to repair it, delimited text shows
// its import settings. The worker answers each as a load without a person would: a message box with its
// "no" (or its only button), a settings dialog with "ok", so its defaults apply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn_lok::worker {

struct DialogAnswer {
    std::uint64_t window = 0;  // the dialog's window id, which the answer goes to
    int response = 0;          // the chosen button's response code
    std::string button;        // the chosen button's id ("no", "ok")
    std::string text;          // what the dialog says, for the log
};

// The answer to a dialog-opening record of the office callback (its JSON payload); none for every other
// record (updates, closes, a dialog without buttons) and for a payload that is no JSON.
std::optional<DialogAnswer> choose_dialog_answer(std::string_view payload);

// The dialog event that gives `answer` to the engine's dialog.
std::string dialog_response_event(const DialogAnswer& answer);

}  // namespace vorn_lok::worker
