#pragma once
// The user interface language, chosen once at start, and the suite's en-US and zh-CN catalogs installed in
// the kit's text lookup; every text of the program goes through i18n_text or i18n_plural.
//
//   vorn_ui::i18n::init_i18n(current_settings().shared);   // before any window exists
//   label->setText(vorn_ui::i18n::i18n_text("menu.app.quit", {{"app", "VornDoc"}}));
#include <QString>

#include <string>
#include <string_view>

#include "vorn-platform/settings.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_ui::i18n {

using vorn_widgets::i18n::Args;

// "zh-CN" when the text begins with "zh" in any ASCII case, else "en-US".
std::string locale_tag(std::string_view locale_text);

// The locale text: "en-US" or "zh-CN" by the language setting while VORN_LOCALE is unset, else the system's.
std::string chosen_locale_text(vorn_platform::settings::Language language);

// Chooses the tag, logs "i18n: locale {} -> {}" and installs the catalogs and Qt's own translations.
void init_i18n(const vorn_platform::settings::SharedSettings& settings);

// Qt's translation of its own texts for `tag` from the system's Qt translations, in place of an earlier
// one; none for en-US. False (and a warning logged) when the system has none for the tag.
bool install_qt_translations(std::string_view tag);

// The kit's I18n of `tag` with the en-US and then the zh-CN catalog, as the app-wide global.
void install_catalogs(std::string_view tag);

// The active catalog's text of `key` filled from `args`; a missing key or argument stops the program.
QString i18n_text(std::string_view key, Args args = {});
// The ".one" variant when `count` is exactly 1, else the key's own text.
QString i18n_plural(std::string_view key, long long count, Args args = {});

}  // namespace vorn_ui::i18n
