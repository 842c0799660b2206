#pragma once
// Opening documents, the password question and the handshake's two requests (version, render self-check).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/ffi.hpp"

namespace vorn_lok::worker {

inline constexpr std::string_view kLoadOptions = "Language=en-US,DeviceFormFactor=desktop";

using Reply = vorn::Result<std::vector<std::uint8_t>>;
using Payload = std::span<const std::uint8_t>;

// Loads, registers and sets up a document; gives its new id. A load that fails after the document was
// registered leaves no document, revision or event entry behind.
vorn::Result<std::uint64_t> load_document(const ffi::Office& office, std::string_view url,
                                          const std::optional<std::string>& password,
                                          std::string_view filter_options);

// Undoes a load that failed after its document was registered: the engine's document, its event entry and
// its revision entry all go.
void forget_failed_load(std::uint64_t id, ffi::Document& doc);

Reply serve_version(const ffi::Office& office, Payload payload);  // kind 1
Reply serve_open(const ffi::Office& office, Payload payload);     // kind 2
Reply self_check(const ffi::Office& office, Payload payload);     // kind 7

// Counts the pixels of a blue-green-red-alpha buffer whose red byte is at least 201 and whose blue and
// green bytes are at most 79.
std::uint64_t count_red_pixels(std::span<const std::uint8_t> bgra);

// Replaces the password slot's content with the engine's URL of the load that starts (empty when it ends)
// and its password; gives whether the engine asked for a password since the slot was last stored.
bool store_password(std::string_view url, std::optional<std::string> password);
// The office callback: answers the engine's password question (type 20) from the slot, for the slot's URL
// (the question's own payload only when no load is running).
void password_callback(int type, const char* payload, void* data);
// Answers the dialogs the engine opened during a load (see `load_dialog.hpp`); the poll callback calls it,
// since the engine runs an open dialog's loop on the main thread.
void send_load_dialog_answers();

}  // namespace vorn_lok::worker
