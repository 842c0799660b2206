/*
 * Checks the settings files from the outside: exact file bytes, exact error texts, and what lies
 * in the folder after each write. Most tests make a DataHome and work on the settings file below
 * its suite or app folder. Crashes, size limits and competing writers run in child processes, so
 * that the signal, the limit or the lock belongs to another process than the one that checks the
 * result. Several error texts are compared word for word, so changing a message means changing its
 * test.
 */
#include "vorn-platform/settings.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <thread>

#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/storage.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform;
using namespace vorn_platform::settings;
using vorn_platform::testing::DataHome;
using vorn_platform::testing::read_file;
using vorn_platform::testing::run_in_child;
using vorn_platform::testing::write_file;

namespace {

// Entries of folder other than the lock file.
std::vector<std::string> leftovers(const fs::path& folder, const std::string& keep) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) {
        auto name = e.path().filename().string();
        // The lock file stays in the folder after a write by design, so it does not count as left
        // over.
        if (name != ".settings.lock" && name != keep) names.push_back(name);
    }
    return names;
}

}  // namespace

TEST(SettingsPaths, SharedAndAppFiles) {
    DataHome home;
    EXPECT_EQ(shared_settings_path().value(), home.suite() / "settings.json");
    EXPECT_EQ(app_settings_path(vorn::AppKind::Doc).value(), home.app() / "settings.json");
}

TEST(ReadSettings, VersionsAndBrokenFiles) {
    DataHome home;
    auto path = home.suite() / "settings.json";
    // Comes before any file is written, so this is the missing file case.
    EXPECT_EQ(read_settings_object(path).value(), Json::object());  // missing file

    struct Case {
        const char* text;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {R"({"a": 1})", nullptr},
        {R"({"version": 0, "a": 1})", nullptr},
        {"{\"version\": 1}\n\n  ", nullptr},
        {R"({"version": 2})", "version 2 is newer than this Vorn reads"},
        {R"({"version": 1.5})", "version 1.5 is newer than this Vorn reads"},
        {R"({"version": -1})", "version -1 is newer than this Vorn reads"},
        {R"({"version": 1.0})", "version 1.0 is newer than this Vorn reads"},
        {R"({"version": "1"})", "the version is not a number"},
        {R"({"version": null})", "the version is not a number"},
        {"[1, 2]", "not a JSON object"},
        {"\"text\"", "not a JSON object"},
    };
    // One path is reused, each text replacing the one before.
    for (const auto& c : cases) {
        write_file(path, c.text);
        auto object = read_settings_object(path);
        if (!c.error) {
            EXPECT_TRUE(object.has_value()) << c.text << ": " << object.error().message;
            // Nothing further to compare: the remaining checks concern the error.
            continue;
        }
        ASSERT_FALSE(object.has_value()) << c.text;
        EXPECT_EQ(object.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(object.error().message, path.string() + ": " + c.error) << c.text;
    }

    // Parse errors carry the reader's description with line and column.
    for (const char* broken : {"", "{} trailing", "{\"a\": 1,\n  }", "{\"a\": "}) {
        write_file(path, broken);
        auto object = read_settings_object(path);
        ASSERT_FALSE(object.has_value()) << broken;
        EXPECT_EQ(object.error().kind, vorn::ErrorKind::InvalidData);
        // Only the start of the message and the word "column" are compared, as the rest is the
        // parser's own wording. The start also shows that the exception tag was cut off.
        EXPECT_TRUE(object.error().message.starts_with(path.string() + ": parse error at line "))
            << object.error().message;
        EXPECT_NE(object.error().message.find("column"), std::string::npos) << object.error().message;
    }

    // 1e400 is valid JSON syntax but beyond the range of a double. The parser throws a different
    // exception for it than for a syntax error, so this covers the catch of the common base class.
    write_file(path, R"({"a": 1e400})");
    auto overflow = read_settings_object(path);
    ASSERT_FALSE(overflow.has_value());
    EXPECT_EQ(overflow.error().kind, vorn::ErrorKind::InvalidData);
    EXPECT_NE(overflow.error().message.find("number overflow"), std::string::npos)
        << overflow.error().message;

    // Nesting: 128 levels read, 129 are refused.
    write_file(path, "{\"a\": " + std::string(127, '[') + std::string(127, ']') + "}");
    // The outer object is one level and the 127 arrays make 128, exactly the limit.
    EXPECT_TRUE(read_settings_object(path).has_value());
    write_file(path, "{\"a\": " + std::string(128, '[') + std::string(128, ']') + "}");
    auto deep = read_settings_object(path);
    ASSERT_FALSE(deep.has_value());
    // The text before the arrays takes 6 columns. The object is level 1, so the 128th bracket
    // opens level 129, and it stands at column 6 + 128 = 134.
    EXPECT_EQ(deep.error().message, path.string() + ": recursion limit exceeded at line 1 column 134");

    // A folder where the file should be is a read failure of the system's kind, not a missing file.
    fs::remove(path);
    fs::create_directories(path);
    // Opening a directory for reading succeeds and the read then fails with EISDIR, which is 21 on
    // Linux.
    auto folder = read_settings_object(path);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().message, "Is a directory (os error 21)");
}

