// The General and Documents sections: the shared settings' rows, the author field and automatic saving.
// Every row hands its new value to the settings store, which writes it, re-reads the file and redraws; the
// rows show what the store holds, so a failed write shows the old value again.
#include <QVBoxLayout>

#include "vorn-platform/env.hpp"
#include "vorn-ui/settings/autosave.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/settings/window.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/settings/appearance.hpp"
#include "vorn-widgets/settings/section.hpp"

namespace vorn_ui::settings::window {

namespace {

using vorn_widgets::settings::appearance::ThemeChoice;
using vorn_widgets::settings::section::SettingsRow;
using vorn_widgets::settings::section::SettingsSection;

// The width of a text field in a row's control area.

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// Written with no ticket; the store reports a failure itself.
void write_shared(const char* key, Json value) { (void)set_shared_setting(key, std::move(value)); }

struct Option {
    const char* value;
    QString label;
};

vorn_widgets::buttons::SegmentedControl* segments(std::string_view id, const std::vector<Option>& options,
                                                  const char* shown, const char* key) {
    auto* control = new vorn_widgets::buttons::SegmentedControl(id);
    for (const auto& o : options) control->add_segment(QLatin1String(o.value), o.label);
    control->set_selected(QLatin1String(shown));
    fit_segments(control);
    QObject::connect(control, &vorn_widgets::buttons::SegmentedControl::changed, control,
                     [key](const QString& value) { write_shared(key, value.toStdString()); });
    return control;
}

vorn_widgets::forms::Switch* shared_switch(std::string_view id, const QString& label, bool on,
                                           const char* key) {
    auto* control = new vorn_widgets::forms::Switch(id, on);
    control->set_accessible_label(label);
    QObject::connect(control, &vorn_widgets::forms::Switch::toggled, control,
                     [key](bool value) { write_shared(key, value); });
    return control;
}

// Each stored value beside the text the file holds for it; the first is the default.
template <class E>
struct Stored {
    E value;
    const char* text;
};
constexpr Stored<Language> kLanguages[] = {
    {Language::System, "system"}, {Language::EnUs, "en-US"}, {Language::ZhCn, "zh-CN"}};
constexpr Stored<Motion> kMotions[] = {
    {Motion::System, "system"}, {Motion::Reduce, "reduce"}, {Motion::Full, "full"}};
constexpr Stored<ThemeChoice> kAppearances[] = {
    {ThemeChoice::System, "system"}, {ThemeChoice::Light, "light"}, {ThemeChoice::Dark, "dark"}};

template <class E, std::size_t N>
const char* text_of(const Stored<E> (&table)[N], E value) {
    for (const auto& s : table)
        if (s.value == value) return s.text;
    return table[0].text;
}

ThemeChoice theme_choice(Appearance a) {
    return a == Appearance::Light  ? ThemeChoice::Light
           : a == Appearance::Dark ? ThemeChoice::Dark
                                   : ThemeChoice::System;
}

bool omarchy_folder_exists() {
    auto dir = vorn_platform::env::omarchy_dir();
    std::error_code ec;
    return dir && std::filesystem::is_directory(*dir, ec);
}

}  // namespace

QWidget* SettingsView::general_section() {
    const SharedSettings& shared = current_settings().shared;
    auto* section = new SettingsSection(tx("settings.general"));
    auto* appearance = new vorn_widgets::settings::appearance::ThemeSelector(
        "settings-appearance", theme_choice(shared.appearance),
        [](ThemeChoice c) { write_shared("appearance", text_of(kAppearances, c)); });
    // The same height as the row's other strips, which leaves it room in a 720 px window.
    appearance->set_size(vorn_widgets::buttons::Size::Small);
    fit_segments(appearance);
    section->row(new SettingsRow(tx("settings.appearance"), std::nullopt, appearance));
    section->row(new SettingsRow(
        tx("settings.language"), tx("settings.language.next"),
        segments("settings-language",
                 {{"system", tx("settings.language.system")}, {"en-US", "English"}, {"zh-CN", "简体中文"}},
                 text_of(kLanguages, shared.language), "language")));
    section->row(new SettingsRow(tx("settings.motion"), std::nullopt,
                                 segments("settings-motion",
                                          {{"system", tx("settings.motion.system")},
                                           {"reduce", tx("settings.motion.reduce")},
                                           {"full", tx("settings.motion.full")}},
                                          text_of(kMotions, shared.motion), "motion")));
    section->row(new SettingsRow(
        tx("settings.updates"), tx("settings.updates.hint"),
        shared_switch("settings-updates", tx("settings.updates"), shared.check_updates, "check_updates")));
    if (omarchy_folder_exists())
        section->row(new SettingsRow(
            tx("settings.omarchy"), std::nullopt,
            shared_switch("settings-omarchy", tx("settings.omarchy"), shared.omarchy_sync, "omarchy_sync")));
    return section;
}

QWidget* SettingsView::documents_section() {
    auto* section = new SettingsSection(tx("settings.documents"));
    // The field takes the full width of the row's control area.
    author_frame_->setSizePolicy(QSizePolicy::Expanding, author_frame_->sizePolicy().verticalPolicy());
    section->row(new SettingsRow(tx("settings.author"), tx("settings.author.hint"), author_frame_));
    author_frame_->show();
    auto* save = new vorn_widgets::forms::Switch("settings-autosave", autosave::autosave_enabled());
    save->set_accessible_label(tx("settings.autosave"));
    connect(save, &vorn_widgets::forms::Switch::toggled, save, [](bool on) { autosave::set_autosave(on); });
    autosave_switch_ = save;
    section->row(new SettingsRow(tx("settings.autosave"), tx("settings.autosave.hint"), save));
    return section;
}

void SettingsView::refresh_kept_section() {
    if (autosave_switch_) autosave_switch_->set_on(autosave::autosave_enabled());
    if (git_frame_) git_frame_->set_invalid(git_message.has_value());
    if (git_banner_box_) refresh_git_banner();
}

void SettingsView::author_input() {
    const std::string text = trimmed(author_field->text());
    // Raised on every commit, so that an older save still waiting for the lock is skipped.
    const std::uint64_t ticket = ++*author_ticket;
    if (text == committed_author) return;
    auto written = set_shared_setting("author", text, SaveTicket{author_ticket, ticket});
    vorn_qt::Task<bool>(std::move(written))
        .then(
            this,
            [text](SettingsView* view, bool ok) {
                if (!ok) return;
                view->committed_author = text;
                view->render();
            },
            [] {});
}

void SettingsView::follow_shared_author() {
    const std::string& stored = current_settings().shared.author;
    // A name typed here and not yet committed stays.
    if (stored == committed_author || trimmed(author_field->text()) != committed_author) return;
    author_field->set_text(stored);
    committed_author = stored;
}

}  // namespace vorn_ui::settings::window
