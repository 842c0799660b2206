/*
 * Ties an app window together: it stores the menus, places the content or an empty shell, and
 * routes actions to handlers. File actions end in run_command, which checks and records them; app
 * switches start a process on the pool; the palette toggle opens or closes one palette. Refusals
 * and failures come back to the user as toasts through the one toaster. The recent commands
 * gathered by run_command are handed to the palette each time it opens.
 */
#include "vorn-ui/shell/root.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "vorn-platform/apps.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/commands/actions.hpp"
#include "vorn-ui/commands/app_menu.hpp"
#include "vorn-ui/shell/shell.hpp"
#include "vorn-ui/updates/updates.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/feedback/toast_viewport.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/navigation/palette/kinds.hpp"
#include "vorn-widgets/primitives/layer.hpp"

namespace vorn_ui::shell::root {

namespace {

constexpr std::string_view kTarget = "vorn_ui::shell::root";

struct Switch {
    std::string_view action;
    vorn::AppKind kind;
};
// The constructor registers one handler for each row, so a new app switch needs only a row here.
constexpr Switch kSwitches[] = {
    {"apps::OpenVornDoc", vorn::AppKind::Doc},   {"apps::OpenVornTable", vorn::AppKind::Table},
    {"apps::OpenVornShow", vorn::AppKind::Show}, {"apps::OpenVornPdf", vorn::AppKind::Pdf},
    {"apps::OpenVornMail", vorn::AppKind::Mail}, {"apps::OpenVornTree", vorn::AppKind::Tree},
    {"apps::OpenVornMark", vorn::AppKind::Mark}, {"apps::OpenVornAgent", vorn::AppKind::Agent},
};

}  // namespace

std::optional<vorn_widgets::feedback::MessageKind> toast_kind(int kind) {
    using vorn_widgets::feedback::MessageKind;
    switch (kind) {
        case 0:
            return MessageKind::Info;
        case 1:
            return MessageKind::Success;
        case 2:
            return MessageKind::Warning;
        case 3:
            return MessageKind::Danger;
        default:
            // Other numbers, 4 and negative ones included, give a toast without a kind instead of
            // an error.
            return std::nullopt;
    }
}

Root::Root(RootOptions options, QWidget* window)
    : toaster_(new vorn_widgets::feedback::Toaster(this)),
      commands_(std::move(options.commands)),
      content_(options.content),
      has_document_(options.has_document),
      kind_(options.kind),
      window_(window) {
    vorn_qt::ids::set_id(this, "root");
    vorn_qt::actions::set_key_context(this, "office");
    vorn_widgets::primitives::Layer::open(this);
    commands::declare_actions();

    auto* updates = updates::updates();
    // Reads commands_, since the list was moved out of the options above. The menus must be stored
    // before the empty shell is built, because its constructor consults them for the header.
    set_app_menus(commands::app_menu(kind_, commands_, has_document_, updates != nullptr,
                                     std::move(options.own_menus)));
    if (updates) {
        connect(updates, &updates::Updates::notice, this, &Root::update_toast);
        // A failed install before this start is told once, after the window opened.
        if (auto note = updates->take_failure_note())
            QTimer::singleShot(0, this, [this, note = *note] {
                push_toast(vorn_widgets::i18n::tr("updates.failed", {{"error", note}}), 3);
            });
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!content_) {
        empty_shell_ = new Shell(QString::fromUtf8(vorn::display_name(kind_)), window, this);
        content_ = empty_shell_;
    }
    column->addWidget(content_);
    // Without a document the root's own focus handle takes the window's focus; the app's set-up places it
    // otherwise.
    if (!has_document_) {
        // empty_shell_ is set only when no content was given; an app with content but no document
        // therefore leaves the focus on the root itself.
        QWidget* handle = empty_shell_ ? static_cast<QWidget*>(empty_shell_) : this;
        handle->setFocusPolicy(Qt::StrongFocus);
        handle->setFocus();
    }

    viewport_ = new vorn_widgets::feedback::ToastViewport("toast-viewport", toaster_, this);
    // raised may return null, in which case no id is set.
    if (auto* raised = viewport_->raised()) vorn_qt::ids::set_id(raised, "toasts");

    struct FileAction {
        std::string_view action, id;
    };
    // The ids are views of string literals, so the handlers can keep them for the root's whole
    // life.
    static constexpr FileAction kFileActions[] = {
        {"office::New", "file.new"},       {"office::Open", "file.open"},
        {"office::Save", "file.save"},     {"office::SaveAs", "file.save_as"},
        {"office::Export", "file.export"}, {"office::Print", "file.print"},
    };
    for (const auto& a : kFileActions)
        vorn_qt::actions::on_action(this, a.action, [this, id = a.id] {
            run_command(id);
            return true;
        });
    for (const auto& s : kSwitches)
        vorn_qt::actions::on_action(this, s.action, [this, kind = s.kind] {
            switch_app(kind);
            return true;
        });
    vorn_qt::actions::on_action(this, "office::ToggleCommandPalette", [this] {
        toggle_palette();
        return true;
    });
}

// Records the command and does not carry it out. A refused command leaves the recent list as it
// was.
void Root::run_command(std::string_view id) {
    if (check_blocked(id)) return;
    vorn_platform::logging::info(kTarget, "command: {} ran in {}", id, vorn::display_name(kind_));
    // Removing the id before inserting it at the front keeps the list free of duplicates, newest
    // first: with save, open in the list, running open gives open, save. The id is read again
    // after the erase, so it must not view a string held in recent_.
    std::erase(recent_, std::string(id));
    recent_.insert(recent_.begin(), std::string(id));
    // Only ever shrinks the list, dropping the oldest entry once a sixth command arrives.
    if (recent_.size() > kRecentLimit) recent_.resize(kRecentLimit);
    update();
}

// Besides answering, it logs and shows the reason, so call it once for each attempt and not as a
// silent query.
bool Root::check_blocked(std::string_view id) {
    auto reason = commands::blocked_reason(id, has_document_);
    if (!reason) return false;
    vorn_platform::logging::info(kTarget, "command: {} blocked: {}", id, reason->toStdString());
    push_toast(*reason, 2);
    return true;
}

void Root::push_toast(const QString& text, int kind) {
    toaster_->push({.duration = kToastLife, .message = text, .kind = toast_kind(kind)});
}

// The launch runs on the pool to keep the window responsive. Success is silent; a failure is
// logged and shown with the app's name.
void Root::switch_app(vorn::AppKind kind) {
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [kind] { return vorn_platform::apps::launch_sibling_app(kind, {}); })
        .then(
            this,
            [kind](Root* root, vorn::Status started) {
                if (started) return;
                const std::string app(vorn::display_name(kind));
                vorn_platform::logging::error(kTarget, "apps: {} did not open: {}", app,
                                              started.error().message);
                root->push_toast(vorn_widgets::i18n::tr("menu.app.switch_failed",
                                                        {{"app", app}, {"error", started.error().message}}),
                                 3);
            },
            [] {});
}

