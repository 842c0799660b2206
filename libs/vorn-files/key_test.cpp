/*
 * Tests the creation of the recovery key against a key store in memory, with real lock files in a
 * temporary folder. The store counts its calls and can be told to fail, so a test can tell whether
 * the code under test reached it, wrote to it or stopped earlier. A forked child plays the other
 * process that holds the lock, and captured log lines show whether a new key was announced. The
 * last test checks where the lock folder lies.
 */
#include "vorn-files/key.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>

#include <gtest/gtest.h>
#include <chrono>
#include <future>

#include "vorn-files/files_test_support.hpp"
#include "vorn-platform/settings.hpp"

namespace fs = std::filesystem;
using namespace vorn_files::key;
using namespace vorn_files::testing;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

constexpr std::string_view kKeyTarget = "vorn_files::key";
const std::string kNewKeyLine = "recovery: a new recovery key in the system store";

// A key store in memory, with the faults a real one can have.
struct MemoryStore : KeyStore {
    std::optional<std::vector<std::uint8_t>> item;
    // When set, key_store_set reports success but keeps nothing, which only a read after the write
    // can reveal.
    bool forget = false;
    std::optional<vorn::Error> get_error;
    int gets = 0;
    int sets = 0;
    std::optional<fs::path> watched;  // a folder whose open descriptors must not survive an exec
    std::vector<std::string> inheritable;
    vorn::Result<std::optional<std::vector<std::uint8_t>>> key_store_get() override {
        ++gets;
        // The store is asked while the key lock is held, so the lock file's descriptor is open at
        // this moment and would be listed if it lacked close-on-exec.
        if (watched) inheritable = inheritable_fds_under(*watched);
        if (get_error) return vorn::fail(*get_error);
        return item;
    }
    vorn::Status key_store_set(const KeyBytes& key) override {
        ++sets;
        if (!forget) item = std::vector<std::uint8_t>(key.begin(), key.end());
        return {};
    }
};

// A child process holding the key lock until told to let go (a byte on its pipe, or its pipe closing).
struct LockHolder {
    pid_t pid = -1;
    int release = -1;
    // Returns once the child has reported that it holds the lock, so a test can go straight on to
    // compete for it. Each side closes the pipe ends it doesn't use; if the child kept its copy of
    // go[1], it would never see the pipe close.
    explicit LockHolder(const fs::path& lock) {
        int ready[2], go[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            // Opened after the fork, so the child alone owns this open file and the lock ends when
            // it exits.
            int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            char c = 'r';
            if (::write(ready[1], &c, 1) != 1) ::_exit(1);
            (void)::read(go[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c = 0;
        // If the child fails before writing, its exit closes the pipe and this read returns 0
        // instead of blocking.
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        release = go[1];
    }
    // Closing the pipe ends the child's read, and waiting for its exit means the lock is free on
    // return. Resetting both fields makes a second call, such as the destructor's, do nothing;
    // waitpid with -1 would wait for any child.
    void let_go() {
        if (release >= 0) ::close(release);
        release = -1;
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~LockHolder() { let_go(); }
};

struct Key : ::testing::Test {
    TempDir dir;
    fs::path folder = dir / "home" / ".local" / "share" / "VornOffice";
    MemoryStore store;
    void SetUp() override {
        capture_log::capture("trace");
        capture_log::clear();
    }
};

TEST_F(Key, CreatedOnceThenReadBack) {
    store.watched = folder;
    auto first = load_or_create_recovery_key(store, folder);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(store.sets, 1);
    EXPECT_EQ(store.item->size(), 32u);
    EXPECT_TRUE(std::equal(first->begin(), first->end(), store.item->begin()));
    EXPECT_TRUE(logged(kKeyTarget, kNewKeyLine));
    EXPECT_TRUE(fs::exists(folder / ".recovery-key.lock"));
    EXPECT_TRUE(store.inheritable.empty());

    // Without this, the first call's line would still be found by the check below.
    capture_log::clear();
    auto second = load_or_create_recovery_key(store, folder);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(store.sets, 1);
    EXPECT_FALSE(logged(kKeyTarget, kNewKeyLine));
    // The lock is released on every return.
    auto free = vorn_platform::settings::try_lock_file(folder / ".recovery-key.lock");
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->has_value());
}

TEST_F(Key, StoreFaults) {
    store.item = std::vector<std::uint8_t>(16, 1);
    auto short_key = load_or_create_recovery_key(store, folder);
    ASSERT_FALSE(short_key);
    EXPECT_EQ(short_key.error().kind, vorn::ErrorKind::InvalidData);
    EXPECT_EQ(short_key.error().message, "recovery key length");
    // A key of the wrong length is reported and left in place, not replaced by a new one.
    EXPECT_EQ(store.sets, 0);

    MemoryStore forgetful;
    forgetful.forget = true;
    auto forgotten = load_or_create_recovery_key(forgetful, folder);
    ASSERT_FALSE(forgotten);
    EXPECT_EQ(forgotten.error().kind, vorn::ErrorKind::PermissionDenied);
    EXPECT_EQ(forgotten.error().message, "the key store did not keep the new key");

    MemoryStore broken;
    broken.get_error =
        vorn::Error(vorn::ErrorKind::PermissionDenied, "the key store keeps the recovery key: x");
    auto failed = load_or_create_recovery_key(broken, folder);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "the key store keeps the recovery key: x");
    // A failed read is not taken for a missing item; writing here could replace a key that files
    // are already sealed with.
    EXPECT_EQ(broken.sets, 0);

    // A folder that cannot be made.
    write_file(dir / "file", "x");
    EXPECT_FALSE(load_or_create_recovery_key(store, dir / "file" / "sub"));
}

TEST_F(Key, AnotherProcessHoldingTheLockPastOneSecond) {
    fs::create_directories(folder);
    LockHolder holder(folder / ".recovery-key.lock");
    auto start = std::chrono::steady_clock::now();
    auto r = load_or_create_recovery_key(store, folder);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, vorn::ErrorKind::TimedOut);
    EXPECT_EQ(r.error().message, "another process still initializes the recovery key");
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    // The limit is 1 s with 20 ms between tries; the rest up to 1500 ms is slack for a busy
    // machine.
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_EQ(store.gets, 0);
}

TEST_F(Key, AHolderThatLetsGoInTimeIsWaitedFor) {
    fs::create_directories(folder);
    LockHolder holder(folder / ".recovery-key.lock");
    auto waiting = std::async(std::launch::async, [&] { return load_or_create_recovery_key(store, folder); });
    // The waiter retries every 20 ms; it cannot have the lock while the holder keeps it.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // The waiter cannot reach the store without the lock, so nothing else touches this plain
    // counter yet.
    EXPECT_EQ(store.gets, 0);
    holder.let_go();
    auto r = waiting.get();
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(store.sets, 1);
}

TEST_F(Key, TheLockFolderIsInTheAccountsHome) {
    passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    // HOME is not asked.
    const char* old = std::getenv("HOME");
    // A copy, because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    auto home = account_home();
    ASSERT_TRUE(home);
    EXPECT_EQ(*home, fs::path(pw->pw_dir));
    // Puts back an unset HOME as unset, not as an empty string.
    if (old)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(key_lock_dir("/home/ann"), fs::path("/home/ann/.local/share/VornOffice"));
}

}  // namespace
