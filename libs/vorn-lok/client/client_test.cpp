// The client against a scripted fake worker: discovery, the worker's environment, the handshake's outcomes,
// request numbering, and every way a worker can fail a request or its shutdown.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/files.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-lok/handshake.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
namespace logging = vorn_platform::logging;
using namespace vorn_lok::client;

namespace {

using vorn_test_support::TempDir;

// Sets or clears a variable for the life of the guard.
class EnvGuard {
  public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~EnvGuard() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

using test_support::logged;

std::uint64_t number_reply(const vorn::Result<vorn_ipc::Bytes>& reply) {
    EXPECT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_GE(reply->size(), 8u);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | (*reply)[i];
    return v;
}

TEST(FindWorker, FollowsTheVariableThenTheBuild) {
    TempDir dir;
    fs::path program = dir.path() / "worker";
    std::ofstream(program) << "";
    {
        EnvGuard env("VORN_LOK_WORKER", program.c_str());
        EXPECT_EQ(find_worker(), program);
    }
    {
        EnvGuard env("VORN_LOK_WORKER", "");
        EXPECT_EQ(find_worker().error(), vorn::Error(vorn::ErrorKind::NotFound, "VORN_LOK_WORKER is empty"));
    }
    {
        // A set variable that names nothing does not fall back to the built worker.
        std::string missing = (dir.path() / "missing").string();
        EnvGuard env("VORN_LOK_WORKER", missing.c_str());
        EXPECT_EQ(find_worker().error(),
                  vorn::Error(vorn::ErrorKind::NotFound,
                              fmt::format("VORN_LOK_WORKER {} does not exist", missing)));
    }
    {
        // Unset, a run from the build tree finds the worker this build made.
        EnvGuard env("VORN_LOK_WORKER", nullptr);
        if (std::string_view(VORN_LOK_WORKER_BUILT).empty()) {
            EXPECT_EQ(find_worker().error(), vorn::Error(vorn::ErrorKind::NotFound,
                                                         "no vorn-lok-worker binary (set VORN_LOK_WORKER)"));
        } else {
            EXPECT_EQ(find_worker(), fs::path(VORN_LOK_WORKER_BUILT));
        }
    }
}

TEST(FindLokDir, FollowsTheVariableThenTheInstalledEngine) {
    TempDir dir;
    {
        // The folder's content is not examined.
        EnvGuard env("VORN_LOK_DIR", dir.path().c_str());
        EXPECT_EQ(find_lok_dir(), dir.path());
    }
    std::ofstream(dir.path() / "file") << "";
    for (const fs::path& missing :
         {dir.path() / "missing", dir.path() / "file", dir.path() / "file" / "sub"}) {
        EnvGuard env("VORN_LOK_DIR", missing.c_str());
        EXPECT_EQ(find_lok_dir().error(),
                  vorn::Error(vorn::ErrorKind::NotFound,
                              fmt::format("VORN_LOK_DIR {} does not exist", missing.string())));
    }
    {
        EnvGuard env("VORN_LOK_DIR", nullptr);
        auto found = find_lok_dir();
        ASSERT_TRUE(found) << found.error().message;
        EXPECT_TRUE(fs::exists(*found / "libmergedlo.so"));
    }
}

TEST(WorkerEnvironment, SetsTheEngineOnTopOfTheInheritedOnes) {
    std::string a = "HOME=/home/u", b = "SAL_DISABLESKIA=0", c = "TMPDIR=/tmp", d = "SAL_LOG=+WARN";
    char* inherited[] = {a.data(), b.data(), c.data(), d.data(), nullptr};
    {
        EnvGuard env("VORN_LOK_SAL_LOG", nullptr);
        auto got = worker_environment(inherited, "/p/tmp");
        std::vector<std::string> want = {
            "HOME=/home/u",         "SAL_LOG=+WARN",     "SAL_FORCE_HIDPI_SCALING=1",
            "SAL_NOLOCK_PROFILE=1", "SAL_DISABLESKIA=1", "SAL_LOK_OPTIONS=unipoll:sc_print_twips_msgs",
            "TMPDIR=/p/tmp"};
        EXPECT_EQ(got, want);
    }
    {
        EnvGuard env("VORN_LOK_SAL_LOG", "+INFO.vcl");
        auto got = worker_environment(inherited, "/p/tmp");
        EXPECT_EQ(std::count(got.begin(), got.end(), "SAL_LOG=+INFO.vcl"), 1);
        EXPECT_EQ(std::count(got.begin(), got.end(), "SAL_LOG=+WARN"), 0);
    }
}

TEST(SpawnWorker, FailsWithoutAWorkerOrAProfile) {
    TempDir dir;
    fs::path not_a_folder = dir.path() / "file";
    std::ofstream(not_a_folder) << "";
    fs::path not_a_program = dir.path() / "script";
    std::ofstream(not_a_program) << "no execute bit";
    {
        EnvGuard env("VORN_LOK_WORKER", VORN_FAKE_WORKER);
        auto started = spawn_worker("plain", not_a_folder / "profile", false);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().message, "Not a directory (os error 20)");
    }
    {
        EnvGuard env("VORN_LOK_WORKER", not_a_program.c_str());
        auto started = spawn_worker("plain", dir.path() / "profile", false);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), vorn::Error(vorn::ErrorKind::PermissionDenied,
                                               "lok-worker spawn: Permission denied (os error 13)", EACCES));
        // The folders come first; a start that failed later leaves them for the next try.
        EXPECT_TRUE(fs::is_directory(dir.path() / "profile" / "tmp"));
    }
}

