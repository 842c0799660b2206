#pragma once
// The settings window: one top-level window per process in which the user changes the suite's shared
// settings and the app's own, and sees the app's storage and diagnostics. `SettingsView` is the window; its
// sections live in rows.cpp (General, Documents), git.cpp, storage_section.cpp and diagnostics_section.cpp.
//
// The view draws from its fields and from the store's `Current` at every render. A render rebuilds the
// banners and the open section's widgets on the next turn of the event loop (so a control's own click
// handler never deletes it), except the author and Git fields, which are kept, so focus and typing survive.
// Controls are built with the value they show and never echo it back as a user change.
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-platform/diagnostics.hpp"
#include "vorn-platform/storage.hpp"
#include "vorn-widgets/feedback/message_kind.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"

namespace vorn_widgets::buttons {
class SegmentedControl;
}
namespace vorn_widgets::forms {
class Input;
class Switch;
namespace text {
class TextInput;
}
}  // namespace vorn_widgets::forms
namespace vorn_widgets::settings::section {
class SettingsLayout;
}
class QVBoxLayout;

namespace vorn_ui::settings::window {

// A text of the window in the interface language.
inline QString tx(std::string_view key, vorn_widgets::i18n::Args args = {}) {
    return vorn_widgets::i18n::tr(key, args);
}

using vorn_platform::storage::RecoveryLimits;
using vorn_platform::storage::StorageKind;

// A state read by a job: not read yet, the value, or the error text of reading it.
struct Unreadable {
    std::string error;
};
template <class T>
using Loaded = std::variant<std::monostate, T, Unreadable>;

struct StorageUsage {
    std::uint64_t size = 0;
    StorageKind kind = StorageKind::Log;
    bool clear_pending = false;
};

using DiagnosticsPart = std::pair<std::filesystem::path, std::uint64_t>;  // path, bytes of its tail

struct ExportNotice {
    vorn_widgets::feedback::MessageKind kind;
    QString text;
};

using Ticket = std::shared_ptr<std::atomic<std::uint64_t>>;

class SettingsView : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsView(vorn::AppKind app);
    ~SettingsView() override;

    // The ids of the listed sections, in order.
    std::vector<QString> section_ids() const;
    // Navigation: the section list's selection.
    void select_section(const QString& id);
    // Asks for the page to be drawn again from the fields (coalesced, on the next turn of the event loop).
    void render();
    // Draws the page now; for tests and the first show.
    void render_now();

    // General and Documents.
    void author_input();
    void follow_shared_author();
    // Git.
    void commit_git_path();
    // Storage.
    void refresh_storage();
    void set_recovery_limit(RecoveryLimits (*change)(RecoveryLimits, std::uint64_t), std::uint64_t value);
    void ask_clear(StorageKind kind);
    void dismiss_clear();
    void storage_section_clear(StorageKind kind);
    // Diagnostics.
    void load_diagnostics();
    void set_redact(bool redact);
    void export_diagnostics();

    const vorn::AppKind app;
    QString open_section = QStringLiteral("general");
    vorn_widgets::forms::text::TextInput* author_field;
    std::string committed_author;
    Ticket author_ticket = std::make_shared<std::atomic<std::uint64_t>>(0);
    vorn_widgets::forms::text::TextInput* git_field = nullptr;
    Ticket git_ticket = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::optional<QString> git_message;
    Loaded<std::vector<StorageUsage>> storage;
    Loaded<RecoveryLimits> limits;
    std::optional<QString> storage_failed;
    std::optional<StorageKind> clear_asked;
    Loaded<std::vector<DiagnosticsPart>> diagnostics;
    bool redact = true;
    std::optional<ExportNotice> export_notice;

    vorn_widgets::forms::Input* author_frame() const { return author_frame_; }
    vorn_widgets::forms::Input* git_frame() const { return git_frame_; }
    vorn_widgets::overlays::ConfirmDialog* clear_dialog() const { return clear_dialog_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape that nothing inside took closes the window: without a window manager it has no other close.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void make_git_field();
    // Moves the kept fields out of the section about to be dropped.
    void take_fields();
    // The Documents and Git sections stay while open: their states are set in place.
    void refresh_kept_section();
    void refresh_git_banner();
    QWidget* build_banners();
    QWidget* build_section();
    QWidget* general_section();
    QWidget* documents_section();
    QWidget* git_section();
    QWidget* storage_section();
    QWidget* diagnostics_section();
    void show_clear_dialog();
    void git_setting_result(const std::string& value, std::uint64_t ticket, vorn::Result<bool> result);

    vorn_widgets::forms::Input* author_frame_;
    vorn_widgets::forms::Input* git_frame_ = nullptr;
    QVBoxLayout* column_;
    QWidget* banners_ = nullptr;
    vorn_widgets::settings::section::SettingsLayout* layout_ = nullptr;
    QString shown_language_;  // a title of the list as last built
    QString built_section_;   // the section whose widgets the layout holds
    QPointer<vorn_widgets::forms::Switch> autosave_switch_;
    QPointer<QWidget> git_banner_box_;
    QPointer<vorn_widgets::overlays::ConfirmDialog> clear_dialog_;
    bool render_queued_ = false;
};

// Widens a segmented control so that its equal segments each fit the longest label.
void fit_segments(vorn_widgets::buttons::SegmentedControl* control);

// Opens the window for the app kind, or raises the one that is open.
void open_settings_window(vorn::AppKind app);
// The app-level action that opens the window ("office::OpenSettings", bound to "secondary-,"), handled on the
// app's main window for the app kind.
void handle_open_settings(QWidget* main_window, vorn::AppKind app);
// The window last opened; null before the first opening and once it is gone.
SettingsView* settings_window();

}  // namespace vorn_ui::settings::window
