/*
 * Tests the update entity against a local release server and a made-up bundle folder, and
 * installer mode through a separate child program. The fixture sets the bundle hook and the
 * manifest variable, release() publishes a version, and start() creates the entity with the launch
 * check off and records its notices. Checks and downloads finish asynchronously, so the tests wait
 * for a stage, notice or log line before they assert. Teardown deletes the entity so that the next
 * test starts without one.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>

#include <openssl/evp.h>

#include "support/child.hpp"
#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/update/release_server.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/updates/updates.hpp"
#include "vorn-widgets/feedback/update_banner.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace vorn_ui::updates;
using vorn_platform::logging::Level;
using vorn_platform::testing::EnvScope;
using vorn_qt::testing::logged;
using vorn_qt::testing::was_logged;

namespace {

constexpr std::string_view kUpdatesTarget = "vorn_ui::updates";
// Global because the bundle_dir hook is a plain function pointer: its lambda cannot capture the
// fixture.
fs::path g_bundle;

std::string sha256_hex(const std::string& data) {
    unsigned char md[32];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
    std::string hex;
    // Two digits per byte with a leading zero, so byte 10 becomes "0a" and the digest has 64
    // characters.
    for (unsigned i = 0; i < n; ++i) hex += fmt::format("{:02x}", md[i]);
    return hex;
}

// A file that cannot be opened reads as an empty string, which lets a test poll for a file that is
// still to be written.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class UpdatesTest : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        dir_ = vorn_test_support::make_temp_dir("vorn-updates");
        server_.start(dir_, HTTP_SERVER);
        g_bundle = dir_ / "VornDoc.app";
        fs::create_directories(g_bundle);
        vorn_ui::updates::testing::bundle_dir = [] { return std::optional(g_bundle); };
        // Makes fetch read this server's manifest instead of looking up the latest release.
        env_.set("VORN_UPDATE_MANIFEST", server_.url("/manifest.json"));
    }
    void TearDown() override {
        // The entity is a child of qApp, which outlives a single test. Deleting it resets the
        // shared QPointer and drops the aboutToQuit connection; with no entity this deletes null,
        // which does nothing.
        delete updates();
        vorn_ui::updates::testing::bundle_dir = nullptr;
        vorn_ui::updates::testing::executable = nullptr;
        fs::remove_all(dir_);
        KitTest::TearDown();
    }
    // A manifest offering `version`, its build served with `body` under the digest `sha` (the body's own when
    // empty).
    void release(const std::string& version, const std::string& body = "new build", std::string sha = "",
                 bool linux_build = true) {
        server_.route("/vorn-doc-" + version + ".bin", {{"body", body}});
        // Without linux_build the assets object stays empty, which gives a valid manifest that
        // lacks this platform's build.
        json assets = json::object();
        if (linux_build)
            assets["linux-x86_64"] = {{"url", server_.url("/vorn-doc-" + version + ".bin")},
                                      {"sha256", sha.empty() ? sha256_hex(body) : sha}};
        server_.route("/manifest.json", {{"body", json{{"version", version}, {"assets", assets}}.dump()}});
    }
    // The entity after a start with the launch check off, and every notice it emits.
    Updates* start() {
        // With no check at launch, no notice can go out before the connection below is made.
        init_updates(vorn::AppKind::Doc, false);
        Updates* u = updates();
        if (u)
            QObject::connect(u, &Updates::notice, u,
                             [this](std::optional<QString> n) { notices_.push_back(n); });
        return u;
    }

    fs::path dir_;
    vorn_platform::testing::DataHome data_;
    EnvScope env_;
    vorn_platform::update::testing::ReleaseServer server_;
    // An entry without text means nothing newer was found; one with text is a failure.
    std::vector<std::optional<QString>> notices_;
};

TEST_F(UpdatesTest, ACopyOutsideABundleMakesNoEntityAndNoCheck) {
    // The hook itself is set but returns no folder, so init_updates takes the path of a dev build.
    vorn_ui::updates::testing::bundle_dir = [] { return std::optional<fs::path>(); };
    EXPECT_EQ(start(), nullptr);
    EXPECT_TRUE(was_logged(Level::Info, kUpdatesTarget, "update: a dev build; no check"));
    check_updates_now();  // nothing to check with
}

TEST_F(UpdatesTest, TheFailureNoteOfTheLastInstallIsTakenOnceAndItsFileRemoved) {
    // Written before start(), because init_updates reads the note while it creates the entity.
    ASSERT_TRUE(
        write_failure_note("installing updates is not built for this platform", data_.app()).has_value());
    Updates* u = start();
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(was_logged(Level::Info, kUpdatesTarget, "update: no check at launch; it is off in settings"));
    // The file is already gone before anyone takes the note; the text now lives only in the
    // entity.
    EXPECT_FALSE(fs::exists(data_.app() / "updates" / "failed.txt"));
    EXPECT_EQ(u->take_failure_note(), "installing updates is not built for this platform");
    EXPECT_EQ(u->take_failure_note(), std::nullopt);
}

TEST_F(UpdatesTest, AManualCheckTellsOfNothingNewerOrOffersANewerPreRelease) {
    Updates* u = start();
    ASSERT_NE(u, nullptr);
    // The build is 0.1.8. The same version is not newer, 0.1.8-rc.1 comes before 0.1.8 in semantic
    // versioning, and 0.1.9-beta.2 is newer because 9 is above 8. The offered case has to be last:
    // once an offer exists, the wait below would end at once.
    const std::pair<std::string, bool> cases[] = {
        {"0.1.8", false}, {"0.1.8-rc.1", false}, {"0.1.9-beta.2", true}};
    for (const auto& [version, offered] : cases) {
        release(version);
        notices_.clear();
        u->start_check(true);
        ASSERT_TRUE(wait_until([&] { return !notices_.empty() || u->offer(); })) << version;
        EXPECT_EQ(u->offer().has_value(), offered) << version;
        if (!offered) {
            EXPECT_EQ(notices_, (std::vector<std::optional<QString>>{std::nullopt})) << version;
        }
    }
    EXPECT_EQ(u->offer()->release.version.text(), "0.1.9-beta.2");
    QWidget parent;
    QWidget* banner = u->banner(&parent);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->objectName(), "update-banner");
    u->dismiss();
    EXPECT_EQ(u->banner(&parent), nullptr);
}

TEST_F(UpdatesTest, AManifestWithoutThisPlatformsBuildFailsAtLaunchAndOnRequest) {
    // 0.1.7 is older than the build, yet the missing asset is reported as an error and not as
    // nothing newer.
    release("0.1.7", "x", "", false);
    init_updates(vorn::AppKind::Doc, true);
    // The launch check reports its failure only in the log, so the log is what to wait for; the
    // manual check below must give the same text as a notice.
    ASSERT_TRUE(wait_until([] {
        return !logged("update: the launch check failed: release 0.1.7 has no build for linux-x86_64",
                       kUpdatesTarget)
                    .empty();
    }));
    Updates* u = updates();
    QObject::connect(u, &Updates::notice, u, [this](std::optional<QString> n) { notices_.push_back(n); });
    check_updates_now();
    ASSERT_TRUE(wait_until([&] { return !notices_.empty(); }));
    EXPECT_EQ(notices_[0], QString("release 0.1.7 has no build for linux-x86_64"));
    EXPECT_FALSE(u->offer().has_value());
}

TEST_F(UpdatesTest, ADownloadIsVerifiedAndAWrongDigestReturnsTheOffer) {
    Updates* u = start();
    // The digest has the right length and valid hex digits but is not that of the body, so only
    // the comparison after the download can fail.
    release("0.2.0", "the build", std::string(64, 'a'));
    u->start_check(false);
    ASSERT_TRUE(wait_until([&] { return u->offer().has_value(); }));
    u->start_download();
    // Holds without waiting, because start_download sets the stage before it spawns the task.
    EXPECT_TRUE(std::holds_alternative<Fetching>(u->offer()->stage));
    // A check asked for while the download runs starts no request and shows the banner again.
    u->dismiss();
    u->start_check(true);
    EXPECT_TRUE(was_logged(Level::Info, kUpdatesTarget, "update: a release is already on its way"));
    EXPECT_FALSE(u->dismissed());
    ASSERT_TRUE(wait_until([&] { return !notices_.empty(); }));
    // This is the first notice, since the manual check above returned early without emitting one.
    EXPECT_EQ(notices_[0], QString::fromStdString("the file has sha256 " + sha256_hex("the build") +
                                                  ", the release says " + std::string(64, 'a')));
    EXPECT_TRUE(std::holds_alternative<Offered>(u->offer()->stage));

    // The same release with its right digest downloads into `updates`, emptied first.
    fs::create_directories(data_.app() / "updates");
    vorn_test_support::write_file(data_.app() / "updates" / "old.bin", "old");
    release("0.2.1", "the build");
    // The failed download put 0.2.0 back to Offered, so this check may replace it with 0.2.1.
    u->start_check(false);
    ASSERT_TRUE(wait_until([&] { return u->offer()->release.version.text() == "0.2.1"; }));
    u->start_download();
    ASSERT_TRUE(wait_until([&] { return std::holds_alternative<Fetched>(u->offer()->stage); }));
    const fs::path file = std::get<Fetched>(u->offer()->stage).path;
    EXPECT_EQ(file, data_.app() / "updates" / "vorn-doc-0.2.1.bin");
    EXPECT_EQ(read(file), "the build");
    // The old file was put there before the download, so its absence shows that the folder was
    // emptied first.
    EXPECT_FALSE(fs::exists(data_.app() / "updates" / "old.bin"));
    EXPECT_TRUE(was_logged(Level::Info, kUpdatesTarget, "update: 0.2.1 is Fetched " + file.string()));
    QWidget parent;
    auto* banner = static_cast<vorn_widgets::feedback::UpdateBanner*>(u->banner(&parent));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->message().contains("0.2.1"));
}

TEST_F(UpdatesTest, RestartSetsTheInstallACancelledQuitDropsAndTheInstallerGetsItsArguments) {
    Updates* u = start();
    release("0.2.0");
    u->start_check(false);
    ASSERT_TRUE(wait_until([&] { return u->offer().has_value(); }));
    u->start_download();
    ASSERT_TRUE(wait_until([&] { return std::holds_alternative<Fetched>(u->offer()->stage); }));
    const fs::path file = std::get<Fetched>(u->offer()->stage).path;

    u->restart_to_install();
    EXPECT_EQ(u->install_on_quit(), file);
    // Stands for a close flow that the user cancelled: the path is dropped, so start_installer
    // below has nothing to start.
    quit_stopped();
    EXPECT_TRUE(was_logged(Level::Info, kUpdatesTarget, "update: the quit stopped; nothing installs"));
    u->start_installer();  // nothing pending: nothing starts
    EXPECT_FALSE(was_logged(Level::Info, kUpdatesTarget, "update: installs after this quit"));

    // Static for the same reason as g_bundle: the executable hook's lambda cannot capture.
    static fs::path script;
    script = dir_ / "installer.sh";
    // The script writes its arguments to a file beside itself, because start_installer sends the
    // child's standard output to /dev/null.
    vorn_test_support::write_file(script, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n");
    fs::permissions(script, fs::perms::owner_all);
    vorn_ui::updates::testing::executable = [] { return std::optional(script); };
    u->restart_to_install();
    u->start_installer();
    EXPECT_TRUE(was_logged(Level::Info, kUpdatesTarget, "update: installs after this quit"));
    // The shell creates the file before echo fills it, so the wait is for the closing newline and
    // not for the file to exist.
    ASSERT_TRUE(wait_until([] { return read(script.string() + ".args").ends_with("\n"); }));
    EXPECT_EQ(read(script.string() + ".args"), "--vorn-install-update " + file.string() + " " +
                                                   g_bundle.string() + " " + std::to_string(getpid()) + "\n");
    EXPECT_EQ(u->install_on_quit(), std::nullopt);
}

// Runs the child program once per case and compares exit status, stderr and stdout. A wrong flag
// or argument count is a normal start with status 0, a bad process number gives 2, and a failed
// install gives 1. 2147483648 is one above the largest signed 32-bit value and is refused, while
// +2147483647 is accepted, sign included.
TEST(UpdateInstaller, TakesExactlyItsFourArgumentsAndWritesTheFailureNote) {
    vorn_platform::testing::DataHome data;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--vorn-install-update", "f", "b", "12x"}, 2, "update: 12x is not a process number\n"},
        {{"--vorn-install-update", "f", "b", "0"}, 2, "update: 0 is not a process number\n"},
        {{"--vorn-install-update", "f", "b", "2147483648"},
         2,
         "update: 2147483648 is not a process number\n"},
        {{"--vorn-install-update", "f", "b"}, 0, ""},
        {{"--vorn-install-update", "f", "b", "1", "x"}, 0, ""},
        {{"--vorn-install-updates", "f", "b", "1"}, 0, ""},
        // A process that has ended: the install fails on Linux, the note is written and reopening fails too.
        {{"--vorn-install-update", "f", "b", "+2147483647"},
         1,
         "update: the install failed: installing updates is not built for this platform\n"
         "update: the app did not reopen: reopening after an update is not built for this platform\n"},
    };
    for (const Case& c : cases) {
        auto run = vorn_test_support::run_captured([&] {
            std::vector<char*> argv = {const_cast<char*>(VORN_INSTALLER_CHILD)};
            for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv needs a null pointer at the end of the argument list.
            argv.push_back(nullptr);
            ::execv(VORN_INSTALLER_CHILD, argv.data());
            // Reached only when execv fails; no case expects 127, so a child that cannot be run
            // fails the test.
            return 127;
        });
        EXPECT_EQ(vorn_test_support::exit_code(run.status), c.status) << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args.back();
        EXPECT_EQ(run.out, c.status == 0 ? "normal\n" : "") << c.args.back();
    }
    // Only the last case gets as far as an install, so the note comes from it.
    EXPECT_EQ(read(data.app() / "updates" / "failed.txt"),
              "installing updates is not built for this platform");
}

}  // namespace
