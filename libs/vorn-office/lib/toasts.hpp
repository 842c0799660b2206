#pragma once
// The office layer's messages: each is a toast of the window's toaster, 5 s, and also a log line. Before
// the window is bound, or after it has gone, a toast is only logged.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "vorn-office/lib/host.hpp"

namespace vorn_office {

enum class ToastKind : std::uint8_t { Info = 0, Success = 1, Warning = 2, Error = 3 };

// Logs "{app}: {text}" at warn level, then pushes.
void show_office_toast(OfficeHost& host, const QString& text, ToastKind kind);
// Pushes only: for callers that log their own line.
void push_office_toast(OfficeHost& host, const QString& text, ToastKind kind);
// What a failed engine request says to the person: a worker that ended reads as the stopped engine (its
// banner reopens the documents) and a refusal at an older revision as a document that moved on, with the
// worker link's words left to the log; any other failure is the engine's own sentence.
QString engine_error_text(std::string_view error);
// Logs the engine's text at error level, then shows `engine_error_text` as an error, also while the engine
// is stopped: an action that did nothing says so.
void show_engine_error_toast(OfficeHost& host, const std::string& error);
// A toast with one action button; logged at warn level like `show_office_toast`.
void show_action_toast(OfficeHost& host, const QString& text, ToastKind kind, const QString& label,
                       std::function<void()> action);
// A file panel that failed: the panel's own text is logged, the toast says what happened and what to do.
// `kNoFolder` is the failure of a panel that has no folder to open in.
inline constexpr std::string_view kNoFolder = "no documents folder";
void show_panel_error_toast(OfficeHost& host, std::string_view error);
// A written file, with the action "toast.open" that opens it; logged at info level.
void show_open_file_toast(OfficeHost& host, const QString& text, const std::filesystem::path& written);

}  // namespace vorn_office
