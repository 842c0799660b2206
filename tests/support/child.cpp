/*
 * Runs child processes for tests and collects what they write. A forked body writes into two files
 * that are read after it ended; a helper program gets pipes that are read while it runs. For the
 * helper, one reading step feeds two growing texts, and every wait goes through it, so the pipes
 * keep draining while a test waits for a line or for the end.
 */
#include "support/child.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>

#include <filesystem>

#include "support/files.hpp"

extern char** environ;

using namespace std::chrono_literals;

namespace vorn_test_support {

int exit_code(int wait_status) {
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

namespace detail {

std::string capture_folder() { return make_temp_dir("vorn-child").string(); }

void capture_streams(const std::string& folder) {
    // Files take output of any length while nobody reads; a pipe would fill up and stall the
    // child, because the parent waits for its end first.
    int out = ::open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
}

Captured collect(const std::string& folder, int status) {
    Captured c{status, read_file(folder + "/out"), read_file(folder + "/err")};
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return c;
}

}  // namespace detail

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the child from inheriting the parent's pipe ends. If it held the write
    // end of its own input, closing that input here would never read as the end. The copies made
    // by dup2 stay open.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& e : extra_env) env.push_back(e);
    std::vector<char*> argv, envp;
    // The pointers refer to the strings in args and env, so env must be complete first: growing it
    // later could move its strings. args needs at least the program's path, which is not searched
    // for in PATH.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    in_ = in[1], out_ = out[0], err_ = err[0];
}

Child::~Child() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Reaps the killed child. This reads from the pipes, so they are closed afterwards.
        wait(5s);
    }
    for (int fd : {in_, out_, err_})
        if (fd >= 0) ::close(fd);
}

std::optional<std::string> Child::line(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // out_text_ keeps all output and out_pos_ marks where the next line starts. With "a\nb"
        // the first call gives "a" and moves to 2; "b" is held back until its newline comes.
        if (auto nl = out_text_.find('\n', out_pos_); nl != std::string::npos) {
            std::string l = out_text_.substr(out_pos_, nl - out_pos_);
            out_pos_ = nl + 1;
            return l;
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= 0ms || !pump(left)) return std::nullopt;
    }
}

int Child::wait(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // The child can leave output in the pipes when it ends, so they are read until nothing
            // more comes.
            while (pump(50ms)) {
            }
            return exit_code(status);
        }
        // Serves as the pause between two checks, and empties the pipes so that a child blocked on
        // a full one can go on.
        pump(20ms);
    }
    return -1;
}

void Child::kill_hard() {
    // Once reaped the id is -1, and kill(-1) would signal every process the test may reach.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // A child that had already ended by itself reports another code and fails here.
    EXPECT_EQ(wait(), 128 + SIGKILL);
}

void Child::close_input() {
    ::close(in_);
    // Keeps the destructor from closing the number again, which may by then belong to another
    // file.
    in_ = -1;
}

const std::string& Child::err_text() {
    while (pump(0ms)) {
    }
    return err_text_;
}

const std::string& Child::out_text() {
    while (pump(0ms)) {
    }
    return out_text_;
}

bool Child::pump(std::chrono::milliseconds limit) {
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(p, 2, static_cast<int>(limit.count())) <= 0) return false;
    bool got = false;
    for (int i = 0; i < 2; ++i) {
        // A hang-up counts as readable, since bytes may remain after the writer closed. At the
        // real end read() gives 0, got stays false and the draining loops stop.
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (n > 0) {
            (i == 0 ? out_text_ : err_text_).append(buf, static_cast<size_t>(n));
            got = true;
        }
    }
    return got;
}

}  // namespace vorn_test_support