TEST(UpdateSettingsKey, NewFileKeyOrderAndWrittenForm) {
    // Capturing starts before the first write so that each save's log record can be counted below.
    logging::capture_log::capture("info");
    DataHome home;
    auto path = home.app() / "settings.json";  // the folder does not exist yet
    ASSERT_TRUE(update_settings_key(path, "window", Json{{"w", 1100}}).has_value());
    // "version" was not in the new file, so it is appended after the key that was set. There is no
    // line break after the closing brace.
    EXPECT_EQ(read_file(path), "{\n  \"window\": {\n    \"w\": 1100\n  },\n  \"version\": 1\n}");

    // Mixes what a rewrite could disturb: a control character, escapes, non-ASCII text, empty
    // containers, a fraction, and a "version" of 0 in the middle.
    write_file(path,
               R"({"zeta": "\u0001\"\\ é", "alpha": [], "version": 0, "nested": {"x": {}, "y": [1, 2.5]},
                       "window": true})");
    ASSERT_TRUE(update_settings_key(path, "alpha", Json::array({"first"})).has_value());
    // A default Json is null. It is stored as a value, so the key appears in the file instead of
    // being left out.
    ASSERT_TRUE(update_settings_key(path, "new", Json()).has_value());
    // The keys keep their old order, "version" turns from 0 to 1 where it stood, and "new" comes
    // last. Only the control character, the quote and the backslash are escaped, while é stays as
    // it is.
    EXPECT_EQ(read_file(path),
              "{\n"
              "  \"zeta\": \"\\u0001\\\"\\\\ é\",\n"
              "  \"alpha\": [\n"
              "    \"first\"\n"
              "  ],\n"
              "  \"version\": 1,\n"
              "  \"nested\": {\n"
              "    \"x\": {},\n"
              "    \"y\": [\n"
              "      1,\n"
              "      2.5\n"
              "    ]\n"
              "  },\n"
              "  \"window\": true,\n"
              "  \"new\": null\n"
              "}");
    EXPECT_EQ(leftovers(home.app(), "settings.json"), std::vector<std::string>{});

    std::vector<std::string> saved;
    // The capture may hold records of other targets, so only those of the settings layer are kept.
    for (auto& r : logging::capture_log::records())
        if (r.target == "vorn_platform::settings") saved.push_back(r.message);
    // One record for each of the three writes so far. The test stops here on a mismatch, because
    // the next line indexes the third one.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2], "settings: new saved in " + path.string());

    // The path has no folder part, and the write is refused before anything is created in the
    // working directory.
    auto nowhere = update_settings_key("settings.json", "a", 1);
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_EQ(nowhere.error().kind, vorn::ErrorKind::Other);
    EXPECT_EQ(nowhere.error().message, "settings have no folder");
}