TEST(StatusText, NamesExitsAndSignals) {
    EXPECT_EQ(status_text(0), "exit status: 0");
    EXPECT_EQ(status_text(1 << 8), "exit status: 1");
    EXPECT_EQ(status_text(SIGKILL), "signal: 9 (SIGKILL)");
    EXPECT_EQ(status_text(SIGSEGV | 0x80), "signal: 11 (SIGSEGV) (core dumped)");
}

// A client on the fake worker playing `script`.
class FakeWorker : public ::testing::Test {
  protected:
    // The tests read what the client logged.
    void SetUp() override { logging::capture_log::capture("trace"); }
    std::unique_ptr<EngineClient> start(const std::string& script) {
        EnvGuard env("VORN_LOK_WORKER", VORN_FAKE_WORKER);
        auto client = spawn_worker(script, profile_.path() / "profile", false);
        EXPECT_TRUE(client) << client.error().message;
        return client ? std::move(*client) : nullptr;
    }
    TempDir profile_;
};

TEST_F(FakeWorker, StartsUncheckedAndNumbersItsRequests) {
    auto client = start("plain");
    ASSERT_TRUE(client);
    EXPECT_TRUE(logged(logging::Level::Info, "vorn_lok::client",
                       fmt::format("lok: worker from {}", VORN_FAKE_WORKER)));
    EXPECT_TRUE(fs::is_directory(profile_.path() / "profile" / "tmp"));
    EXPECT_FALSE(fs::exists(profile_.path() / "profile" / "lok-verify.fodt"));
    EXPECT_EQ(client->exit_text(), std::nullopt);

    // The handshake's own requests are 1 and 2; the caller's request that started it is 3.
    EXPECT_EQ(number_reply(client->request(RequestKind::DocumentSize)), 3u);
    EXPECT_TRUE(client->handshake());
    EXPECT_EQ(number_reply(client->request(RequestKind::DocumentSize)), 4u);
    std::ifstream check(profile_.path() / "profile" / "lok-verify.fodt");
    std::string written((std::istreambuf_iterator<char>(check)), {});
    EXPECT_EQ(written, vorn_lok::handshake::check_document());

    // A reply 101 is an error of category other and leaves the worker in service.
    auto refused = client->request(RequestKind::Parts);
    EXPECT_EQ(refused.error(), vorn::Error::other("unknown request 23"));
    EXPECT_EQ(number_reply(client->request(RequestKind::DocumentSize)), 6u);

    EXPECT_TRUE(client->shutdown());
    EXPECT_TRUE(logged(logging::Level::Info, "vorn_lok::client", "lok: worker down (exit status: 0)"));
    EXPECT_EQ(client->exit_text(), "exit status: 0");
    // A second shutdown sends nothing and succeeds.
    EXPECT_TRUE(client->shutdown());
}

