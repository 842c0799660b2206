/*
 * Answers questions about the file commands from one constant table: finding a row by id,
 * dispatching its action, saying why it is blocked and labelling it. Dispatch and the block rule
 * both go through the same lookup, but treat an unknown id differently: the first logs a warning,
 * the second reports no reason.
 */
#include "vorn-ui/commands/file_commands.hpp"

#include <QApplication>
#include <QWidget>

#include <string>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_ui::commands {

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const FileCommand* file_command(std::string_view id) {
    for (const auto& c : kFileCommands)
        if (c.id == id) return &c;
    return nullptr;
}

std::vector<FileCommand> doc_file_commands() {
    std::vector<FileCommand> out;
    for (const auto& c : kFileCommands)
        if (c.id != "file.rename") out.push_back(c);
    return out;
}

void run_command_by_name(std::string_view id, QWidget* window) {
    const FileCommand* command = file_command(id);
    if (!command) {
        vorn_platform::logging::warn("vorn_ui::commands", "commands: {} is not a command", id);
        return;
    }
    // The same path a key press takes: from the window's focused widget up.
    QWidget* focus = window ? window->window()->focusWidget() : nullptr;
    // A window without a focused widget becomes the start of the path itself; a null window leaves
    // the start null.
    if (!focus) focus = window;
    vorn_qt::actions::dispatch(focus, command->action);
}

std::optional<QString> blocked_reason(std::string_view id, bool has_document) {
    const FileCommand* command = file_command(id);
    // No reason does not prove that the command exists, since an unknown id gives the same answer.
    // "file.save" without a document gives the translated text; "file.new" has no blocked key and
    // gives none.
    if (!command || has_document || !command->blocked_key) return std::nullopt;
    return vorn_widgets::i18n::tr(*command->blocked_key);
}

QString command_label(const FileCommand& command) {
    return vorn_widgets::i18n::tr("command." + std::string(command.id));
}

std::vector<vorn_widgets::navigation::palette::PaletteEntry> command_labels(
    std::span<const FileCommand> commands) {
    std::vector<vorn_widgets::navigation::palette::PaletteEntry> out;
    for (const auto& c : commands)
        out.push_back({std::string(c.id), command_label(c).toStdString(), std::string(c.keystroke), {}});
    return out;
}

}  // namespace vorn_ui::commands