TEST(UpdateSettingsKey, RefusedFilesAreNeverOverwritten) {
    DataHome home;
    auto path = home.suite() / "settings.json";
    // Covers each way a read can refuse content: wrong top-level type, trailing text, empty and
    // cut-off files, a newer version, and a version of the wrong type.
    for (const char* text : {"[1, 2]", "{\"a\": 1} trailing", "", "{\"a\": ", "{\"version\": 2, \"a\": 1}",
                             "{\"version\": \"1\"}"}) {
        write_file(path, text);
        // The key is set to another value than the files hold, so an overwrite would show in the
        // comparison below.
        auto written = update_settings_key(path, "a", 2);
        ASSERT_FALSE(written.has_value()) << text;
        EXPECT_EQ(written.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(read_file(path), text);
        // The refusal comes before the temporary file is made, so there is none to clean up.
        EXPECT_EQ(leftovers(home.suite(), "settings.json"), std::vector<std::string>{}) << text;
    }
}

TEST(UpdateSettingsKey, AFailedWriteLeavesTheFileAndNoTemporaryFile) {
    DataHome home;
    auto path = home.suite() / "settings.json";
    write_file(path, R"({"keep": "me"})");
    // The temporary file cannot grow past 16 bytes: the write fails after the file was made.
    int status = run_in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit applies to the whole process, which is why this runs in a child. With SIGXFSZ
        // ignored, a write beyond 16 bytes fails with EFBIG instead of ending the process.
        rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The hundred characters alone exceed the limit, so the write must fail whatever the
        // formatting adds.
        auto written = update_settings_key(path, "big", std::string(100, 'x'));
        if (written) return 1;
        // A result of 0 from find means the message begins with this text. It ends in "/.tmp"
        // because the random part of the name cannot be foretold.
        if (written.error().message.find("File too large (os error 27) at path " + home.suite().string() +
                                         "/.tmp") != 0)
            return 2;
        return 0;
    });
    EXPECT_TRUE(WIFEXITED(status));
    // The child's code tells what went wrong: 1 means the write succeeded, 2 that it failed with
    // another message.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(path), R"({"keep": "me"})");
    EXPECT_EQ(leftovers(home.suite(), "settings.json"), std::vector<std::string>{});
}

TEST(UpdateSettingsKey, AWriterKilledBeforeTheRenameLeavesNothingBehind) {
    DataHome home;
    auto path = home.suite() / "settings.json";
    write_file(path, R"({"keep": "me"})");
    int status = run_in_child([&] {
        // Set in the child only, so the hook of the test process stays null. SIGKILL cannot be
        // caught, so no destructor or cleanup runs after it.
        vorn_platform::settings::testing::after_temp_written = [] { ::raise(SIGKILL); };
        (void)update_settings_key(path, "a", 1);
        return 0;
    });
    // Confirms that the hook was reached. Had the write finished, the child would have returned
    // normally and the checks below would prove nothing about a crash.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(read_file(path), R"({"keep": "me"})");
    // At the hook the text sits in a file without a name, which the kernel frees once its last
    // descriptor closes. This relies on a file system that has unnamed files.
    EXPECT_EQ(leftovers(home.suite(), "settings.json"), std::vector<std::string>{});
}

