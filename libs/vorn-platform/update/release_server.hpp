#pragma once
// For tests: the loopback release server of http_server.py, serving routes that the test writes (rewritten
// between requests as the test likes).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace vorn_platform::update::testing {

class ReleaseServer {
  public:
    // Starts the server with its route table in `folder`; `script` is http_server.py.
    void start(const std::filesystem::path& folder, const std::string& script) {
        routes_file_ = folder / "routes.json";
        write_routes();
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string script_arg = script, routes_arg = routes_file_.string();
        char* argv[] = {const_cast<char*>("/usr/bin/python3"), script_arg.data(), routes_arg.data(), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, "/usr/bin/python3", &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        ASSERT_TRUE(line.starts_with("port ")) << line;
        port_ = std::stoi(line.substr(5));
    }
    ~ReleaseServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string url(const std::string& path) const {
        return fmt::format("http://127.0.0.1:{}{}", port_, path);
    }
    void route(const std::string& path, nlohmann::json r) {
        routes_[path] = std::move(r);
        write_routes();
    }

  private:
    void write_routes() { std::ofstream(routes_file_) << routes_.dump(); }

    std::filesystem::path routes_file_;
    pid_t pid_ = -1;
    int port_ = 0;
    nlohmann::json routes_ = nlohmann::json::object();
};

}  // namespace vorn_platform::update::testing
