#include "vorn-platform/logging/logging.hpp"

#include "vorn-platform/update.hpp"
#include "vorn-platform/update/release_server.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/files.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform::update;
namespace capture_log = vorn_platform::logging::capture_log;
using json = nlohmann::json;

extern char** environ;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string sha256_hex(const std::string& data) {
    unsigned char digest[32];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < n; ++i) out += fmt::format("{:02x}", digest[i]);
    return out;
}

semver::Version v(const char* text) { return *semver::Version::parse(text); }

bool logged(const std::string& message) {
    for (const auto& r : capture_log::records())
        if (r.message == message && r.target == "vorn_platform::update") return true;
    return false;
}

// The loopback server of http_server.py, serving the routes this test writes.
struct Server : ::testing::Test {
    fs::path dir;
    vorn_platform::update::testing::ReleaseServer server;

    void SetUp() override {
        dir = vorn_test_support::make_temp_dir("vorn-update");
        server.start(dir, HTTP_SERVER);
        capture_log::capture("info");
        capture_log::clear();
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string url(const std::string& path) const { return server.url(path); }
    void route(const std::string& path, json r) { server.route(path, std::move(r)); }

    // A release whose manifest names the file with its digest.
    UpdateOffer offer(const std::string& path, const std::string& body, std::string sha = "") {
        route(path, {{"body", body}});
        return {v("0.2.0"), url(path), sha.empty() ? sha256_hex(body) : sha};
    }
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir / "updates")) out.push_back(e.path().filename());
        return out;
    }
};

const std::atomic<bool> kGo{false};

TEST(Semver, ParsesAndOrders) {
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "empty string, expected a semver version"},
        {"1.2", "unexpected end of input while parsing minor version number"},
        {"v1.2.3", "unexpected character 'v' while parsing major version number"},
        {"01.2.3", "invalid leading zero in major version number"},
        {"1.2.3-", "empty identifier segment in pre-release identifier"},
        {"1.2.3-01", "invalid leading zero in pre-release identifier"},
        {"1.2.3 ", "unexpected character ' ' after patch version number"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        auto r = semver::Version::parse(b.text);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, b.error);
    }
    EXPECT_EQ(v("1.2.3-beta.1+build.5").text(), "1.2.3-beta.1+build.5");
    const char* ascending[] = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
        "1.0.0-rc.1",  "1.0.0",         "1.0.0+1",          "1.0.1",      "1.1.0",        "2.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(ascending[i]);
        EXPECT_LT(v(ascending[i]), v(ascending[i + 1]));
    }
    EXPECT_GT(v("0.1.9-rc.1"), v("0.1.8"));
    EXPECT_LT(v("0.1.8-rc.1"), v("0.1.8"));
}