TEST_F(FakeWorker, TwoStartsTakeConsecutiveNumbers) {
    auto first = start("plain");
    auto second = start("plain");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->worker_number(), first->worker_number() + 1);
}

TEST_F(FakeWorker, AWorkerInheritsOnlyItsOwnStandardStreams) {
    // The first worker's pipes are open in this process while the second starts; none may reach it.
    auto first = start("plain");
    auto second = start("count-pipes");
    ASSERT_TRUE(first && second);
    // Pipes this process holds open across exec are not the client's to close (a test runner may pass one).
    std::uint64_t inheritable = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        int fd = std::stoi(entry.path().filename().string());
        auto target = fs::read_symlink(entry.path(), ec);
        int flags = ::fcntl(fd, F_GETFD);
        if (fd > 2 && !ec && target.string().starts_with("pipe:") && flags >= 0 && !(flags & FD_CLOEXEC))
            ++inheritable;
    }
    EXPECT_EQ(number_reply(second->request(RequestKind::DocumentSize)), inheritable);
}

TEST_F(FakeWorker, AStartKeepsAnExistingProfile) {
    fs::create_directories(profile_.path() / "profile");
    std::ofstream(profile_.path() / "profile" / "keep.txt") << "mine";
    auto client = start("plain");
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->handshake());
    EXPECT_TRUE(fs::exists(profile_.path() / "profile" / "keep.txt"));
}

TEST_F(FakeWorker, ARejectedWorkerIsKilledAndItsClientRefusesForGood) {
    struct Case {
        const char* script;
        std::string reason;
    };
    const Case cases[] = {
        {"old-engine", fmt::format("version ProductVersion is 26.2, not {}",
                                   vorn_lok::handshake::pinned_product_version())},
        {"no-red", fmt::format("the pinned build {} paints no BGRA red (unpatched, or another order)",
                               vorn_lok::handshake::pinned_build_id())},
    };
    for (const auto& c : cases) {
        auto client = start(c.script);
        ASSERT_TRUE(client);
        EXPECT_EQ(client->handshake().error(), vorn::Error::invalid_data(c.reason)) << c.script;
        EXPECT_TRUE(logged(logging::Level::Warn, "vorn_lok::handshake", "lok: " + c.reason));
        EXPECT_EQ(client->exit_text(), "signal: 9 (SIGKILL)");
        auto later = client->request(RequestKind::DocumentSize);
        EXPECT_EQ(later.error(), vorn::Error::other("the worker failed its check: " + c.reason));
        // The shutdown of a killed worker reports that it could not be asked.
        EXPECT_FALSE(client->shutdown());
    }
}

TEST_F(FakeWorker, ARefusedCheckLeavesTheWorkerRunning) {
    auto client = start("unloadable-check");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->handshake().error(), vorn::Error::other("the check document did not load"));
    EXPECT_EQ(client->exit_text(), std::nullopt);
    EXPECT_EQ(client->request(RequestKind::DocumentSize).error(),
              vorn::Error::other("the worker failed its check: the check document did not load"));
    EXPECT_TRUE(client->shutdown());
}

TEST_F(FakeWorker, ALostWorkerFailsTheRequestWithHowItEnded) {
    struct Case {
        const char* script;
        vorn::ErrorKind kind;
        std::string first;  // the error of the request that lost the worker
    };
    const Case cases[] = {
        {"die", vorn::ErrorKind::UnexpectedEof,
         "the lok worker failed: the lok worker closed its output (signal: 9 (SIGKILL)): dying on purpose"},
        {"close-output", vorn::ErrorKind::UnexpectedEof,
         "the lok worker failed: the lok worker closed its output (signal: 9 (SIGKILL))"},
        {"wrong-id", vorn::ErrorKind::InvalidData,
         "the lok worker failed: the worker answered request 4, not 3 (signal: 9 (SIGKILL))"},
        {"over-cap", vorn::ErrorKind::InvalidData,
         "the lok worker failed: a 67108865 byte frame is over the 67108864 byte cap (signal: 9 (SIGKILL))"},
    };
    for (const auto& c : cases) {
        auto client = start(c.script);
        ASSERT_TRUE(client);
        auto lost = client->request(RequestKind::DocumentSize);
        ASSERT_FALSE(lost) << c.script;
        EXPECT_EQ(lost.error().kind, c.kind) << c.script;
        EXPECT_EQ(lost.error().message, c.first);
        EXPECT_TRUE(logged(logging::Level::Error, "vorn_lok::client",
                           "lok: the worker failed on request 3 (signal: 9 (SIGKILL))"));
        // Every later request fails through the same path, and never ends this process by SIGPIPE.
        auto later = client->request(RequestKind::DocumentSize);
        ASSERT_FALSE(later);
        EXPECT_TRUE(later.error().message.starts_with("the lok worker failed: ")) << later.error().message;
        EXPECT_NE(later.error().message.find("(signal: 9 (SIGKILL))"), std::string::npos);
        EXPECT_EQ(client->exit_text(), "signal: 9 (SIGKILL)");
    }
    EXPECT_TRUE(
        logged(logging::Level::Error, "vorn_lok::client::frames",
               "lok: the worker output is unreadable: a 67108865 byte frame is over the 67108864 byte cap"));
}

