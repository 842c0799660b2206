#pragma once
// The root view of an app window: it declares the key context "office" over the window, answers the file
// actions, the app switches and the palette toggle that come up to it, hosts the window's toasts and the
// command palette in raised layers, keeps the recently run file commands, and installs the app's menus once.
// Without a content view it shows an empty shell frame titled with the app's name.
#include <QPointer>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-ui/commands/file_commands.hpp"
#include "vorn-widgets/feedback/message_kind.hpp"
#include "vorn-widgets/menus/bar.hpp"
#include "vorn-widgets/navigation/palette/kinds.hpp"

namespace vorn_widgets::feedback {
class Toaster;
class ToastViewport;
}  // namespace vorn_widgets::feedback

namespace vorn_ui::shell {
class Shell;
}

namespace vorn_ui::shell::root {

inline constexpr std::size_t kRecentLimit = 5;
inline constexpr std::chrono::seconds kToastLife{5};

// The widget kit's toast kinds by number: 0 info, 1 success, 2 warning, 3 error, 4 plain (no icon).
std::optional<vorn_widgets::feedback::MessageKind> toast_kind(int kind);

struct RootOptions {
    vorn::AppKind kind = vorn::AppKind::Doc;
    QWidget* content = nullptr;  // the app's window view; none: an empty shell frame
    bool has_document = false;
    std::vector<commands::FileCommand> commands;
    std::vector<vorn_widgets::menus::bar::AppMenu> own_menus;
};

class Root : public QWidget {
    Q_OBJECT
  public:
    // `window`: the top-level window the root fills.
    Root(RootOptions options, QWidget* window);

    // Records a file command that reached the root, unless it is refused.
    void run_command(std::string_view id);
    // True, with a log line and a warning toast, when the command cannot run here.
    bool check_blocked(std::string_view id);
    // Starts another app of the suite with no files.
    void switch_app(vorn::AppKind kind);
    void toggle_palette();
    // The result of a release check the user asked for: nothing newer (no text) or a failure.
    void update_toast(const std::optional<QString>& failure);
    // Pushes a toast with no title and no action that lives 5 s.
    void push_toast(const QString& text, int kind);

    vorn_widgets::feedback::Toaster* toaster() const { return toaster_; }
    vorn_widgets::feedback::ToastViewport* toast_viewport() const { return viewport_; }
    const std::vector<std::string>& recent() const { return recent_; }
    bool palette_open() const { return palette_ != nullptr; }
    vorn_widgets::navigation::palette::kinds::CommandPalette* palette() const { return palette_; }
    QWidget* content() const { return content_; }
    // The shell drawn when the app gave no content view.
    Shell* empty_shell() const { return empty_shell_; }
    vorn::AppKind kind() const { return kind_; }
    bool has_document() const { return has_document_; }

  private:
    void open_palette();
    void palette_closed();

    std::vector<std::string> recent_;
    vorn_widgets::feedback::Toaster* toaster_;
    vorn_widgets::feedback::ToastViewport* viewport_;
    std::vector<commands::FileCommand> commands_;
    QPointer<QWidget> content_;
    Shell* empty_shell_ = nullptr;
    QPointer<vorn_widgets::navigation::palette::kinds::CommandPalette> palette_;
    bool has_document_;
    vorn::AppKind kind_;
    QPointer<QWidget> window_;
};

}  // namespace vorn_ui::shell::root