TEST(Records, LatestRelease) {
    auto latest = read_latest(bytes_of(R"({"id": 9, "tag_name": "v0.2.0", "body": "notes", "draft": false,
        "assets": [{"name": "vorn-doc.json", "size": 10, "browser_download_url": "https://x/vorn-doc.json"},
                   ["vorn-table.json", "https://x/t.json"]], "created_at": "2026-01-01"})"));
    ASSERT_TRUE(latest) << latest.error().message;
    EXPECT_EQ(latest->tag_name, "v0.2.0");
    ASSERT_EQ(latest->assets.size(), 2u);
    EXPECT_EQ(latest->assets[0].browser_download_url, "https://x/vorn-doc.json");
    EXPECT_EQ(latest->assets[1].name, "vorn-table.json");
    auto empty = read_latest(bytes_of(R"(  {"tag_name": "v1", "assets": []}  )"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->assets.empty());
    EXPECT_EQ(read_latest(bytes_of(R"(["v1"])")).error().message,
              "invalid length 1, expected struct Latest with 2 elements at line 1 column 6");
}

TEST(Records, ManifestCases) {
    const std::string asset = R"({"url": "https://x/a", "sha256": "ab"})";
    auto ok = read_manifest(bytes_of(
        R"({"version": "1.2.3-beta.1", "assets": {"linux-x86_64": {"url": "https://x/1", "sha256": "1"},
        "linux-x86_64": {"url": "https://x/2", "sha256": "2"}, "macos-aarch64": ["https://x/m", "m"]}, "extra": [1, {"a": null}]})"));
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(ok->version.text(), "1.2.3-beta.1");
    EXPECT_EQ(ok->assets.at("linux-x86_64").url, "https://x/2");
    EXPECT_EQ(ok->assets.at("macos-aarch64").sha256, "m");

    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"version": "1.2.3", "version": "1.2.4", "assets": {}})",
         "duplicate field `version` at line 1 column 39"},
        {R"({"version": "1.2", "assets": {}})",
         "unexpected end of input while parsing minor version number at line 1 column 17"},
        {R"({"version": "v1.2.3", "assets": {}})",
         "unexpected character 'v' while parsing major version number at line 1 column 20"},
        {R"({"version": "", "assets": {}})", "empty string, expected a semver version at line 1 column 14"},
        {R"({"version": "1.2.3", "assets": {"linux-x86_64": )" + asset + R"(, "other": {"url": "u"}}})",
         "missing field `sha256` at line 1 column 109"},
        {R"({"version": "1.2.3", "assets": [)" + asset + "]}",
         "invalid type: sequence, expected a map at line 1 column 71"},
        {R"({"assets": {}})", "missing field `version` at line 1 column 14"},
        {R"({"version": 3, "assets": {}})",
         "invalid type: integer `3`, expected a string at line 1 column 14"},
        {R"(["1.2.3"])", "invalid length 1, expected struct Manifest with 2 elements at line 1 column 9"},
        {R"(["1.2.3", {}, 1])", "invalid length 3, expected fewer elements in array at line 1 column 16"},
        {R"({"version": "1.2.3", "assets": {}} x)", ""},
        {"", ""},
        {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded at line 1 column 129"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = read_manifest(bytes_of(c.text));
        ASSERT_FALSE(r);
        if (!c.error.empty()) {
            EXPECT_EQ(r.error().message, c.error);
        }
        EXPECT_FALSE(r.error().message.empty());
    }
}

TEST(AddressRule, Cases) {
    struct Case {
        const char* url;
        const char* error;  // none: accepted
    } cases[] = {
        {"https://releases.example.org/a.json", nullptr},
        {"http://localhost:8080/m.json", nullptr},
        {"http://127.0.0.9/m.json", nullptr},
        {"http://[::1]:9/m.json", nullptr},
        {"http://example.org/m.json", "http://example.org/m.json is not https"},
        {"http://128.0.0.1/m.json", "http://128.0.0.1/m.json is not https"},
        {"ftp://localhost/m.json", "ftp://localhost/m.json is not https"},
        {"https://user:secret@example.org/m.json", "https://example.org/m.json carries credentials"},
        {"http://me@localhost/m.json", "http://localhost/m.json carries credentials"},
        {"no address", "no address is not a URL"},
        {"https:///m.json", "https:///m.json has no host"},
        // The URL parser reads user information after any count of slashes.
        {"https:/user:secret@example.org/m.json", "https:/example.org/m.json carries credentials"},
        {"https:user:secret@example.org/m.json", "https:example.org/m.json is not a URL"},
        {"https:///user:secret@example.org/m.json", "https:///example.org/m.json carries credentials"},
        {"https://user:secret@host\\x", "https://host\\x is not a URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = check_url(c.url);
        if (!c.error) {
            EXPECT_TRUE(r) << r.error().message;
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message, c.error);
            EXPECT_EQ(r.error().message.find("secret"), std::string::npos);
        }
    }
    EXPECT_EQ(latest_release_endpoint(),
              "https://git.vornoffice.org/api/v1/repos/vorn/VornOffice/releases/latest");
}

