// The Git program of VornTree: the "git" key of VornTree's own settings file, accepted only for a program
// that reports Git 2.40 or later. The check runs the program, so it runs off the UI thread; a later commit
// overtakes an earlier one both at the file lock and when the result comes back.
#include <QVBoxLayout>

#include "vorn-platform/apps.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/settings.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/settings/git.hpp"
#include "vorn-ui/settings/window.hpp"
#include "vorn-widgets/feedback/messages.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/settings/section.hpp"

namespace vorn_ui::settings::window {

namespace {

constexpr std::string_view kGitTarget = "vorn_ui::settings::window";

namespace ps = vorn_platform::settings;

}  // namespace

// An absent key reads as an empty string, the same value that clearing the field stores. Only a
// file that cannot be read or a value that is no string is an error.
vorn::Result<std::string> read_git_setting() {
    auto path = ps::app_settings_path(vorn::AppKind::Tree);
    if (!path) return vorn::fail(path.error());
    auto object = ps::read_settings_object(*path);
    if (!object) return vorn::fail(object.error());
    auto it = object->find("git");
    if (it == object->end()) return std::string();
    if (!it->is_string())
        return vorn::fail(vorn::ErrorKind::InvalidData, "settings: git cannot be " + ps::compact(*it));
    return it->get<std::string>();
}

// Blocks while the given program runs, so commit_git_path calls it on a pool thread. An empty
// value names no program and goes to the file without a check.
vorn::Result<bool> write_git_setting(const std::string& value, const Ticket& counter, std::uint64_t ticket) {
    if (!value.empty())
        if (auto checked = vorn_platform::apps::check_git_version(value); !checked)
            return vorn::fail(checked.error());
    auto path = ps::app_settings_path(vorn::AppKind::Tree);
    if (!path) return vorn::fail(path.error());
    // The ticket goes along because the check before it can take long, and a newer commit may have
    // been made meanwhile.
    return ps::settings_writer(*path, "git", value, ps::SaveTicket{*counter, ticket});
}

// Makes the field once, apart from git_section, so the text being typed does not depend on the
// section's widgets.
void SettingsView::make_git_field() {
    git_field = new vorn_widgets::forms::text::TextInput;
    git_field->set_label(tx("settings.git.path").toStdString());
    if (auto stored = read_git_setting()) {
        git_field->set_text(*stored);
    } else {
        vorn_platform::logging::error(kGitTarget, "settings: the Git setting is unreadable: {}",
                                      stored.error().message);
        // The field stays empty and the banner tells why, instead of showing an empty setting as
        // if it were stored.
        git_message = tx("settings.unreadable", {{"error", stored.error().message}});
    }
    git_frame_ = new vorn_widgets::forms::Input(git_field, this);
    vorn_qt::ids::set_id(git_frame_, "settings-git");
    // A child of the view without a layout would show at its top left corner until git_section
    // places it.
    git_frame_->hide();
    connect(git_field, &vorn_widgets::forms::text::TextInput::input_event, this,
            [this](vorn_widgets::forms::text::TextInputEvent e) {
                using E = vorn_widgets::forms::text::TextInputEvent;
                // Enter followed by leaving the field commits twice; the second commit either
                // finds the value stored or overtakes the first.
                if (e == E::Submitted || e == E::Blurred) commit_git_path();
            });
}

QWidget* SettingsView::git_section() {
    auto* section = new vorn_widgets::settings::section::SettingsSection(tx("settings.git"));
    // The field takes the full width of the row's control area.
    git_frame_->setSizePolicy(QSizePolicy::Expanding, git_frame_->sizePolicy().verticalPolicy());
    git_frame_->set_invalid(git_message.has_value());
    section->row(new vorn_widgets::settings::section::SettingsRow(tx("settings.git.path"),
                                                                  tx("settings.git.hint"), git_frame_));
    // An explicit hide outlasts a change of parent, so the field has to be shown again.
    git_frame_->show();
    auto* box = new QWidget;
    new QVBoxLayout(box);
    box->layout()->setContentsMargins(0, 0, 0, 0);
    git_banner_box_ = box;
    refresh_git_banner();
    section->row(box);
    return section;
}

void SettingsView::refresh_git_banner() {
    auto* col = git_banner_box_->layout();
    // takeAt hands over the item, and the item does not own its widget, so both are deleted here.
    while (QLayoutItem* item = col->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (git_message)
        col->addWidget(new vorn_widgets::feedback::Banner("settings-git-error", *git_message,
                                                          vorn_widgets::feedback::MessageKind::Danger));
    // Hidden when empty, so that the box takes no space in the row.
    git_banner_box_->setVisible(git_message.has_value());
}

void SettingsView::commit_git_path() {
    // A field holding only blanks becomes empty and clears the setting.
    const std::string value = QString::fromStdString(git_field->text()).trimmed().toStdString();
    // Raised before the comparison below, so that going back to the stored value also counts as a
    // commit. With A stored, B typed (ticket 1) and A typed again (ticket 2) while B is being
    // checked, the result for B finds 2 and is dropped.
    const std::uint64_t ticket = ++*git_ticket;
    if (auto stored = read_git_setting(); stored && *stored == value) {
        // The stored value needs no new check, but an error shown for a refused entry has to go.
        git_message.reset();
        render();
        return;
    }
    // The task keeps its own copy of the counter handle, so it can compare tickets even after the
    // view is closed.
    vorn_qt::spawn(vorn_qt::general_pool(), [value, counter = git_ticket,
                                             ticket] { return write_git_setting(value, counter, ticket); })
        .then(
            this,
            [value, ticket](SettingsView* view, vorn::Result<bool> result) {
                view->git_setting_result(value, ticket, std::move(result));
            },
            [] {});
}

void SettingsView::git_setting_result(const std::string& value, std::uint64_t ticket,
                                      vorn::Result<bool> result) {
    // Neither the error nor the success of an older commit may touch the message of a newer one.
    if (git_ticket->load() != ticket) {
        vorn_platform::logging::info(kGitTarget, "settings: Git check {} was overtaken", ticket);
        return;
    }
    if (!result) {
        vorn_platform::logging::warn(kGitTarget, "settings: Git setting refused: {}", result.error().message);
        // The message names the value that was checked, as the field may hold other text by now.
        // The refused text stays in the field to be corrected.
        git_message = tx("settings.git.bad", {{"path", value}, {"error", result.error().message}});
    } else {
        git_message.reset();
    }
    // Drawn in both cases: the field's invalid mark and the banner both follow git_message.
    render();
}

}  // namespace vorn_ui::settings::window
