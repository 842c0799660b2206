#pragma once
// Named commands (kind 14) and command values (kind 19). A command id is resolved in the command table,
// posted with its rebuilt arguments, and its effect is tested by the check its record names; a command
// whose check fails is undone step by step and answers the check's error.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-lok/commands.hpp"
#include "vorn-lok/events/records.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/load.hpp"

namespace vorn_lok::worker {

using events::UndoAction;

// How long the checks that wait give the engine.
inline constexpr std::chrono::seconds kCheckWait{2};

// "{action id}: {message}".
vorn::Error command_error(const commands::CommandSpec& spec, std::string_view message);
// A count from a command-values text: trimmed, an optional "+", decimal digits within 64 bits.
vorn::Result<std::uint64_t> parse_count(std::string_view query, std::string_view values);
// The state text a value argument must produce: decimals in their shortest form, other values as given.
std::string expected_state_text(commands::ArgKind kind, std::string_view value);
// The steps of `later` (newest first) that `earlier` lacks.
std::size_t count_new_steps(std::span<const UndoAction> earlier, std::span<const UndoAction> later);
// Whether kind 19 may read the query.
bool is_readable_query(std::string_view query);

// The undo list of ".uno:Undo", newest first.
vorn::Result<std::vector<UndoAction>> read_undo_steps(const ffi::Document& doc);
// A count query ("{command}Count"). Where the engine answers none for it (LibreOffice 25.2), the length
// of the command's own action list gives the same number.
vorn::Result<std::uint64_t> read_count(const ffi::Document& doc, std::string_view query);

// Posts a command with the notify flag and waits up to the check limit for its result. The engine runs
// commands such as the clipboard's from its loop after postUnoCommand returns; their result says when they
// are done.
vorn::Status post_and_wait(std::uint64_t id, const ffi::Document& doc, std::string_view command,
                           const std::optional<std::string>& arguments);

// Undoes `count` steps of a failed command or paste. Each undo is posted with the notify flag and its result
// awaited: the engine may run an undo after postUnoCommand returns, and the reply must not come before the
// document is back. Stops at the first failed post.
vorn::Status undo_steps(std::uint64_t id, const ffi::Document& doc, std::size_t count);

// The engine queues posted keys and mouse events for its loop, while the requests that read the document
// (undo lists, the clipboard, saveAs) run at once. The input handlers note each posted event; before such a
// read, a text document with noted input gets `.uno:Repaginate` posted with its result awaited (the request
// pauses meanwhile), which comes after the queued input. Main thread only.
void note_input_posted(std::uint64_t id);
vorn::Status settle_input(std::uint64_t id, const ffi::Document& doc);

// Posts one resolved command and runs its check, rolling back a failed one.
vorn::Status post_and_check(std::uint64_t id, const ffi::Document& doc, const commands::CommandSpec& spec,
                            std::span<const std::string> args, const std::optional<std::string>& arguments);

Reply run_named_command(const ffi::Office& office, Payload payload);     // 14
Reply serve_command_values(const ffi::Office& office, Payload payload);  // 19

}  // namespace vorn_lok::worker