TEST_F(FakeWorker, AnUnknownReplyKindKeepsTheWorker) {
    auto client = start("unknown-reply");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->request(RequestKind::DocumentSize).error(),
              vorn::Error::invalid_data("unknown reply 102"));
    EXPECT_EQ(client->exit_text(), std::nullopt);
    EXPECT_EQ(client->request(RequestKind::Parts).error(), vorn::Error::other("unknown request 23"));
    EXPECT_TRUE(client->shutdown());
}

TEST_F(FakeWorker, ARecordBeforeAReplyGoesToTheFeed) {
    auto client = start("push-record");
    ASSERT_TRUE(client);
    EXPECT_EQ(number_reply(client->request(RequestKind::DocumentSize)), 3u);
    // The record arrived before the reply: it is in the feed, not taken for the reply.
    auto state = client->feed()->watch(7, 0, [] {});
    ASSERT_TRUE(state && *state);
    ASSERT_EQ((*state)->state_changes.size(), 1u);
    EXPECT_EQ((*state)->state_changes[0].command, ".uno:Bold");
    EXPECT_EQ((*state)->state_changes[0].state, "true");
    // Once the client is gone its reader has seen the worker's output end: the feed is gone with it.
    auto feed = client->feed();
    client.reset();
    EXPECT_EQ(feed->watch(7, 0, [] {}).error(),
              vorn::Error(vorn::ErrorKind::BrokenPipe, "the lok worker is gone"));
}

// Requests sent together are answered one by one in order; a refused one fails alone.
TEST_F(FakeWorker, RequestsSentTogetherTakeTheirRepliesInOrder) {
    auto client = start("plain");
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->handshake());  // requests 1 and 2
    const std::vector<EngineClient::Pipelined> three = {
        {RequestKind::DocumentSize, {}}, {RequestKind::Parts, {}}, {RequestKind::DocumentSize, {}}};
    auto replies = client->request_all(three);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(number_reply(replies[0]), 3u);
    EXPECT_EQ(replies[1].error(), vorn::Error::other("unknown request 23"));
    EXPECT_EQ(number_reply(replies[2]), 5u);
    EXPECT_EQ(number_reply(client->request(RequestKind::DocumentSize)), 6u);

    // One over the frame cap is refused before a byte of it is written; the one before it is answered and
    // the one after it is not sent. The worker stays in service.
    const std::vector<EngineClient::Pipelined> oversized = {
        {RequestKind::DocumentSize, {}},
        {RequestKind::Paste, vorn_ipc::Bytes(vorn_ipc::kFrameCap + 1)},
        {RequestKind::DocumentSize, {}}};
    replies = client->request_all(oversized);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(number_reply(replies[0]), 7u);
    EXPECT_EQ(replies[1].error(),
              vorn::Error::invalid_input("a 67108865 byte frame is over the 67108864 byte cap"));
    EXPECT_FALSE(replies[2]);
    EXPECT_EQ(client->exit_text(), std::nullopt);
    EXPECT_EQ(number_reply(client->request(RequestKind::DocumentSize)), 9u);
    EXPECT_TRUE(client->shutdown());

    // A worker lost on the first fails every one.
    auto dying = start("die");
    ASSERT_TRUE(dying);
    replies = dying->request_all(three);
    ASSERT_EQ(replies.size(), 3u);
    for (const auto& reply : replies) {
        ASSERT_FALSE(reply);
        EXPECT_TRUE(reply.error().message.starts_with("the lok worker failed: ")) << reply.error().message;
    }
}