TEST(UpdateSettingsKey, AnotherWritersTemporaryFileIsLeftAlone) {
    // Other state files of the folder (the session lock of the app folder) are replaced through temporary
    // files with the same kind of name, written without the settings lock; a settings write in between must
    // not take such a file away before its writer renames it.
    DataHome home;
    // Made by hand because temp_file_in is called before any settings write could create the
    // folder.
    fs::create_directories(home.app());
    // The same prefix and random length as the settings writer uses, so the names cannot be told
    // apart by their form.
    auto other = storage::temp_file_in(home.app(), ".tmp", "", 6, 0600);
    ASSERT_TRUE(other) << other.error().message;
    ASSERT_TRUE(other->write_all("open 42"));
    auto path = home.app() / "settings.json";
    ASSERT_TRUE(update_settings_key(path, "a", 1).has_value());
    // Exactly the other writer's file is left: it was not removed, and the settings write added
    // none of its own.
    EXPECT_EQ(leftovers(home.app(), "settings.json"),
              std::vector<std::string>{other->path().filename().string()});
    // The rename works only if the file still has its name, so this is the step a careless cleanup
    // would break.
    ASSERT_TRUE(other->persist(home.app() / "session.lock")) << "the other writer lost its file";
    EXPECT_EQ(read_file(home.app() / "session.lock"), "open 42");
    EXPECT_EQ(read_file(path), "{\n  \"a\": 1,\n  \"version\": 1\n}");
}

TEST(UpdateSettingsKey, TwoProcessesKeepEachOthersKeys) {
    DataHome home;
    auto path = home.suite() / "settings.json";
    // Enough rounds for the two processes to overlap; a single write each might simply run one
    // after the other.
    constexpr int kKeys = 40;
    auto writer = [&](const char* who) {
        // The returned function outlives the call, so who is copied while path, a variable of the
        // test, is captured by reference.
        return [&, who] {
            for (int i = 0; i < kKeys; ++i)
                if (!update_settings_key(path, fmt::format("{}{}", who, i), i)) return 1;
            return 0;
        };
    };
    pid_t a = ::fork();
    // The child leaves through _exit, so it neither returns into the test runner nor runs the
    // destructors of the test, such as that of home.
    if (a == 0) ::_exit(writer("a")());
    pid_t b = ::fork();
    if (b == 0) ::_exit(writer("b")());
    int sa = 0, sb = 0;
    ::waitpid(a, &sa, 0);
    ::waitpid(b, &sb, 0);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    auto object = read_settings_object(path).value();
    // 40 keys from each writer and the one "version" make 81. A smaller number would mean that one
    // process wrote back an object it had read before the other's change.
    EXPECT_EQ(object.size(), 2u * kKeys + 1);
    for (int i = 0; i < kKeys; ++i) {
        // The fallback of -1 is a value neither writer stores, so a lost key cannot pass for a
        // written one.
        EXPECT_EQ(object.value(fmt::format("a{}", i), -1), i);
        EXPECT_EQ(object.value(fmt::format("b{}", i), -1), i);
    }
    EXPECT_EQ(leftovers(home.suite(), "settings.json"), std::vector<std::string>{});
}

TEST(SettingsWriter, ANewerSaveOvertakesOneThatWaits) {
    logging::capture_log::capture("info");
    DataHome home;
    auto path = home.app() / "settings.json";
    fs::create_directories(home.app());
    std::atomic<std::uint64_t> generation{1};
    // Held by the test itself so that neither thread can get past the lock before the generation
    // has moved on.
    auto held = lock_file(home.app() / ".settings.lock");
    ASSERT_TRUE(held.has_value());
    std::optional<vorn::Result<bool>> first, second;
    std::thread t1([&] { first = settings_writer(path, "git", "/usr/bin/git", SaveTicket{generation, 1}); });
    // Set while the lock is still held. However late the first thread starts, it gets the lock
    // only afterwards, finds 2 against its number 1 and gives up.
    generation = 2;
    // Its number equals the counter, so it writes whether it gets the lock before or after the
    // first thread.
    std::thread t2([&] { second = settings_writer(path, "git", "/opt/git", SaveTicket{generation, 2}); });
    *held = HeldLock(-1);  // release
    t1.join();
    t2.join();
    // Being overtaken is a successful result holding false, not an error.
    EXPECT_EQ(first->value(), false);
    EXPECT_EQ(second->value(), true);
    // The older path must not appear, in whichever order the threads got the lock.
    EXPECT_EQ(read_settings_object(path).value().value("git", ""), "/opt/git");
    bool logged = false;
    for (auto& r : logging::capture_log::records())
        logged |= r.message == "settings: git overtaken while waiting";
    EXPECT_TRUE(logged);
    // Without a ticket there is nothing to compare, so the save goes through.
    EXPECT_EQ(settings_writer(path, "plain", 1, std::nullopt).value(), true);
}