TEST_F(Server, LatestReleaseManifestAndDownload) {
    const std::string body(300000, 'z');
    route("/file/vorn-doc-0.2.0.bin", {{"body", body}});
    route(
        "/manifest.json",
        {{"body", json{{"version", "0.2.0"},
                       {"assets",
                        {{"linux-x86_64",
                          {{"url", url("/file/vorn-doc-0.2.0.bin?x=/a/b")}, {"sha256", sha256_hex(body)}}}}}}
                      .dump()}});
    route("/api/latest",
          {{"body", json{{"tag_name", "v0.2.0"},
                         {"assets",
                          {{{"name", "vorn-doc.json.sig"}, {"browser_download_url", "x"}},
                           {{"name", "vorn-doc.json"}, {"browser_download_url", url("/manifest.json")}}}}}
                        .dump()}});
    auto manifest_url = read_latest_release(url("/api/latest"), "vorn-doc.json");
    ASSERT_TRUE(manifest_url) << manifest_url.error().message;
    EXPECT_EQ(*manifest_url, url("/manifest.json"));
    EXPECT_EQ(read_latest_release(url("/api/latest"), "vorn-pdf.json").error().message,
              "release v0.2.0 has no vorn-pdf.json");

    auto offer = read_update_manifest(v("0.1.8"), *manifest_url);
    ASSERT_TRUE(offer) << offer.error().message;
    ASSERT_TRUE(*offer);
    EXPECT_EQ((*offer)->version.text(), "0.2.0");
    EXPECT_TRUE(logged("update check: asking " + *manifest_url));
    EXPECT_TRUE(logged("update check: " + *manifest_url + " offers 0.2.0"));

    fs::create_directories(dir / "updates");
    std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> reports;
    auto saved = download_update(
        **offer, dir / "updates", kGo, std::chrono::seconds(30),
        [&](std::uint64_t n, std::optional<std::uint64_t> total) { reports.emplace_back(n, total); });
    ASSERT_TRUE(saved) << saved.error().message;
    ASSERT_TRUE(*saved);
    EXPECT_EQ(**saved, dir / "updates" / "vorn-doc-0.2.0.bin");
    EXPECT_EQ(files(), std::vector<fs::path>{"vorn-doc-0.2.0.bin"});
    EXPECT_TRUE(verify_download(**saved, (*offer)->sha256));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::pair(std::uint64_t{300000}, std::optional<std::uint64_t>(300000)));
    EXPECT_TRUE(logged("update download: 0.2.0 saved to " + (**saved).string()));
}