// Split replies sent together: each is handed over in order as it is read, every data reply of the batch
// split, an error reply whole; the request after the batch is read whole again.
TEST_F(FakeWorker, RequestsSentTogetherSplitEveryReplyOfTheBatch) {
    auto client = start("plain");
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->handshake());  // requests 1 and 2
    const std::vector<EngineClient::Pipelined> three = {
        {RequestKind::DocumentSize, {}}, {RequestKind::Parts, {}}, {RequestKind::DocumentSize, {}}};
    std::vector<std::size_t> order;
    std::vector<vorn::Result<EngineClient::SplitReply>> replies;
    client->request_all_split(three, 3, [&](std::size_t at, vorn::Result<EngineClient::SplitReply> reply) {
        order.push_back(at);
        replies.push_back(std::move(reply));
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(replies.size(), 3u);
    // The fake answers with the request's id as eight bytes, least significant first.
    ASSERT_TRUE(replies[0]);
    EXPECT_EQ(replies[0]->head, (vorn_ipc::Bytes{3, 0, 0}));
    EXPECT_EQ(replies[0]->tail, vorn_ipc::Bytes(5, 0));
    EXPECT_EQ(replies[1].error(), vorn::Error::other("unknown request 23"));
    ASSERT_TRUE(replies[2]);
    EXPECT_EQ(replies[2]->head, (vorn_ipc::Bytes{5, 0, 0}));
    EXPECT_EQ(replies[2]->tail, vorn_ipc::Bytes(5, 0));
    EXPECT_EQ(number_reply(client->request(RequestKind::DocumentSize)), 6u);
}

TEST_F(FakeWorker, AnOversizedRequestIsRefusedWithoutLosingTheWorker) {
    auto client = start("plain");
    ASSERT_TRUE(client);
    std::vector<std::uint8_t> huge(vorn_ipc::kFrameCap + 1);
    EXPECT_EQ(client->request(RequestKind::Paste, huge).error(),
              vorn::Error::invalid_input("a 67108865 byte frame is over the 67108864 byte cap"));
    // Nothing reached the pipe: the worker, and every document it holds, stays in service.
    EXPECT_EQ(client->exit_text(), std::nullopt);
    EXPECT_EQ(number_reply(client->request(RequestKind::DocumentSize)), 4u);
    EXPECT_TRUE(client->shutdown());
}

TEST_F(FakeWorker, ABadShutdownIsReportedAndTheWorkerReaped) {
    struct Case {
        const char* script;
        vorn::Error error;
        const char* status;
    };
    const Case cases[] = {
        {"exit-1", vorn::Error::other("the lok worker exited as exit status: 1"), "exit status: 1"},
        {"shutdown-refused", vorn::Error::other("teardown broke"), "signal: 9 (SIGKILL)"},
        {"shutdown-strange", vorn::Error::invalid_data("bad shutdown answer: (102, 4, [1, 2])"),
         "signal: 9 (SIGKILL)"},
        {"close-input", vorn::Error(vorn::ErrorKind::BrokenPipe, "Broken pipe (os error 32)", EPIPE),
         "signal: 9 (SIGKILL)"},
    };
    for (const auto& c : cases) {
        auto client = start(c.script);
        ASSERT_TRUE(client);
        EXPECT_TRUE(client->request(RequestKind::DocumentSize)) << c.script;
        EXPECT_EQ(client->shutdown().error(), c.error) << c.script;
        EXPECT_EQ(client->exit_text(), c.status) << c.script;
        EXPECT_TRUE(client->shutdown());
    }
}

TEST_F(FakeWorker, DroppingTheClientShutsTheWorkerDown) {
    pid_t pid;
    {
        auto client = start("exit-1");
        ASSERT_TRUE(client);
        pid = client->worker_pid();
        EXPECT_TRUE(client->handshake());
    }
    EXPECT_TRUE(logged(logging::Level::Warn, "vorn_lok::client",
                       "lok: shutdown failed: the lok worker exited as exit status: 1"));
    // Reaped: the process id is no child of ours any more.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

}  // namespace