TEST(FileLock, TryLockIsBusyWhileAnotherHolds) {
    DataHome home;
    fs::create_directories(home.app());
    auto lock = home.app() / "key.lock";
    // The folder had to exist first: taking a lock creates the lock file but not its folder.
    auto held = lock_file(lock);
    ASSERT_TRUE(held.has_value());
    // The lock's descriptor does not reach programs this process starts.
    int found = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // Each entry is a link to what the descriptor refers to. The error code form is used
        // because an entry may not be readable as a link, and such an entry simply does not match.
        if (fs::read_symlink(e.path(), ec) != lock) continue;
        ++found;
        EXPECT_NE(::fcntl(std::stoi(e.path().filename().string()), F_GETFD) & FD_CLOEXEC, 0);
    }
    // Makes sure the loop did find the descriptor, as the flag check would otherwise pass without
    // having run.
    EXPECT_EQ(found, 1);
    int status = run_in_child([&] {
        // The child opens the file anew, and flock treats separate opens as separate holders, so
        // the attempt meets the test's lock. Busy is a success holding an empty optional, which is
        // why both parts are checked.
        auto tried = try_lock_file(lock);
        return tried && !tried->has_value() ? 0 : 1;
    });
    EXPECT_EQ(WEXITSTATUS(status), 0);
    *held = HeldLock(-1);
    // The lock was released by assigning an empty one, so the same call now gets it.
    auto again = try_lock_file(lock);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->has_value());

    // The file could be created but its folder is not, so open fails with ENOENT and this is an
    // error, unlike busy.
    auto no_folder = try_lock_file(home.app() / "missing" / "key.lock");
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_EQ(no_folder.error().kind, vorn::ErrorKind::NotFound);
}

TEST(SharedSettingsRecord, DefaultsValuesAndBadKeys) {
    // The comparison covers the whole record, so it fixes the default of each field.
    EXPECT_EQ(parse_shared_settings(Json::object()).value(), SharedSettings{});

    // Each known key gets a value other than its default, so a key that was not read would show.
    // The version "x" and the unknown key must not matter here.
    auto full =
        parse_shared_settings(Json::parse(R"({"appearance": "dark", "language": "zh-CN", "motion": "reduce",
        "check_updates": true, "omarchy_sync": false, "author": " \u3000Ada Lovelace\t ", "version": "x",
        "unknown": [1]})"));
    ASSERT_TRUE(full.has_value()) << full.error().message;
    // The author comes back without the ideographic space, blanks and tab around it, while the
    // blank inside stays.
    EXPECT_EQ(*full, (SharedSettings{Appearance::Dark, Language::ZhCn, Motion::Reduce, true, false,
                                     "Ada Lovelace"}));

    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"appearance": "Dark"})", R"(settings: appearance cannot be "Dark")"},
        {R"({"language": "en"})", R"(settings: language cannot be "en")"},
        {R"({"motion": 1})", "settings: motion cannot be 1"},
        {R"({"check_updates": "yes"})", R"(settings: check_updates cannot be "yes")"},
        {R"({"omarchy_sync": 1})", "settings: omarchy_sync cannot be 1"},
        {R"({"author": null})", "settings: author cannot be null"},
        {R"({"author": 7})", "settings: author cannot be 7"},
        // The first bad key in reading order is the one reported.
        {R"({"author": 7, "motion": "slow"})", R"(settings: motion cannot be "slow")"},
    };
    // The object is parsed directly, without a file, so the messages carry no path.
    for (const auto& c : cases) {
        auto parsed = parse_shared_settings(Json::parse(c.json));
        ASSERT_FALSE(parsed.has_value()) << c.json;
        EXPECT_EQ(parsed.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(parsed.error().message, c.error);
    }
}

