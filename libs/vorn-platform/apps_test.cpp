/*
 * Tests the lookup and start of sibling apps, the desktop handler, the Git version check and the
 * capture of output, using small shell scripts in place of the real programs. The scripts are
 * written to temporary folders and reached by full path or by a PATH that holds just that folder.
 * The exception is the started sibling, which has to lie beside the test program because the
 * lookup begins there.
 */
#include "vorn-platform/apps.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/files.hpp"
#include "vorn-platform/log_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform::apps;
using vorn::AppKind;
using vorn_platform::testing::logged_messages;
using vorn_test_support::make_temp_dir;

namespace {

// Creates the folders above the file as well, so a test can name a whole install layout in one
// path. The owner's execute permission lets the script be started.
void write_script(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// PATH set to one folder for the test's life.
struct PathOverride {
    // Initialised before the constructor's body runs, so it holds the PATH from before the change.
    std::string old = getenv("PATH") ? getenv("PATH") : "";
    explicit PathOverride(const fs::path& dir) { setenv("PATH", dir.c_str(), 1); }
    ~PathOverride() { setenv("PATH", old.c_str(), 1); }
};

// Tries the condition about every 5 ms until the limit, for things another process or thread
// brings about. The last try after the deadline catches a change that came during the final sleep.
template <class F>
bool wait_for(F cond, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

}  // namespace

TEST(LocateApp, InstallLayouts) {
    fs::path root = make_temp_dir("vorn-apps");
    // prefix/vorn-doc/bin/vorn-doc with the table app installed the same way.
    fs::path self = root / "prefix/vorn-doc/bin/vorn-doc";
    // The body is empty because these files are looked up and not run.
    write_script(self, "");
    write_script(root / "prefix/vorn-table/bin/vorn-table", "");
    EXPECT_EQ(locate_app_from(self, AppKind::Table), root / "prefix/vorn-table/bin/vorn-table");
    // One folder per display name.
    write_script(root / "prefix/vorn-doc/VornShow/vorn-show", "");
    // Here the folder named after the app lies beside bin, one level above the folder of the
    // executable.
    EXPECT_EQ(locate_app_from(self, AppKind::Show), root / "prefix/vorn-doc/VornShow/vorn-show");
    // Bundles side by side: <bundles>/VornDoc.app/Contents/MacOS/vorn-doc.
    fs::path bundled = root / "bundles/VornDoc.app/Contents/MacOS/vorn-doc";
    write_script(bundled, "");
    write_script(root / "bundles/VornMail.app/Contents/MacOS/vorn-mail", "");
    EXPECT_EQ(locate_app_from(bundled, AppKind::Mail),
              root / "bundles/VornMail.app/Contents/MacOS/vorn-mail");
    // A sibling beside this program wins over the prefix layout.
    write_script(root / "prefix/vorn-doc/bin/vorn-table", "");
    // The same call gave the prefix path earlier in this test; the new file beside the program
    // comes first among the candidates.
    EXPECT_EQ(locate_app_from(self, AppKind::Table), root / "prefix/vorn-doc/bin/vorn-table");
    // A directory or a dangling link is no match; nothing found is none.
    fs::create_directories(root / "prefix/vorn-doc/bin/vorn-pdf");
    // The file check follows links, so a link whose target is absent is no regular file and is
    // passed over.
    fs::create_symlink(root / "gone", root / "prefix/vorn-doc/bin/vorn-mark");
    EXPECT_EQ(locate_app_from(self, AppKind::Pdf), std::nullopt);
    EXPECT_EQ(locate_app_from(self, AppKind::Mark), std::nullopt);
    // A link to a regular file is followed.
    fs::create_symlink(root / "prefix/vorn-table/bin/vorn-table", root / "prefix/vorn-doc/bin/vorn-tree");
    EXPECT_EQ(locate_app_from(self, AppKind::Tree), root / "prefix/vorn-doc/bin/vorn-tree");
    // An executable at the root has no folders above it to look in.
    EXPECT_EQ(locate_app_from("/vorn-doc", AppKind::Agent), std::nullopt);
    fs::remove_all(root);
}

TEST(LaunchSibling, NotInstalledAndStartedWithoutZombie) {
    vorn_platform::logging::capture_log::capture("info");
    auto missing = launch_sibling_app(AppKind::Show, {});
    // Stops the test if the launch succeeded, as the next lines read the error.
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);
    EXPECT_EQ(missing.error().message, "VornShow is not installed");

    // A sibling beside the test program: it records its arguments and exits at once.
    fs::path dir = make_temp_dir("vorn-apps");
    // launch_sibling_app finds its starting point through the same link, so the script goes into
    // the test program's own folder and is removed at the end.
    fs::path self = fs::read_symlink("/proc/self/exe");
    fs::path sibling = self.parent_path() / "vorn-agent";
    // Prints one argument per line, so "/tmp/a b.odt" shows up as a single line only if the space
    // did not split it.
    write_script(sibling, "printf '%s\\n' \"$@\" > " + (dir / "args").string());
    ASSERT_TRUE(launch_sibling_app(AppKind::Agent, {"/tmp/a b.odt", "--x"}));
    // The shell creates the file before printf writes to it, so existing is not enough; the size
    // must be above zero too.
    ASSERT_TRUE(wait_for([&] { return fs::exists(dir / "args") && fs::file_size(dir / "args") > 0; }));
    auto logged = logged_messages();
    // The capture began before the failed launch, so a single message also shows that the failure
    // logged nothing.
    ASSERT_EQ(logged.size(), 1u);
    ASSERT_TRUE(logged[0].starts_with("apps: started VornAgent as "));
    // The launch returns no process id, so it is taken from the log message.
    int pid = std::stoi(logged[0].substr(std::string("apps: started VornAgent as ").size()));
    // The finished sibling is reaped: no /proc entry (a zombie would keep one).
    EXPECT_TRUE(wait_for([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
    std::ifstream in(dir / "args");
    std::string a, b;
    std::getline(in, a), std::getline(in, b);
    EXPECT_EQ(a, "/tmp/a b.odt");
    EXPECT_EQ(b, "--x");
    // Left in place, the script would be found as an installed app by later lookups from this
    // folder.
    fs::remove(sibling);
    fs::remove_all(dir);
}

TEST(OpenWithSystem, HandlerResults) {
    fs::path dir = make_temp_dir("vorn-apps");
    // xdg-open can now be found in this folder alone, so a real handler on the machine is not
    // started.
    PathOverride path(dir);
    vorn_platform::logging::capture_log::capture("info");
    // xdg-open failing with status 4 gives its trimmed error text.
    write_script(dir / "xdg-open", "echo \"  no method for $1 \" >&2\nexit 4");
    auto failed = open_with_system("/tmp/out.pdf");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, vorn::ErrorKind::Other);
    EXPECT_EQ(failed.error().message, "no method for /tmp/out.pdf");
    EXPECT_TRUE(logged_messages().empty());

    write_script(dir / "xdg-open", "exit 0");
    ASSERT_TRUE(open_with_system("/tmp/out.pdf"));
    EXPECT_EQ(logged_messages(), std::vector<std::string>{"apps: the system opened an output"});

    // No handler program at all: the start failure.
    fs::remove(dir / "xdg-open");
    // The spawn finds no such program on PATH, and that system error arrives as NotFound. It
    // differs from the first case, where the handler ran and failed with Other.
    auto absent = open_with_system("/tmp/out.pdf");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind, vorn::ErrorKind::NotFound);
    fs::remove_all(dir);
}

// The rows cover three outcomes besides success: a version that parses but is too old, output that
// is no Git version, and a program that ends badly. The killed script writes no error text, so its
// message ends right after the colon and space.
TEST(GitProbe, Versions) {
    fs::path dir = make_temp_dir("vorn-apps");
    struct Case {
        const char* script;
        const char* result;  // the version text, or the failure with {} for the program's path
        bool ok;
    } cases[] = {
        {"echo 'git version 2.40.0'", "git version 2.40.0", true},
        {"echo 'git version 3.0'", "git version 3.0", true},
        {"printf '  git version 2.45.1 (Apple Git-1)\\n\\n'", "git version 2.45.1 (Apple Git-1)", true},
        {"echo 'git version 2.39.5'", "git version 2.39.5 at {} is older than 2.40", false},
        {"echo 'git version 1.99'", "git version 1.99 at {} is older than 2.40", false},
        {"echo 'git version 2'", "{} is no Git: git version 2", false},
        {"echo 'git version 2.'", "{} is no Git: git version 2.", false},
        {"echo 'Git version 2.40'", "{} is no Git: Git version 2.40", false},
        {"echo 'hg 6.3'", "{} is no Git: hg 6.3", false},
        {"echo ' bad option ' >&2; exit 129", "{} --version failed (exit status: 129): bad option", false},
        {"kill -9 $$", "{} --version failed (signal: 9 (SIGKILL)): ", false},
    };
    // Numbers the scripts git0, git1 and so on in row order. The checks after the loop use git0
    // for 2.40.0 and git3 for 2.39.5, so a row inserted before those shifts them.
    int n = 0;
    for (const auto& c : cases) {
        fs::path program = dir / ("git" + std::to_string(n++));
        write_script(program, c.script);
        std::string expected = c.result;
        // The program's path is known only at run time, so it is filled in here; each expected
        // text has at most one placeholder.
        if (auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, program.string());
        auto got = check_git_version(program.string());
        SCOPED_TRACE(c.script);
        if (c.ok) {
            ASSERT_TRUE(got) << got.error().message;
            EXPECT_EQ(*got, expected);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message, expected);
        }
    }
    // Looks at the parsed numbers, which check_git_version does not return.
    auto probed = probe_git((dir / "git0").string());
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->major, 2u);
    EXPECT_EQ(probed->minor, 40u);
    auto older = check_git_version((dir / "git3").string());
    EXPECT_EQ(older.error().kind, vorn::ErrorKind::Unsupported);
    EXPECT_EQ(check_git_version((dir / "none").string()).error().kind, vorn::ErrorKind::NotFound);
    fs::remove_all(dir);
}

TEST(RunToEnd, BothStreamsAtOnce) {
    // Output larger than a pipe's buffer on both streams at once does not block the child.
    auto run = run_to_end(
        "sh", {"-c", "head -c 200000 /dev/zero | tr '\\0' a; head -c 200000 /dev/zero | tr '\\0' b >&2"});
    // The script writes all of stdout before stderr, so a reader that waited for the end of stderr
    // first would leave the child stuck on a full pipe. The sizes match exactly because the
    // letters contain no white space to trim.
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->succeeded());
    EXPECT_EQ(run->out.size(), 200000u);
    EXPECT_EQ(run->err.size(), 200000u);
}
