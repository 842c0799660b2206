/*
 * Checks the placeholder filler, the strict and the lenient lookup, the built-in tables, number
 * formatting and relative times. The installed I18n is shared by the whole process, so tests that
 * install one in this process use the Lookup fixture, which uninstalls it afterwards. Programming
 * errors end the program and are checked as death tests; these run their statement in a child
 * process, so an install made there does not reach the other tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "vorn-widgets/i18n/builtin.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/typography/formatted.hpp"

using namespace vorn_widgets::i18n;
using vorn_widgets::typography::format_number;
using vorn_widgets::typography::relative_time_text;

namespace {

// The arrays have static storage because catalogs keep views into them. "dialog.cancel" is also a
// built-in key but has another text here ("Dismiss" against "Cancel"), so a result tells which
// table answered.
const Pair en[] = {{"app.quit", "Quit {app}"}, {"dialog.cancel", "Dismiss"}, {"app.files", "{n} files"}};
const Pair zh[] = {{"app.quit", "退出 {app}"}, {"dialog.cancel", "算了"}, {"app.files", "{n} 个文件"}};
// Measured against `en`, this catalog lacks two keys, and the next has all three plus "app.z";
// each one trips a different half of the key comparison.
const Pair zh_short[] = {{"app.quit", "退出 {app}"}};
const Pair zh_extra[] = {
    {"app.quit", "退出"}, {"dialog.cancel", "算了"}, {"app.files", "文件"}, {"app.z", "z"}};
const Pair twice[] = {{"app.quit", "a"}, {"app.quit", "b"}};

class Lookup : public ::testing::Test {
  protected:
    void TearDown() override { uninstall(); }
};

std::string s(const QString& q) { return q.toStdString(); }

TEST(FormatArgs, Placeholders) {
    const Arg version[] = {{"version", "1.2"}};
    EXPECT_EQ(format_args("Version {version} is ready.", version).value(), "Version 1.2 is ready.");
    EXPECT_EQ(format_args("No braces } here", version).value(), "No braces } here");
    EXPECT_EQ(format_args("{n} days", version).error(), "no argument n");
    EXPECT_EQ(format_args("ends in {open", version).error(), "a { without }");
    // The value of x looks like a placeholder and y is a valid argument, so a filler that scanned
    // its own output would give "<no>".
    const Arg braces[] = {{"x", "{y}"}, {"y", "no"}};
    EXPECT_EQ(format_args("<{x}>", braces).value(), "<{y}>");
    // Two arguments share a name and one is never asked for: the first "a" is used both times, and
    // the unused one is no error.
    const Arg twice_args[] = {{"a", "1"}, {"a", "2"}, {"unused", "3"}};
    EXPECT_EQ(format_args("{a}{a}", twice_args).value(), "11");
    EXPECT_EQ(format_args("{}", version).error(), "no argument ");
    const Arg empty_name[] = {{"", "E"}};
    EXPECT_EQ(format_args("[{}]", empty_name).value(), "[E]");
    // Doubling a brace does not escape it: the name runs from the first opening brace to the next
    // closing one, which gives "{a".
    EXPECT_EQ(format_args("{{a}", twice_args).error(), "no argument {a");
}

TEST_F(Lookup, StrictAndLenient) {
    // No global: the kit's en-US texts, no mark.
    EXPECT_EQ(s(tr("dialog.cancel")), "Cancel");
    install(I18n("zh-CN").catalog("en-US", en).catalog("zh-CN", zh));
    EXPECT_EQ(s(installed()->text("app.quit", {{"app", "VornDoc"}})), "退出 VornDoc");
    EXPECT_EQ(s(tr("dialog.cancel")), "算了");  // the catalog's text wins
    EXPECT_EQ(s(tr("dialog.close")), "关闭");   // not in the catalogs: the zh-CN built-in text
    install(I18n("ja-JP").catalog("en-US", en));
    EXPECT_EQ(s(tr("dialog.close")), "Close");  // no ja-JP catalog: en-US built-in text
    // The English pairs serve as the he-IL catalog too. That passes the equal-keys check and shows
    // that the mark depends on the locale, not on the letters of the text.
    install(I18n("he-IL").catalog("en-US", en).catalog("he-IL", en));
    EXPECT_EQ(s(installed()->text("app.files", {{"n", "3"}})), "\u200f3 files");
    EXPECT_EQ(s(tr("dialog.close")), "\u200fClose");
    uninstall();
    EXPECT_EQ(s(tr("dialog.close")), "Close");
}

TEST(LookupDeathTest, ProgrammingErrorsStop) {
    // Tags are compared byte for byte, so a difference in case is an unknown locale.
    EXPECT_DEATH(I18n("en-us"), "no locale en-us");
    EXPECT_DEATH(I18n("en-US").catalog("en-US", en).catalog("zh-CN", zh).catalog("zh-CN", zh),
                 "zh-CN has a catalog");
    // The expected text is a regular expression, hence the escaped brackets. The keys are listed
    // in sorted order, although `en` has "dialog.cancel" before "app.files".
    EXPECT_DEATH(I18n("en-US").catalog("en-US", en).catalog("zh-CN", zh_short),
                 R"(zh-CN misses \["app.files", "dialog.cancel"\] from en-US)");
    EXPECT_DEATH(I18n("en-US").catalog("en-US", en).catalog("zh-CN", zh_extra),
                 R"(zh-CN has \["app.z"\], which en-US lacks)");
    EXPECT_DEATH(I18n("en-US").catalog("en-US", twice), "en-US repeats a key");
    // The strict lookup does not turn to the en-US catalog when the active locale has none.
    EXPECT_DEATH(I18n("fr-FR").catalog("en-US", en).text("app.quit"), "no catalog for fr-FR");
    EXPECT_DEATH(I18n("en-US").catalog("en-US", en).text("app.nope"), "no message app.nope in en-US");
    EXPECT_DEATH(I18n("en-US").catalog("en-US", en).text("app.quit"), "app.quit in en-US: no argument app");
    // With nothing installed the built-in en-US text is found, so the stop comes from filling its
    // {span} placeholder and names no locale.
    EXPECT_DEATH(tr("time.ago"), "time.ago: no argument span");
    EXPECT_DEATH(builtin::message("en-US", "Dialog.cancel"), "no builtin message Dialog.cancel");
    // A key that neither the installed catalog nor the kit's texts hold.
    EXPECT_DEATH(
        {
            install(I18n("zh-CN").catalog("zh-CN", en));
            tr("app.nope");
        },
        "no builtin message app.nope");
}

TEST(Builtin, TablesAndFallback) {
    ASSERT_GT(builtin::size(), 0u);  // the table grows with every component; its entries are checked below
    EXPECT_EQ(builtin::message("he-IL", "time.minute.other"), "{n} minutes");
    EXPECT_EQ(builtin::message("ja-JP", "dialog.cancel"), "Cancel");
    EXPECT_EQ(builtin::message("zh-CN", "time.minute.other"), "{n} 分钟");
    EXPECT_EQ(builtin::message("zh-CN", "theme.size.sample"), "天地玄黄，宇宙洪荒。The quick brown fox.");
    // Both languages use the same placeholders for every key.
    auto names = [](std::string_view m) {
        // A set leaves out order and repetition, since a translation may place its placeholders
        // differently.
        std::set<std::string> out;
        for (auto open = m.find('{'); open != std::string_view::npos; open = m.find('{', open + 1))
            out.emplace(m.substr(open + 1, m.find('}', open) - open - 1));
        return out;
    };
    std::set<std::string> keys;
    for (std::size_t i = 0; i < builtin::size(); ++i) {
        auto key = builtin::key_at(i);
        // The lookup index would silently drop a repeated key, so uniqueness is checked on the
        // table itself.
        EXPECT_TRUE(keys.emplace(key).second) << key;
        EXPECT_EQ(names(builtin::message("en-US", key)), names(builtin::message("zh-CN", key))) << key;
    }
}

// Ties go to the even neighbour (0.5 gives "0", 2.5 gives "2"), and a value that rounds to zero
// loses its sign, as -0.001 does with two decimals. Negative numbers carry U+2212, but negative
// infinity has a plain hyphen.
TEST(Formatting, Numbers) {
    struct Case {
        double v;
        std::size_t decimals;
        const char* out;
    } cases[] = {
        {1234.5, 2, "1,234.50"}, {-1234.567, 1, "\u22121,234.6"},
        {12, 0, "12"},           {999.0, 0, "999"},
        {1000.0, 0, "1,000"},    {1234567, 0, "1,234,567"},
        {-0.001, 2, "0.00"},     {-0.0, 1, "0.0"},
        {0.5, 0, "0"},           {2.5, 0, "2"},
        {-7, 0, "\u22127"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.v, c.decimals, ',', '.'), c.out) << c.v;
    EXPECT_EQ(format_number(NAN, 2, ',', '.'), "NaN");
    EXPECT_EQ(format_number(-INFINITY, 2, ',', '.'), "-inf");
    EXPECT_EQ(format_number(INFINITY, 2, ',', '.'), "inf");
    // A locale's own separators (fr-FR: narrow no-break space and comma).
    EXPECT_EQ(format_number(1234567.891, 2, U'\u202f', ','), "1\u202f234\u202f567,89");
    EXPECT_DEATH(format_number(1, 65536, ',', '.'), "Formatting argument out of range");
}

// Positive seconds lie in the past, negative ones in the future. Many cases sit on both sides of a
// limit: 89 s is 1.48 minutes and rounds to 1, 90 s is 1.5 and rounds to 2; 2'699 s is still 45
// minutes, while 2'700 s is already an hour.
TEST_F(Lookup, RelativeTimesInEnglishAndChinese) {
    struct Case {
        std::int64_t d;
        const char* en;
        const char* zh;
    } cases[] = {
        {44, "just now", "刚刚"},
        {-44, "just now", "刚刚"},
        {45, "1 minute ago", "1 分钟前"},
        {89, "1 minute ago", "1 分钟前"},
        {90, "2 minutes ago", "2 分钟前"},
        {2'699, "45 minutes ago", "45 分钟前"},
        {2'700, "1 hour ago", "1 小时前"},
        {5'399, "1 hour ago", "1 小时前"},
        {5'400, "2 hours ago", "2 小时前"},
        {79'199, "22 hours ago", "22 小时前"},
        {79'200, "1 day ago", "1 天前"},
        {129'600, "2 days ago", "2 天前"},
        {2'246'399, "26 days ago", "26 天前"},
        {2'246'400, "1 month ago", "1 个月前"},
        {27'647'999, "11 months ago", "11 个月前"},
        {27'648'000, "1 year ago", "1 年前"},
        {47'347'200, "2 years ago", "2 年前"},
        {-3'600, "in 1 hour", "1 小时后"},
        {-300, "in 5 minutes", "5 分钟后"},
    };
    for (const auto& c : cases) EXPECT_EQ(s(relative_time_text(c.d)), c.en) << c.d;
    // No catalog is added, so the Chinese texts come from the built-in table through the tag
    // alone.
    install(I18n("zh-CN"));
    for (const auto& c : cases) EXPECT_EQ(s(relative_time_text(c.d)), c.zh) << c.d;
}

}  // namespace