TEST(SharedSettingsRecord, ReadFromTheSuiteFile) {
    DataHome home;
    // No file has been written yet, so the defaults come from the empty object that stands for a
    // missing file.
    EXPECT_EQ(read_shared_settings().value(), SharedSettings{});
    write_file(home.suite() / "settings.json", R"({"appearance": "light", "version": 1})");
    EXPECT_EQ(read_shared_settings().value().appearance, Appearance::Light);
    // The version is refused while reading the file, before a record is made, so the error carries
    // the path.
    write_file(home.suite() / "settings.json", R"({"version": 3})");
    auto refused = read_shared_settings();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message,
              (home.suite() / "settings.json").string() + ": version 3 is newer than this Vorn reads");
}

TEST(RecoveryLimits, FromTheAppSettingsFile) {
    DataHome home;
    auto path = home.app() / "settings.json";
    // With no settings file the limits are 20 and 64, the same as for a file without the
    // "recovery" key below.
    EXPECT_EQ(storage::read_recovery_limits(vorn::AppKind::Doc).value(), (storage::RecoveryLimits{20, 64}));
    struct Case {
        const char* json;
        std::optional<storage::RecoveryLimits> limits;
        const char* error;
    } cases[] = {
        {R"({"other": 1})", storage::RecoveryLimits{20, 64}, nullptr},
        {R"({"recovery": {"keep": 100, "megabytes": 4096}})", storage::RecoveryLimits{100, 4096}, nullptr},
        {R"({"recovery": {"keep": 1, "megabytes": 1}})", storage::RecoveryLimits{1, 1}, nullptr},
        {R"({"recovery": {"keep": 0, "megabytes": 64}})", std::nullopt,
         R"(settings: recovery keep cannot be {"keep":0,"megabytes":64})"},
        {R"({"recovery": {"keep": 20}})", std::nullopt,
         R"(settings: recovery megabytes cannot be {"keep":20})"},
        {R"({"recovery": {"keep": 20, "megabytes": 4097}})", std::nullopt,
         R"(settings: recovery megabytes cannot be {"keep":20,"megabytes":4097})"},
        {R"({"recovery": {"keep": 20.0, "megabytes": 64}})", std::nullopt,
         R"(settings: recovery keep cannot be {"keep":20.0,"megabytes":64})"},
        {R"({"recovery": {"keep": 2e1, "megabytes": 64}})", std::nullopt,
         R"(settings: recovery keep cannot be {"keep":20.0,"megabytes":64})"},
        {R"({"recovery": {"keep": -5, "megabytes": 64}})", std::nullopt,
         R"(settings: recovery keep cannot be {"keep":-5,"megabytes":64})"},
        {R"({"recovery": [20, 64]})", std::nullopt, "settings: recovery keep cannot be [20,64]"},
    };
    // The accepted cases reach 1 and 1 at the low end and 100 and 4096 at the high end; 0 and 4097
    // are refused. Numbers written as 20.0 or 2e1 are refused although their value is whole, and
    // both show as 20.0 in the message.
    for (const auto& c : cases) {
        write_file(path, c.json);
        auto limits = storage::read_recovery_limits(vorn::AppKind::Doc);
        if (c.limits) {
            ASSERT_TRUE(limits.has_value()) << c.json << ": " << limits.error().message;
            EXPECT_EQ(*limits, *c.limits);
        } else {
            ASSERT_FALSE(limits.has_value()) << c.json;
            EXPECT_EQ(limits.error().kind, vorn::ErrorKind::InvalidData);
            // The message names the field at fault but shows the whole "recovery" value. For an
            // array, where neither field can be found, it is "keep" that is named.
            EXPECT_EQ(limits.error().message, c.error);
        }
    }
    // Here the file itself is refused, so the message starts with its path instead of "settings:".
    write_file(path, "[]");
    auto broken = storage::read_recovery_limits(vorn::AppKind::Doc);
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message, path.string() + ": not a JSON object");
}
