#pragma once
// Tests' child processes: forked bodies, and helper programs with pipes on their three standard streams,
// read with deadlines.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vorn_test_support {

// A wait status as one number: the exit status, or 128 + the signal that ended the process.
int exit_code(int wait_status);

// Runs body in a forked child, which exits with what body returns; the child's wait status.
template <class F>
int run_in_child(F body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// What a child wrote to its standard output and error, and its wait status.
struct Captured {
    int status = 0;
    std::string out;
    std::string err;
};

namespace detail {
// A fresh folder for one child's two streams.
std::string capture_folder();
// In the child: its standard output and error into the folder's "out" and "err".
void capture_streams(const std::string& folder);
// The two files' texts with the status; the folder is removed.
Captured collect(const std::string& folder, int status);
}  // namespace detail

// Forks a child whose standard output and error go to files of a private folder, runs body in it (body
// execs a program, or returns the exit status) and waits for it.
template <class F>
Captured run_captured(F body) {
    const std::string folder = detail::capture_folder();
    int status = run_in_child([&] {
        detail::capture_streams(folder);
        return body();
    });
    return detail::collect(folder, status);
}

// A helper program with pipes on its three standard streams, started with this process's environment
// and extra_env ("NAME=value") after it; killed when it goes.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extra_env);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }

    // The next line of standard output, none when the deadline passes or the stream ends first.
    std::optional<std::string> line(std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Waits until the child ends; its exit_code, or -1 when it is still running at the deadline.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(15));
    void kill_hard();
    void close_input();
    const std::string& err_text();
    const std::string& out_text();

  private:
    // Reads what is there within the time; false when nothing came.
    bool pump(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string out_text_, err_text_;
    size_t out_pos_ = 0;
};

}  // namespace vorn_test_support