// An empty optional means the check succeeded and found nothing newer, which is shown as a success
// toast.
void Root::update_toast(const std::optional<QString>& failure) {
    if (failure) {
        push_toast(vorn_widgets::i18n::tr("updates.failed", {{"error", failure->toStdString()}}), 3);
        return;
    }
    push_toast(vorn_widgets::i18n::tr("updates.latest", {{"app", std::string(vorn::display_name(kind_))},
                                                         {"version", std::string(updates::kBuildVersion)}}),
               1);
}

void Root::toggle_palette() {
    if (!palette_) {
        open_palette();
        return;
    }
    // The palette closes through its own Escape handling, as when the user presses the key.
    QPointer<QWidget> target = palette_.data();
    // Queued, so the key press is delivered after the current action has been handled. The palette
    // may close before then, hence the guarded pointer and the check inside.
    QMetaObject::invokeMethod(
        this,
        [target] {
            if (!target) return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers synchronously and takes no ownership, which is why the event can
            // live on the stack.
            QApplication::sendEvent(target, &press);
        },
        Qt::QueuedConnection);
}

// Builds a new palette for each opening and fills it before open is called, so its recent entries
// are those known at that moment.
void Root::open_palette() {
    using vorn_widgets::navigation::palette::kinds::CommandPalette;
    palette_ = new CommandPalette(
        "command-palette", [this] { palette_closed(); }, this);
    palette_->group(vorn_widgets::i18n::tr("palette.group.file").toStdString(),
                    commands::command_labels(commands_));
    palette_->set_recent(recent_);
    palette_->set_on_pick([this](const std::string& id) {
        // The check comes first, so a refused pick is reported and goes no further. The command
        // goes to the given window, or to the widget's own top-level window when that pointer is
        // null.
        if (!check_blocked(id)) commands::run_command_by_name(id, window_ ? window_.data() : window());
    });
    palette_->open();
}

void Root::palette_closed() {
    // This runs from the palette's own callback, so the palette must outlive the call; deleteLater
    // destroys it once control is back in the event loop.
    if (palette_) palette_->deleteLater();
    // Cleared at once, not when the deletion happens, so that palette_open is false and the next
    // toggle opens a new palette.
    palette_ = nullptr;
    update();
}

}  // namespace vorn_ui::shell::root
