/*
 * Starts a helper program for a test and collects its standard output and error in memory. Reading
 * happens inside the calls that wait or ask for text, all through one polling step, so there is no
 * reader thread. Output stays buffered after the child has ended, and destroying the object kills
 * a child that has not been reaped yet.
 */
#pragma once
// Tests' child processes: a helper program with pipes on its three standard streams, read with deadlines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace vorn_platform::test_support {

using namespace std::chrono_literals;

// A helper process with pipes on its three standard streams.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
        int in[2], out[2], err[2];
        // Close-on-exec keeps the original pipe ends out of the child; the copies dup2 makes on 0,
        // 1 and 2 stay open. Without it the child would hold the write end of its own input and
        // never see it close.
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
        // These arrays only point into args and env, so env is filled completely first and both
        // must last until the spawn returns.
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // posix_spawn does not search PATH, so the first argument must be a path to the program.
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        // The parent then gives up the child's ends; a write end kept open here would stop out_
        // and err_ from ever reaching their end.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]), ::close(out[1]), ::close(err[1]);
        in_ = in[1], out_ = out[0], err_ = err[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait(5s);
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) ::close(fd);
    }
    pid_t pid() const { return pid_; }

    // The next line of standard output, none when the deadline passes or the stream ends first.
    std::optional<std::string> line(std::chrono::milliseconds limit = 15s) {
        auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // With "ready\nx" buffered, this returns "ready" and moves out_pos_ to 6; the "x"
            // waits for its newline.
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
    // Waits until the child ends; its exit status, or -1 when it is still running at the deadline.
    int wait(std::chrono::milliseconds limit = 15s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                // The process is reaped, so its number may be reused; -1 keeps the destructor from
                // signalling it. The loop below then collects output still in the pipes.
                pid_ = -1;
                while (pump(50ms)) {
                }
                // An exit gives its own code, a signal 128 plus its number: SIGKILL, 9, gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // Reading while waiting keeps a talkative child from blocking on a full pipe and never
            // ending.
            pump(20ms);
        }
        return -1;
    }
    void kill_hard() {
        ::kill(pid_, SIGKILL);
        EXPECT_EQ(wait(), 128 + SIGKILL);
    }
    void close_input() {
        ::close(in_);
        // Marks the descriptor as closed, so the destructor does not close it a second time.
        in_ = -1;
    }
    const std::string& err_text() {
        while (pump(0ms)) {
        }
        return err_text_;
    }
    const std::string& out_text() {
        while (pump(0ms)) {
        }
        return out_text_;
    }

  private:
    // Reads what is there within the time; false when nothing came.
    bool pump(std::chrono::milliseconds limit) {
        pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(limit.count())) <= 0) return false;
        bool got = false;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read too, since the pipe may still hold data after the child has closed
            // its end.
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

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string out_text_, err_text_;
    // Start of the text line() has not returned yet; out_text_ itself is never trimmed, so
    // out_text() still gives everything.
    size_t out_pos_ = 0;
};

}  // namespace vorn_platform::test_support
