#pragma once
// The diagnostics export of the settings window: what it writes and the platform's save panel behind a seam
// that tests answer.
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"

class QWidget;

namespace vorn_ui::settings::diagnostics {

// A chosen path, none when the user cancelled, or the panel's failure.
using SavePanelAnswer = vorn::Result<std::optional<std::filesystem::path>>;
// Asks for a new file in `folder` named `name` and answers once, later. An answer callback dropped unanswered
// reads as a failure of the panel.
using SavePanel = std::function<void(QWidget* parent, const std::filesystem::path& folder,
                                     const QString& name, std::function<void(SavePanelAnswer)> answer)>;

// `answer` wrapped so that it runs once, and with a failure when every copy is dropped unanswered.
std::function<void(SavePanelAnswer)> answer_once(std::function<void(SavePanelAnswer)> answer);

// The panel in use: a non-blocking file dialog, or the one a test set.
SavePanel& save_panel();

// The report with every printable form of a 32-byte key (64 hexadecimal digits, 44 characters of base64)
// masked; with `home`, every mention of that folder masked as a path too.
std::string without_secrets(std::string text, const std::optional<std::filesystem::path>& home);

// Writes the text to the path through a temporary file beside it and a rename, so that a failed write leaves
// no partial file.
vorn::Status write_export(const std::filesystem::path& path, std::string_view text);

}  // namespace vorn_ui::settings::diagnostics
