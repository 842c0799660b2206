#pragma once
// The seven file commands of the shell: their ids, keystrokes, actions and block rule, the dispatch of one
// by its id (the command palette's pick) and their translated labels. The ids name shell actions and never
// reach the engine.
#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vorn-widgets/navigation/palette/palette.hpp"

class QWidget;

namespace vorn_ui::commands {

struct FileCommand {
    std::string_view id;
    std::string_view keystroke;
    std::string_view action;
    std::optional<std::string_view> blocked_key;  // why it cannot run without a document
};

inline constexpr std::string_view kNoDocument = "command.blocked.no_document";

inline constexpr FileCommand kFileCommands[] = {
    {"file.new", "secondary-n", "office::New", std::nullopt},
    {"file.open", "secondary-o", "office::Open", std::nullopt},
    {"file.save", "secondary-s", "office::Save", kNoDocument},
    {"file.save_as", "secondary-shift-s", "office::SaveAs", kNoDocument},
    {"file.rename", "f2", "office::Rename", kNoDocument},
    {"file.export", "secondary-e", "office::Export", kNoDocument},
    {"file.print", "secondary-p", "office::Print", kNoDocument},
};

// The table's row of `id`, compared byte for byte; none for any other text.
const FileCommand* file_command(std::string_view id);

// The word processor's six: all but "file.rename".
std::vector<FileCommand> doc_file_commands();

// Dispatches the command's action along the focused element's path in `window`, as its key would; an id
// outside the table logs "commands: {} is not a command" at warn and does nothing.
void run_command_by_name(std::string_view id, QWidget* window);

// The translated reason why the command cannot run, or none when it can (or is not a file command).
std::optional<QString> blocked_reason(std::string_view id, bool has_document);

// The text of "command." followed by the id.
QString command_label(const FileCommand& command);
// One palette entry per command: id, label and the keystroke as the key hint.
std::vector<vorn_widgets::navigation::palette::PaletteEntry> command_labels(
    std::span<const FileCommand> commands);

}  // namespace vorn_ui::commands
