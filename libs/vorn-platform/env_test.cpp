/*
 * Checks the environment readers and the folders derived from them, including each fallback.
 * EnvScope sets or unsets the variables, and log records are captured to prove when a flag warns.
 * The case without a home needs another user id, so it runs in a child process and reports through
 * its exit code.
 */
#include "vorn-platform/env.hpp"

#include <gtest/gtest.h>

#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform;
using vorn_platform::testing::EnvScope;

TEST(EnvString, UnsetEmptyAndInvalidUtf8) {
    EnvScope env;
    env.set("VORN_TEST_TEXT", std::nullopt);
    EXPECT_EQ(env::env_string("VORN_TEST_TEXT"), std::nullopt);
    // A variable that is set but empty must stay distinct from an unset one.
    env.set("VORN_TEST_TEXT", "");
    EXPECT_EQ(env::env_string("VORN_TEST_TEXT"), std::optional<std::string>(""));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xff escape.
    env.set("VORN_TEST_TEXT",
            "a\xff"
            "b");
    EXPECT_EQ(env::env_string("VORN_TEST_TEXT"), std::optional<std::string>("a\xEF\xBF\xBD"
                                                                            "b"));
}

TEST(EnvFlag, ZeroOneAndIgnoredValues) {
    logging::capture_log::capture("warn");
    EnvScope env;
    env.set("VORN_TEST_FLAG", std::nullopt);
    EXPECT_EQ(env::env_flag("VORN_TEST_FLAG"), std::nullopt);
    env.set("VORN_TEST_FLAG", "1");
    EXPECT_EQ(env::env_flag("VORN_TEST_FLAG"), std::optional<bool>(true));
    env.set("VORN_TEST_FLAG", "0");
    EXPECT_EQ(env::env_flag("VORN_TEST_FLAG"), std::optional<bool>(false));
    // Unset, "1" and "0" are the quiet cases, so nothing may have been logged up to here.
    EXPECT_TRUE(logging::capture_log::records().empty());

    // Near misses: the comparison is exact, with no trimming, no words and no longer numbers, and
    // an empty value is also ignored with a warning.
    for (const char* bad : {"true", " 1", "10", ""}) {
        // Cleared for each value so that the count of one below belongs to this call.
        logging::capture_log::clear();
        env.set("VORN_TEST_FLAG", bad);
        EXPECT_EQ(env::env_flag("VORN_TEST_FLAG"), std::nullopt) << bad;
        auto records = logging::capture_log::records();
        ASSERT_EQ(records.size(), 1u) << bad;
        EXPECT_EQ(records[0].level, logging::Level::Warn);
        EXPECT_EQ(records[0].target, "vorn_platform::env");
        EXPECT_EQ(records[0].message, fmt::format("env: VORN_TEST_FLAG={} is not 0 or 1, ignored", bad));
    }
}

TEST(DataFolders, FollowXdgDataHomeAndItsFallbacks) {
    EnvScope env;
    env.set("HOME", "/home/someone").set("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(env::suite_data_dir().value(), fs::path("/data/xdg/VornOffice"));
    EXPECT_EQ(env::app_data_dir(vorn::AppKind::Doc).value(), fs::path("/data/xdg/VornOffice/vorn-doc"));
    EXPECT_EQ(env::app_data_dir(vorn::AppKind::Agent).value(), fs::path("/data/xdg/VornOffice/vorn-agent"));

    // Relative, empty and unset values must all lead to the folder under HOME.
    for (std::optional<std::string> xdg : {std::optional<std::string>("relative/xdg"),
                                           std::optional<std::string>(""), std::optional<std::string>()}) {
        env.set("XDG_DATA_HOME", xdg);
        EXPECT_EQ(env::suite_data_dir().value(), fs::path("/home/someone/.local/share/VornOffice"));
    }

    // An empty HOME falls back to the password database, which names root's home here or another one.
    env.set("HOME", "");
    auto from_passwd = env::suite_data_dir();
    ASSERT_TRUE(from_passwd.has_value());
    // The account's home differs between machines, so only the shape of the path is checked.
    EXPECT_TRUE(from_passwd->is_absolute());
    EXPECT_EQ(from_passwd->filename(), "VornOffice");
    EXPECT_NE(from_passwd->string().find("/.local/share/"), std::string::npos);
}

TEST(DataFolders, NoHomeDirectory) {
    // A user without a password entry and without HOME: a child that takes an unused uid.
    int status = vorn_platform::testing::run_in_child([] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        // Giving up root cannot be undone, which is why this happens in a child. Exit code 3 means
        // the change of user failed, 1 that a folder was found, 2 a wrong message, 4 an omarchy
        // folder without a home.
        if (::getuid() == 0 && ::setuid(54321) != 0) return 3;
        if (::getuid() != 54321) return 0;  // not root: nothing to try
        auto suite = env::suite_data_dir();
        auto app = env::app_data_dir(vorn::AppKind::Doc);
        if (suite || app) return 1;
        if (suite.error().message != "no home directory" || app.error().message != "no home directory")
            return 2;
        if (env::omarchy_dir()) return 4;
        return 0;
    });
    // The exit code has meaning only after a normal exit, so that is checked first.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OmarchyDir, OverrideAndDefaultFolder) {
    auto home = vorn_platform::testing::make_temp_dir();
    EnvScope env;
    env.set("HOME", home.string()).set("VORN_OMARCHY_DIR", "/nowhere/theme");
    // The override is returned although no such folder exists.
    EXPECT_EQ(env::omarchy_dir(), std::optional<fs::path>("/nowhere/theme"));
    env.set("VORN_OMARCHY_DIR", std::nullopt);
    // Without the override the default counts only once it is a directory, as the next lines show
    // by creating it.
    EXPECT_EQ(env::omarchy_dir(), std::nullopt);
    fs::create_directories(home / ".local/state/omarchy/current");
    EXPECT_EQ(env::omarchy_dir(), std::optional<fs::path>(home / ".local/state/omarchy/current"));
    fs::remove_all(home);
}
