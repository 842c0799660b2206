// The client on the real worker and the installed engine: start from the build tree with no variable set,
// handshake, one document, the orderly end with the profile cleaned, and the ends of a worker that dies.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "support/files.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
namespace logging = vorn_platform::logging;
using namespace vorn_lok::client;

namespace {

using test_support::logged_prefix;
using vorn_test_support::TempDir;

// Polls `done` until it holds or the deadline passes, without taking a core from the worker on a busy
// machine.
template <class Done>
bool eventually(Done done, std::chrono::seconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The worker's lines reach the log through the relay thread, which may still be behind the reply.
bool relayed(logging::Level level, std::string_view target, std::string_view prefix) {
    return eventually([&] { return logged_prefix(level, target, prefix); });
}

// Whether every thread of the process has come to a stop (SIGSTOP takes effect after kill returns).
bool all_threads_stopped(pid_t pid) {
    std::error_code ec;
    std::size_t threads = 0;
    for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        auto close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T') return false;
        ++threads;
    }
    return !ec && threads > 0;
}

// The bytes waiting unread in the worker's standard input, or -1 when they cannot be counted.
int unread_input(pid_t worker) {
    int fd = ::open(fmt::format("/proc/{}/fd/0", worker).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int n = -1;
    if (::ioctl(fd, FIONREAD, &n) != 0) n = -1;
    ::close(fd);
    return n;
}

class RealWorker : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The worker logs at debug too, so that its records show up relayed with their own level and target.
        ::setenv("VORN_LOG", "debug", 1);
        ::unsetenv("VORN_LOK_WORKER");
        ::unsetenv("VORN_LOK_DIR");
        logging::capture_log::capture("trace");
    }
};

std::unique_ptr<EngineClient> start(const fs::path& profile) {
    if (std::string_view(VORN_LOK_WORKER_BUILT).empty()) return nullptr;
    auto client = test_support::start_engine(profile);
    EXPECT_TRUE(client) << client.error().message;
    return client ? std::move(*client) : nullptr;
}

