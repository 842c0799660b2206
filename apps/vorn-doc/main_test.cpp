// The program entry as a user starts it: launch files opened through the real engine, and the start-up
// failures that end in the fatal report with status 1.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;

namespace {

using vorn_test_support::read_file;
using vorn_test_support::TempDir;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

using Vars = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs vorn-doc in `cwd` with its data under `data` and the extra variables (none unsets one);
// `remove_cwd` removes the working folder after entering it.
Outcome run_doc(const fs::path& data, const fs::path& cwd, const std::vector<std::string>& args,
                const Vars& vars = {}, bool remove_cwd = false) {
    auto c = vorn_test_support::run_captured([&] {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("VORN_NO_DIALOG", "1", 1);
        ::unsetenv("VORN_LOK_WORKER");
        ::unsetenv("VORN_LOK_DIR");
        for (const auto& [name, value] : vars)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        if (::chdir(cwd.c_str()) != 0 || (remove_cwd && ::rmdir(cwd.c_str()) != 0)) return 120;
        std::vector<std::string> full{VORN_DOC_PROGRAM};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 121;
    });
    return Outcome{c.status, std::move(c.out), std::move(c.err)};
}

constexpr std::string_view kDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
    R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
    R"(<office:body><office:text><text:p>Hello from the entry.</text:p></office:text></office:body>)"
    R"(</office:document>)";

TEST(VornDocEntry, OpensEachLaunchFileAndFailsForOneThatDoesNotOpen) {
    TempDir dir;
    vorn_test_support::write_file(dir.path() / "a.fodt", kDocument);
    // A relative argument is taken against the working folder.
    auto o = run_doc(dir.path(), dir.path(), {"a.fodt", (dir.path() / "missing.fodt").string()});
    EXPECT_TRUE(o.exited(1)) << o.status << "\n" << o.err;
    EXPECT_TRUE(o.out.starts_with((dir.path() / "a.fodt").string() + ": ")) << o.out;
    EXPECT_NE(o.out.find(" twips\n"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find((dir.path() / "missing.fodt").string() + " did not open: "), std::string::npos)
        << o.err;
    auto log = read_file(dir.path() / "VornOffice" / "vorn-doc" / "vorn.log");
    EXPECT_NE(log.find("VornDoc 0.1.8 started\n"), std::string::npos) << log;
    EXPECT_NE(log.find("lok: worker down (exit status: 0)"), std::string::npos) << log;
}

TEST(VornDocEntry, AFailedStartIsReportedWithStatusOne) {
    TempDir dir;
    fs::path missing_worker = dir.path() / "no-worker";
    struct Case {
        std::string name;
        std::vector<std::string> args;
        Vars vars;
        bool remove_cwd;  // a working folder that is gone gives a relative argument no place
        std::string message;
        bool logging;  // whether logging had started before the failure
    };
    const Case cases[] = {
        {"early",
         {"rel.fodt"},
         {},
         true,
         "a launch argument has no place: No such file or directory (os error 2)",
         false},
        {"engine",
         {},
         {{"VORN_LOK_WORKER", missing_worker.string()}},
         false,
         "the document engine did not start: VORN_LOK_WORKER " + missing_worker.string() + " does not exist",
         true},
    };
    for (const auto& c : cases) {
        fs::path data = dir.path() / c.name;
        fs::path cwd = dir.path() / (c.name + "-cwd");
        fs::create_directories(data);
        fs::create_directories(cwd);
        auto o = run_doc(data, cwd, c.args, c.vars, c.remove_cwd);
        EXPECT_TRUE(o.exited(1)) << c.name << " " << o.status << "\n" << o.err;
        EXPECT_NE(o.err.find("VornDoc could not start.\n\n" + c.message + "\n"), std::string::npos)
            << c.name << "\n"
            << o.err;
        fs::path log = data / "VornOffice" / "vorn-doc" / "vorn.log";
        if (c.logging) {
            EXPECT_NE(o.err.find("日志 / Log: " + log.string()), std::string::npos) << o.err;
            EXPECT_NE(read_file(log).find("VornDoc cannot start: " + c.message + "\n"), std::string::npos)
                << read_file(log);
        } else {
            EXPECT_NE(o.err.find("日志 / Log: none, logging did not start"), std::string::npos) << o.err;
            EXPECT_FALSE(fs::exists(log));
        }
    }
}

}  // namespace
