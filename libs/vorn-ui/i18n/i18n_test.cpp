/*
 * Checks the locale choice, the plural and argument lookup, the contents of the two built-in
 * catalogs and Qt's own texts. The catalog tests read the built-in tables directly, while the
 * lookup tests install a process-wide catalog and uninstall it at the end, so that it does not
 * reach later tests. The last test needs an application object and Qt's Chinese translation files
 * on the machine.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

#include <regex>
#include <set>
#include <sstream>

#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/i18n/builtin.hpp"

using namespace vorn_ui::i18n;
using vorn_platform::settings::Language;
using vorn_platform::testing::EnvScope;
namespace builtin = vorn_widgets::i18n::builtin;

namespace {

std::string plain(const QString& q) { return q.toStdString(); }

// Collects the names between braces without the braces. A multiset ignores their order, which a
// translation may change, but still counts repeats: a text using {n} twice differs from one using
// it once.
std::multiset<std::string> placeholders(std::string_view text) {
    std::multiset<std::string> names;
    static const std::regex name(R"(\{([a-z_]*)\})");
    // The regex iterator walks a std::string and refers to it throughout the loop, so the view is
    // copied into a local that outlives the iteration.
    std::string t(text);
    for (auto it = std::sregex_iterator(t.begin(), t.end(), name); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// An absent optional means the variable is unset, while "" means it is set but empty; the cases
// depend on that difference.
struct LocaleCase {
    const char* why;
    Language language;
    std::optional<std::string> vorn_locale, lc_all, lc_messages, lang;
    const char* tag;
};

}  // namespace

TEST(LocaleChoice, FollowsVornLocaleThenTheSettingThenTheSystem) {
    // The columns after the setting are VORN_LOCALE, LC_ALL, LC_MESSAGES and LANG. An empty
    // VORN_LOCALE ends the search with en-US although the other three say zh_CN, whereas an empty
    // LC_ALL passes the choice on to LC_MESSAGES.
    const LocaleCase cases[] = {
        {"zh_TW is Chinese", Language::System, {}, {}, {}, "zh_TW.UTF-8", "zh-CN"},
        {"de_DE falls back", Language::System, {}, {}, {}, "de_DE.UTF-8", "en-US"},
        {"C is English", Language::System, {}, {}, {}, "C", "en-US"},
        {"POSIX is English", Language::System, {}, {}, {}, "POSIX", "en-US"},
        {"nothing set", Language::System, {}, {}, {}, {}, "en-US"},
        {"VORN_LOCALE ZH beats the setting", Language::EnUs, "ZH", {}, {}, {}, "zh-CN"},
        {"VORN_LOCALE system is a locale text", Language::System, "system", {}, {}, "zh_CN.UTF-8", "en-US"},
        {"an empty VORN_LOCALE looks no further", Language::System, "", "zh_CN", "zh_CN", "zh_CN", "en-US"},
        {"an empty LC_ALL is skipped", Language::System, {}, "", "zh_CN.UTF-8", "en_US.UTF-8", "zh-CN"},
        {"LC_ALL wins over LANG", Language::System, {}, "zh_SG@pinyin", {}, "en_US.UTF-8", "zh-CN"},
        {"the setting beats the system", Language::ZhCn, {}, {}, {}, "en_US.UTF-8", "zh-CN"},
        {"the setting en-US beats a Chinese system", Language::EnUs, {}, {}, {}, "zh_CN.UTF-8", "en-US"},
    };
    for (const LocaleCase& c : cases) {
        EnvScope env;
        // Each row sets all four variables, absent ones included, so its result does not depend on
        // the machine's own locale or on the row before.
        env.set("VORN_LOCALE", c.vorn_locale)
            .set("LC_ALL", c.lc_all)
            .set("LC_MESSAGES", c.lc_messages)
            .set("LANG", c.lang);
        EXPECT_EQ(locale_tag(chosen_locale_text(c.language)), c.tag) << c.why;
    }
}

TEST(LocaleChoice, TagIsChineseOnlyForAZhPrefixInAnyCase) {
    // "xzh" shows that the letters must stand at the start, and "z" that a text shorter than two
    // characters is handled.
    const std::pair<const char*, const char*> cases[] = {
        {"zh", "zh-CN"}, {"ZH", "zh-CN"},  {"zH-tw", "zh-CN"},  {"z", "en-US"},    {"", "en-US"},
        {"en", "en-US"}, {"xzh", "en-US"}, {"system", "en-US"}, {"ja-JP", "en-US"}};
    for (auto [text, tag] : cases) EXPECT_EQ(locale_tag(text), tag) << text;
}

TEST(LocaleChoice, InitLogsTheChoiceAndInstallsBothCatalogs) {
    // Capturing has to begin before init_i18n, which writes the record looked for below.
    vorn_platform::logging::capture_log::capture();
    EnvScope env;
    env.set("VORN_LOCALE", "zh_TW");
    init_i18n({});
    bool logged = false;
    // The records are searched as a whole because init_i18n may log more than this one line, such
    // as a warning about missing Qt translations.
    for (const auto& r : vorn_platform::logging::capture_log::records())
        logged |= r.message == "i18n: locale zh_TW -> zh-CN" && r.target == "vorn_ui::i18n";
    EXPECT_TRUE(logged);
    EXPECT_EQ(plain(i18n_text("menu.app.quit", {{"app", "VornDoc"}})), "退出 VornDoc");
    vorn_widgets::i18n::uninstall();
}

TEST(Plurals, OneTakesTheOneVariantAndEveryOtherCountTheKey) {
    install_catalogs("en-US");
    // The count and the "n" argument are given separately, since i18n_plural does not format the
    // number. -1 expects "-1 words": only exactly 1 is singular.
    const std::tuple<long long, const char*, const char*> cases[] = {
        {0, "0", "0 words"}, {1, "1", "1 word"}, {2, "2", "2 words"}, {-1, "-1", "-1 words"}};
    for (auto [count, n, text] : cases)
        EXPECT_EQ(plain(i18n_plural("doc.count.word", count, {{"n", n}})), text);
    EXPECT_EQ(plain(i18n_plural("doc.count.selected", 1, {{"selected", "1"}, {"words", "1"}})),
              "1 of 1 word");
    EXPECT_EQ(plain(i18n_plural("doc.merge.done", 3, {{"n", "3"}, {"folder", "/tmp"}})),
              "Wrote 3 files to /tmp");
    // A text without placeholders ignores the arguments it is given.
    EXPECT_EQ(plain(i18n_text("toast.open", {{"n", "3"}})), "Open");
    // Installing again replaces the active catalog, so the same key now answers in Chinese. Count
    // 1 still looks up the ".one" key there.
    install_catalogs("zh-CN");
    EXPECT_EQ(plain(i18n_plural("doc.count.word", 1, {{"n", "1"}})), "1 个字");
    vorn_widgets::i18n::uninstall();
}

TEST(PluralsDeathTest, AMissingKeyOrArgumentStops) {
    install_catalogs("en-US");
    // The statement runs in a child process, so the stop does not end the test and the catalog
    // installed here is still there for the next check.
    EXPECT_DEATH(i18n_text("menu.app.nope"), "no message menu.app.nope in en-US");
    EXPECT_DEATH(i18n_text("menu.app.quit"), "no argument app");
    // Uninstalling comes before the last check because the same call would otherwise stop on the
    // missing argument instead of the missing catalog.
    vorn_widgets::i18n::uninstall();
    EXPECT_DEATH(i18n_text("menu.app.quit"), "init_i18n has not run");
}

TEST(Catalogs, BothLocalesHoldTheSameKeysInTheSameOrderWithTheSamePlaceholders) {
    auto en = builtin::catalog("en-US"), zh = builtin::catalog("zh-CN");
    // A fatal check, since the loop indexes both catalogs by the size of the English one.
    ASSERT_EQ(en.size(), zh.size());
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < en.size(); ++i) {
        // Also fatal: once the keys differ at one position, the later comparisons would pair
        // unrelated texts.
        ASSERT_EQ(en[i].first, zh[i].first) << i;
        EXPECT_TRUE(seen.insert(en[i].first).second) << "twice: " << en[i].first;
        // Callers pass the same arguments whatever the language, and a missing argument stops the
        // program, so a placeholder found only in the Chinese text would stop it in that language
        // alone.
        EXPECT_EQ(placeholders(en[i].second), placeholders(zh[i].second)) << en[i].first;
        EXPECT_FALSE(zh[i].second.empty()) << en[i].first;
        // Keys are dotted lower case.
        EXPECT_TRUE(std::regex_match(std::string(en[i].first), std::regex(R"([a-z0-9_]+(\.[a-z0-9_]+)+)")))
            << en[i].first;
    }
}

TEST(Catalogs, TextsThatUsersReadAsWrittenForThem) {
    const struct {
        std::string_view locale, key, text;
    } cases[] = {
        {"zh-CN", "toast.open_failed", "文件没能打开：{error}"},
        {"en-US", "toast.open_failed", "The file did not open: {error}"},
        {"en-US", "doc.why.anchor", "This anchor does not fit here"},
    };
    for (const auto& c : cases) {
        // Stays empty when the key is absent, so a missing key fails the comparison and is not
        // mistaken for an empty text.
        std::optional<std::string_view> found;
        for (const auto& [key, text] : builtin::catalog(c.locale))
            if (key == c.key) found = text;
        EXPECT_EQ(found, c.text) << c.locale << " " << c.key;
    }
}

TEST(Catalogs, ChineseTextsLeaveNoEnglishButNamesAndSamples) {
    // Product and format names stay as they are; the font sample and the formula example show Latin letters
    // on purpose.
    const std::set<std::string_view> samples = {"theme.size.sample", "doc.formula.empty"};
    static const std::regex names(
        R"(\{[a-z_]*\}|Vorn[A-Za-z]*|Omarchy|LibreOffice|Git|PDF|DOCX|ODF|ODT|CSV|URL|HTTPS|Ctrl|Shift|Alt)");
    // Three Latin letters in a row count as a leftover word; shorter runs such as a unit or a
    // single key letter pass.
    static const std::regex word("[A-Za-z]{3,}");
    for (const auto& [key, text] : builtin::catalog("zh-CN")) {
        if (samples.contains(key)) continue;
        // Placeholders and allowed names are cut out before the search, so "{error}" in a Chinese
        // text does not count as English. A new product or format name in the texts has to be
        // added to the pattern above.
        const std::string rest = std::regex_replace(std::string(text), names, "");
        EXPECT_FALSE(std::regex_search(rest, word)) << key << ": " << text;
    }
}

// Every key that this program looks up, written whole (keys formed at run time are listed in full).
TEST(Catalogs, HoldEveryKeyTheProgramLooksUp) {
    // The included file supplies the constructor's argument, so it must expand to a string
    // expression, with the keys separated by white space.
    std::istringstream keys(
#include "vorn-ui/i18n/looked_up_keys.inc"
    );
    std::set<std::string_view> have;
    // Looking at en-US alone is enough here, because another test holds both catalogs to the same
    // keys.
    for (const auto& p : builtin::catalog("en-US")) have.insert(p.first);
    std::string key;
    int count = 0;
    while (keys >> key) {
        ++count;
        EXPECT_TRUE(have.contains(key)) << key;
    }
    // Guards against an empty or cut-off list, with which the loop would check little or nothing
    // and still pass.
    EXPECT_GT(count, 400);
}

// The file panels and standard buttons that Qt draws itself speak the person's language too.
TEST(QtTexts, ComeFromQtsOwnTranslationsForChineseAndStayEnglishForEnglish) {
    // The application keeps references to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "vorn-ui-i18n-unit-test";
    char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> app;
    // Qt allows one application object per process, so one is made only when none exists yet.
    if (!QCoreApplication::instance()) app.emplace(argc, argv);
    ASSERT_TRUE(install_qt_translations("zh-CN"));
    EXPECT_EQ(plain(QCoreApplication::translate("QFileDialog", "Look in:")), "查找范围：");
    EXPECT_EQ(plain(QCoreApplication::translate("QPlatformTheme", "Cancel")), "取消");
    // Switching to en-US loads nothing; it removes the Chinese translator, after which translate
    // returns the source text "Cancel" unchanged.
    ASSERT_TRUE(install_qt_translations("en-US"));
    EXPECT_EQ(plain(QCoreApplication::translate("QPlatformTheme", "Cancel")), "Cancel");
}
