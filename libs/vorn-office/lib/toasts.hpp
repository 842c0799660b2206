#pragma once
// The office layer's messages: each is a toast of the window's toaster, 5 s, and also a log line. Before
// the window is bound, or after it has gone, a toast is only logged.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "vorn-office/lib/host.hpp"

namespace vorn_office {

enum class ToastKind : std::uint8_t { Info = 0, Success = 1, Warning = 2, Error = 3 };

// Logs "{app}: {text}" at warn level, then pushes.
void show_office_toast(OfficeHost& host, const QString& text, ToastKind kind);
// Pushes only: for callers that log their own line.
void push_office_toast(OfficeHost& host, const QString& text, ToastKind kind);
// "office.error.engine" with the error's text, as an error.
void show_engine_error_toast(OfficeHost& host, const std::string& error);
// A toast with one action button; logged at warn level like `show_office_toast`.
void show_action_toast(OfficeHost& host, const QString& text, ToastKind kind, const QString& label,
                       std::function<void()> action);
// A written file, with the action "toast.open" that opens it; logged at info level.
void show_open_file_toast(OfficeHost& host, const QString& text, const std::filesystem::path& written);

}  // namespace vorn_office