TEST_F(RealWorker, ChecksOpensAndEndsCleanly) {
    TempDir dir;
    fs::path profile = dir.path() / "profile";
    auto client = start(profile);
    if (std::string_view(VORN_LOK_WORKER_BUILT).empty()) GTEST_SKIP() << "this build makes no worker";
    ASSERT_TRUE(client);

    auto checked = client->handshake();
    ASSERT_TRUE(checked) << checked.error().message;
    EXPECT_TRUE(logged_prefix(logging::Level::Info, "vorn_lok::client", "lok: worker up, {"));
    EXPECT_TRUE(fs::exists(profile / "lok-verify.fodt"));
    // The worker's own records come back with the worker's level and target.
    EXPECT_TRUE(relayed(logging::Level::Info, "vorn_lok::worker", "lok-worker: tile self-check found "));

    fs::path doc_path = dir.path() / "a doc.fodt";
    vorn_test_support::write_file(doc_path, test_support::text_document("Hello from the client."));
    auto opened = client->request(RequestKind::Open, OpenRequest{vorn_ipc::file_url(doc_path), ""}.encode());
    ASSERT_TRUE(opened) << opened.error().message;
    auto doc = OpenReply::decode(*opened);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->doc_type, 0u);  // a text document
    auto sized = client->request(RequestKind::DocumentSize, DocumentSizeRequest{doc->doc}.encode());
    ASSERT_TRUE(sized) << sized.error().message;
    auto size = DocumentSizeReply::decode(*sized);
    ASSERT_TRUE(size);
    EXPECT_GT(size->width, 10000u);  // an A4 or letter page is about 12000 twips wide
    EXPECT_GT(size->height, 15000u);
    ASSERT_TRUE(client->request(RequestKind::Close, CloseRequest{doc->doc}.encode()));

    // What the worker cleans at its end, and what it must leave: a link in tmp to a folder outside.
    fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    std::ofstream(profile / ".lock") << "";
    fs::create_directories(profile / "tmp" / "lu123.tmp");
    std::ofstream(profile / "tmp" / "lu123.tmp" / "inner") << "x";
    std::ofstream(profile / "tmp" / "lufile") << "x";
    std::ofstream(profile / "tmp" / "keep.txt") << "x";
    fs::create_directory_symlink(outside, profile / "tmp" / "lulink");

    auto down = client->shutdown();
    ASSERT_TRUE(down) << down.error().message;
    EXPECT_EQ(client->exit_text(), "exit status: 0");
    EXPECT_FALSE(fs::exists(profile / ".lock"));
    for (const auto& entry : fs::directory_iterator(profile / "tmp"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("lu")) << entry.path();
    EXPECT_TRUE(fs::exists(profile / "tmp" / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(RealWorker, AFatalSignalShowsInTheLogAndTheFailure) {
    TempDir dir;
    auto client = start(dir.path() / "profile");
    if (std::string_view(VORN_LOK_WORKER_BUILT).empty()) GTEST_SKIP() << "this build makes no worker";
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->handshake());
    ASSERT_EQ(::kill(client->worker_pid(), SIGSEGV), 0);

    auto lost = client->request(RequestKind::DocumentSize, DocumentSizeRequest{1}.encode());
    ASSERT_FALSE(lost);
    EXPECT_TRUE(lost.error().message.starts_with("the lok worker failed: ")) << lost.error().message;
    EXPECT_TRUE(lost.error().message.ends_with(" (signal: 11 (SIGSEGV)): native stack follows") ||
                lost.error().message.ends_with(" (signal: 11 (SIGSEGV) (core dumped)): native stack follows"))
        << lost.error().message;
    EXPECT_TRUE(logged_prefix(logging::Level::Error, "vorn_lok::worker::fatal", "native stack follows"));
    // The stack's frames follow the banner as error records of the worker's label.
    std::size_t frames = 0;
    for (const auto& r : logging::capture_log::records())
        frames += r.level == logging::Level::Error && r.target == "lok-worker" && r.message.ends_with("]");
    EXPECT_GE(frames, 2u);
    EXPECT_EQ(client->feed()->watch(1, 0, [] {}).error().message, "the lok worker is gone");
}

TEST_F(RealWorker, AWorkerKilledWhileARequestWaitsFailsThatRequest) {
    TempDir dir;
    auto client = start(dir.path() / "profile");
    if (std::string_view(VORN_LOK_WORKER_BUILT).empty()) GTEST_SKIP() << "this build makes no worker";
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->handshake());
    pid_t worker = client->worker_pid();
    std::future<vorn::Result<vorn_ipc::Bytes>> pending;
    // Should a step below fail, the stopped worker is killed before the waiting request is waited for.
    struct KillUnlessKilled {
        pid_t pid;
        bool killed = false;
        ~KillUnlessKilled() {
            if (!killed) ::kill(pid, SIGKILL);
        }
    } killer{worker};
    // A stopped worker cannot answer, so the request is surely waiting for its reply when the kill comes.
    ASSERT_EQ(::kill(worker, SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] { return all_threads_stopped(worker); }));
    pending = std::async(std::launch::async, [&] {
        return client->request(RequestKind::DocumentSize, DocumentSizeRequest{1}.encode());
    });
    // The whole frame (13 header bytes and the 8-byte document id) lies in the worker's input.
    ASSERT_TRUE(eventually([&] { return unread_input(worker) >= 21; })) << unread_input(worker);
    killer.killed = true;
    ASSERT_EQ(::kill(worker, SIGKILL), 0);
    if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the waiting request hangs after its worker was killed";
        std::_Exit(1);
    }
    auto lost = pending.get();
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().kind, vorn::ErrorKind::UnexpectedEof);
    EXPECT_TRUE(lost.error().message.starts_with(
        "the lok worker failed: the lok worker closed its output (signal: 9 (SIGKILL))"))
        << lost.error().message;
    EXPECT_EQ(client->exit_text(), "signal: 9 (SIGKILL)");
    EXPECT_EQ(client->feed()->watch(1, 0, [] {}).error().message, "the lok worker is gone");
}

TEST_F(RealWorker, AWorkerKilledFromOutsideFailsTheNextRequest) {
    TempDir dir;
    auto client = start(dir.path() / "profile");
    if (std::string_view(VORN_LOK_WORKER_BUILT).empty()) GTEST_SKIP() << "this build makes no worker";
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->handshake());
    ASSERT_EQ(::kill(client->worker_pid(), SIGKILL), 0);
    auto lost = client->request(RequestKind::DocumentSize, DocumentSizeRequest{1}.encode());
    ASSERT_FALSE(lost);
    EXPECT_TRUE(lost.error().message.starts_with("the lok worker failed: ")) << lost.error().message;
    EXPECT_NE(lost.error().message.find(" (signal: 9 (SIGKILL))"), std::string::npos) << lost.error().message;
    EXPECT_EQ(client->exit_text(), "signal: 9 (SIGKILL)");
}

}  // namespace
