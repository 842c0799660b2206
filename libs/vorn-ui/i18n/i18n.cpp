/*
 * Turns the environment and the language setting into one of two tags, then installs the matching
 * catalogs and Qt translations for the whole process. The lookups at the end read whatever catalog
 * is installed at that moment, so init_i18n or install_catalogs has to run before the first text
 * is asked for.
 */
#include "vorn-ui/i18n/i18n.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "vorn-base/contract.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/user.hpp"
#include "vorn-widgets/i18n/builtin.hpp"

namespace vorn_ui::i18n {

namespace {

constexpr std::string_view kTarget = "vorn_ui::i18n";
using vorn_platform::settings::Language;

// Asks for the installed catalog on each call instead of keeping it, so a later install or
// uninstall takes effect at the next lookup.
const vorn_widgets::i18n::I18n& global() {
    const auto* i18n = vorn_widgets::i18n::installed();
    if (!i18n) vorn::contract_stop("no catalog for the app: init_i18n has not run");
    return *i18n;
}

}  // namespace

// The size test comes first because it guards both index reads: "" and "z" end as en-US. Only the
// two leading letters count, so "zh_TW.UTF-8" also becomes zh-CN.
std::string locale_tag(std::string_view text) {
    const bool zh =
        text.size() >= 2 && (text[0] == 'z' || text[0] == 'Z') && (text[1] == 'h' || text[1] == 'H');
    return zh ? "zh-CN" : "en-US";
}

std::string chosen_locale_text(Language language) {
    // VORN_LOCALE wins over the setting, which wins over the system's variables.
    if (language != Language::System && !vorn_platform::env::env_string("VORN_LOCALE"))
        return language == Language::ZhCn ? "zh-CN" : "en-US";
    // Also reached with an explicit setting while VORN_LOCALE is set, so that variable must be
    // honoured by system_locale itself.
    return vorn_platform::user::system_locale();
}

void init_i18n(const vorn_platform::settings::SharedSettings& settings) {
    const std::string text = chosen_locale_text(settings.language);
    const std::string tag = locale_tag(text);
    vorn_platform::logging::info(kTarget, "i18n: locale {} -> {}", text, tag);
    install_catalogs(tag);
    // The result is ignored on purpose of the flow: a failure is already logged, and the program's
    // own catalogs are in place by then.
    install_qt_translations(tag);
}

bool install_qt_translations(std::string_view tag) {
    // Qt's own texts (the file panels' "Look in", "File name", "Cancel", the standard buttons) come from
    // the translations the system ships with Qt; en-US needs none.
    static QTranslator* installed = nullptr;
    // The earlier translator goes before the early return and the load, so neither en-US nor a
    // failed load leaves the old language active. Clearing the pointer keeps the next call from
    // deleting it twice.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (tag == "en-US") return true;
    // "zh-CN" becomes "zh_CN" here.
    const QLocale locale(QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size())).replace('-', '_'));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, "qtbase", "_", folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        vorn_platform::logging::warn(kTarget, "i18n: no Qt translation for {} in {}", tag,
                                     folder.toStdString());
        return false;
    }
    // Qt does not take ownership of an installed translator, so the static pointer does, and only
    // once loading and installing both succeeded; on failure the unique_ptr frees it.
    installed = translator.release();
    return true;
}

void install_catalogs(std::string_view tag) {
    namespace kit = vorn_widgets::i18n;
    kit::install(kit::I18n(tag)
                     .catalog("en-US", kit::builtin::catalog("en-US"))
                     .catalog("zh-CN", kit::builtin::catalog("zh-CN")));
}

QString i18n_text(std::string_view key, Args args) { return global().text(key, args); }

// The count only selects the key and is not put into the text, so the caller passes the number in
// args as well. Count 1 turns "doc.count.word" into "doc.count.word.one"; 0 and -1 keep the plain
// key. Each catalog needs the ".one" key, even where the language has no plural form.
QString i18n_plural(std::string_view key, long long count, Args args) {
    if (count != 1) return i18n_text(key, args);
    return i18n_text(std::string(key) + ".one", args);
}

}  // namespace vorn_ui::i18n
