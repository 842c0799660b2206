/*
 * Checks the signing name and the locale tag with tables of inputs, and the account lookup against
 * the real account that runs the tests. The expected account values come from a separate getpwuid
 * call, so no particular user is assumed. Captured log records show whether a name came from the
 * comment field or from USER.
 */
#include "vorn-platform/user.hpp"

#include <gtest/gtest.h>
#include <pwd.h>

#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"

using namespace vorn_platform;
using vorn_platform::testing::EnvScope;

namespace {

// Each comparison adds 0 or 1, so a case can demand exactly one fallback line or none at all.
int login_name_lines() {
    int n = 0;
    for (auto& r : logging::capture_log::records())
        n += r.target == "vorn_platform::user" && r.message == "user: no full name; the login name signs";
    return n;
}

}  // namespace

TEST(FullUserName, CommentFieldAndLoginName) {
    logging::capture_log::capture("info");
    EnvScope env;
    env.set("USER", "ada");
    struct Case {
        std::optional<std::string_view> gecos;
        const char* name;
        bool login;
    } cases[] = {
        {"  Ada Lovelace ,Room 1,555-0100,", "Ada Lovelace", false},
        {"Grace Hopper", "Grace Hopper", false},
        {"\xE9ric", "\xEF\xBF\xBDric", false},  // invalid UTF-8 is replaced
        {",,,", "ada", true},
        {"", "ada", true},
        {"   ,Room", "ada", true},
        {std::nullopt, "ada", true},
    };
    for (const auto& c : cases) {
        // Clearing here keeps a line logged by an earlier case out of this case's count.
        logging::capture_log::clear();
        auto name = user::name_from_comment(c.gecos);
        ASSERT_TRUE(name.has_value()) << c.name;
        EXPECT_EQ(*name, c.name);
        EXPECT_EQ(login_name_lines(), c.login ? 1 : 0) << c.name;
    }

    env.set("USER", std::nullopt);
    auto none = user::name_from_comment(",,,");
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, vorn::ErrorKind::Other);
    EXPECT_EQ(none.error().message, "no USER: environment variable not found");
    // The byte 0xFF never occurs in UTF-8, so this USER is set but must still fail.
    env.set("USER", "a\xff");
    EXPECT_FALSE(user::name_from_comment("").has_value());
}

TEST(AccountEntry, GivesTheRealAccountsFields) {
    // getpwuid keeps its result in static storage, while account_entry uses a buffer of its own,
    // so pw can still be compared afterwards.
    passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    auto entry = user::account_entry();
    ASSERT_TRUE(entry) << entry.error().message;
    ASSERT_TRUE(entry->has_value());
    auto field = [](const char* f) { return f ? std::optional<std::string>(f) : std::nullopt; };
    EXPECT_EQ((*entry)->home, field(pw->pw_dir));
    EXPECT_EQ((*entry)->comment, field(pw->pw_gecos));
}

TEST(FullUserName, ReadsTheRealAccount) {
    EnvScope env;
    // With USER set, an account that has no full name still yields a name, and both sides of the
    // comparisons fall back to the same one.
    env.set("USER", "login-fallback");
    passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    auto expected =
        user::name_from_comment(pw->pw_gecos ? std::optional<std::string_view>(pw->pw_gecos) : std::nullopt);
    EXPECT_EQ(user::full_user_name(), expected);
    EXPECT_EQ(user::author_or_user(""), expected);
    // One space counts as configured and comes back untrimmed.
    EXPECT_EQ(user::author_or_user(" ").value(), " ");
    EXPECT_EQ(user::author_or_user("Ada").value(), "Ada");
}

TEST(SystemLocale, VariablesInOrder) {
    // In this table {} is an unset variable and "" is one set to nothing. The two differ for
    // VORN_LOCALE, where "" is returned as it is, but not for the other three, where both are
    // passed over.
    struct Case {
        std::optional<std::string> vorn, all, messages, lang;
        const char* tag;
    } cases[] = {
        {{}, {}, {}, "zh_CN.UTF-8", "zh-CN"},
        {{}, {}, {}, "de_DE@euro", "de-DE"},
        {{}, {}, {}, "C.UTF-8", "en"},
        {{}, {}, {}, "POSIX", "en"},
        {{}, {}, {}, "C", "en"},
        {{}, "", {}, "fr_FR.UTF-8", "fr-FR"},
        {{}, "ja_JP.UTF-8", "ko_KR", "fr_FR", "ja-JP"},
        {{}, {}, "ko_KR.UTF-8@x", "fr_FR", "ko-KR"},
        {{}, {}, {}, "sr_RS@latin.UTF-8", "sr-RS"},
        {{}, {}, {}, ".UTF-8", ""},
        {"zh_TW", {}, {}, "fr_FR", "zh_TW"},
        {"", {}, {}, "fr_FR", ""},
        {{}, {}, {}, {}, "en"},
        {{}, "", "", "", "en"},
    };
    for (const auto& c : cases) {
        // Every case sets or unsets all four variables, so the locale of the machine cannot leak
        // into the result.
        EnvScope env;
        env.set("VORN_LOCALE", c.vorn)
            .set("LC_ALL", c.all)
            .set("LC_MESSAGES", c.messages)
            .set("LANG", c.lang);
        EXPECT_EQ(user::system_locale(), c.tag) << c.lang.value_or("(unset)");
    }
}