TEST_F(Server, NothingNewerAndMissingBuild) {
    auto manifest = [&](const char* version, const char* key) {
        route("/m.json",
              {{"body", json{{"version", version},
                             {"assets", {{key, {{"url", "https://example.org/f.bin"}, {"sha256", "00"}}}}}}
                            .dump()}});
    };
    for (const char* version : {"0.1.8", "0.1.7", "0.1.8-rc.1"}) {
        SCOPED_TRACE(version);
        manifest(version, "linux-x86_64");
        auto r = read_update_manifest(v("0.1.8"), url("/m.json"));
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_FALSE(*r);
    }
    EXPECT_TRUE(logged("update check: " + url("/m.json") + " has nothing newer than 0.1.8"));
    manifest("0.1.9-rc.1", "linux-x86_64");
    EXPECT_TRUE(read_update_manifest(v("0.1.8"), url("/m.json")).value());
    manifest("0.2.0", "linux-aarch64");
    auto missing = read_update_manifest(v("0.1.8"), url("/m.json"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "release 0.2.0 has no build for linux-x86_64");
    EXPECT_TRUE(
        logged("update check: " + url("/m.json") + " failed: release 0.2.0 has no build for linux-x86_64"));

    route("/m.json", {{"body", R"({"version": "1.2.3", "version": "1.2.4", "assets": {}})"}});
    EXPECT_EQ(read_update_manifest(v("0.1.8"), url("/m.json")).error().message,
              "the update manifest is not valid: duplicate field `version` at line 1 column 39");
    route("/m.json",
          {{"body",
            json{{"version", "0.2.0"},
                 {"assets", {{"linux-x86_64", {{"url", "http://example.org/f.bin"}, {"sha256", "00"}}}}}}
                .dump()}});
    EXPECT_EQ(read_update_manifest(v("0.1.8"), url("/m.json")).error().message,
              "http://example.org/f.bin is not https");
    route("/big.json", {{"body", std::string((1 << 20) + 10, ' ')}});
    EXPECT_TRUE(read_update_manifest(v("0.1.8"), url("/big.json"))
                    .error()
                    .message.starts_with("cannot read the update manifest: "));
    auto refused = read_update_manifest(v("0.1.8"), "https://u:p@example.org/m.json");
    EXPECT_EQ(refused.error().message, "https://example.org/m.json carries credentials");
    EXPECT_FALSE(logged("update check: asking https://u:p@example.org/m.json"));
}

TEST_F(Server, Redirects) {
    for (int i = 1; i <= 6; ++i)
        route(fmt::format("/r{}", i),
              {{"status", 302}, {"headers", {{"Location", fmt::format("/r{}", i - 1)}}}});
    route("/r0", {{"body", "arrived"}});
    auto five = get_with_redirects({}, url("/r5"));
    ASSERT_TRUE(five) << five.error().message;
    EXPECT_EQ((*five)->status(), 200);
    auto body = (*five)->read_all();
    EXPECT_EQ(std::string(body->begin(), body->end()), "arrived");
    EXPECT_EQ(get_with_redirects({}, url("/r6")).error().message, "too many redirects");

    route("/whole", {{"status", 301}, {"headers", {{"Location", url("/r0")}}}});
    EXPECT_TRUE(get_with_redirects({}, url("/whole")));
    route("/outside", {{"status", 302}, {"headers", {{"Location", "http://example.org/f.bin"}}}});
    EXPECT_EQ(get_with_redirects({}, url("/outside")).error().message,
              "http://example.org/f.bin is not https");
    route("/secret", {{"status", 302}, {"headers", {{"Location", "https://me:pw@example.org/f.bin"}}}});
    EXPECT_EQ(get_with_redirects({}, url("/secret")).error().message,
              "https://example.org/f.bin carries credentials");
    route("/nowhere", {{"status", 302}});
    EXPECT_EQ(get_with_redirects({}, url("/nowhere")).error().message,
              url("/nowhere") + " redirects without a location");
    EXPECT_EQ(get_with_redirects({}, url("/gone")).error().message,
              "cannot fetch " + url("/gone") + ": the server answered 404");
    auto refused = get_with_redirects({}, fmt::format("http://127.0.0.1:{}/x", 1));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.starts_with(fmt::format("cannot fetch http://127.0.0.1:{}/x: ", 1)));
}

TEST_F(Server, RedirectHeaderNamesMatchInATurkishLocale) {
    // The app runs in the user's locale; in a Turkish one the C library lowers "I" to itself.
    fs::path built = dir / "locale";
    fs::create_directories(built);
    if (!setlocale(LC_ALL, "tr_TR.UTF-8")) {
        std::system(
            ("localedef -i tr_TR -f UTF-8 " + (built / "tr_TR.UTF-8").string() + " 2>/dev/null").c_str());
        setenv("LOCPATH", built.c_str(), 1);
        if (!setlocale(LC_ALL, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale";
    }
    route("/r0", {{"body", "arrived"}});
    route("/shout", {{"status", 302}, {"headers", {{"LOCATION", "/r0"}}}});
    auto r = get_with_redirects({}, url("/shout"));
    setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ((*r)->status(), 200);
}

TEST_F(Server, ADownloadThatFailsLeavesNoFile) {
    fs::create_directories(dir / "updates");
    const std::string body(200000, 'q');
    auto wrong = download_update(offer("/f.bin", body, std::string(64, '0')), dir / "updates", kGo,
                                 std::chrono::seconds(30), {});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message,
              "the file has sha256 " + sha256_hex(body) + ", the release says " + std::string(64, '0'));
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(logged("update download: 0.2.0 failed: " + wrong.error().message));

    std::string upper = sha256_hex(body);
    for (auto& c : upper) c = static_cast<char>(std::toupper(c));
    auto ok =
        download_update(offer("/f.bin", body, upper), dir / "updates", kGo, std::chrono::seconds(30), {});
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_TRUE(verify_download(**ok, upper));

    // A good file stays when a later download of the same name fails.
    route("/f.bin", {{"body", body}, {"stall_after", 100}, {"stall_ms", 3000}});
    // Had the stall not been noticed, the download would have waited for the data and succeeded.
    auto stalled = download_update({v("0.2.0"), url("/f.bin"), sha256_hex(body)}, dir / "updates", kGo,
                                   std::chrono::milliseconds(300), {});
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().message, "the download stalled: no data for 300ms");
    EXPECT_EQ(files(), std::vector<fs::path>{"f.bin"});
    EXPECT_TRUE(verify_download(dir / "updates" / "f.bin", sha256_hex(body)));
}

TEST_F(Server, StopNamesAndMissingFolder) {
    fs::create_directories(dir / "updates");
    std::atomic<bool> stop{false};
    auto stopped = download_update(offer("/big.bin", std::string(2000000, 's')), dir / "updates", stop,
                                   std::chrono::seconds(30),
                                   [&](std::uint64_t, std::optional<std::uint64_t>) { stop = true; });
    ASSERT_TRUE(stopped) << stopped.error().message;
    EXPECT_FALSE(*stopped);
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(logged("update download: 0.2.0 cancelled"));

    for (const char* bad : {"/dir/", "/dir/..", "/a:b", "/a\\b"}) {
        SCOPED_TRACE(bad);
        auto r =
            download_update({v("0.2.0"), url(bad), "00"}, dir / "updates", kGo, std::chrono::seconds(1), {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, url(bad) + " names no safe file");
    }
    auto no_folder =
        download_update(offer("/f.bin", "abc"), dir / "missing", kGo, std::chrono::seconds(30), {});
    ASSERT_FALSE(no_folder);
    EXPECT_TRUE(
        no_folder.error().message.starts_with("cannot create " + (dir / "missing" / "f.bin.part").string()));
}

TEST(Install, PlatformSteps) {
    EXPECT_TRUE(package_managed_path("/usr/bin/vorn-doc"));
    EXPECT_TRUE(package_managed_path("/nix/store/abc-vorn/bin/vorn-doc"));
    EXPECT_FALSE(package_managed_path("/usrlocal/bin/vorn-doc"));
    EXPECT_FALSE(package_managed_path("/home/me/vorn/vorn-doc"));
    EXPECT_FALSE(package_managed_path("/nix/other/vorn-doc"));
    auto managed = package_managed();
    ASSERT_TRUE(managed);
    EXPECT_EQ(*managed, package_managed_path(fs::read_symlink("/proc/self/exe")));
    auto install = install_update("/tmp/x", "/tmp/y");
    EXPECT_EQ(install.error().kind, vorn::ErrorKind::Unsupported);
    EXPECT_EQ(install.error().message, "installing updates is not built for this platform");
    EXPECT_EQ(reopen_after_update("/tmp/y").error().message,
              "reopening after an update is not built for this platform");
    EXPECT_EQ(verify_download("/nonexistent/f", "00").error().message.rfind("cannot open /nonexistent/f", 0),
              0u);
}

}  // namespace
