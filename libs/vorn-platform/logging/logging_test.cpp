/*
 * Checks the filter rules, the captured records, the log file's layout, its trimming and the
 * failure messages. Filter and capture tests run in the test process itself; tests that call
 * init_logger go through in_child, since that logger can be set only once per process. A child
 * reports back by its exit status and the files it leaves: its body returns 0 for success and
 * another number for a failed step, and the parent then reads the log.
 */
#include "vorn-platform/logging/logging.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/child.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform::logging;
using vorn_test_support::make_temp_dir;
using vorn_test_support::read_file;

namespace {

// Runs body in a child process (the logger is process-wide and set once) and returns its exit status. The
// child's stderr goes to `err` (discarded when empty).
template <class F>
int in_child(F body, const fs::path& err = {}) {
    return vorn_test_support::exit_code(vorn_test_support::run_in_child([&] {
        int fd = err.empty() ? ::open("/dev/null", O_WRONLY)
                             : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // Done before body runs, because LineSink writes to STDERR_FILENO; its output then lands
        // in err.
        dup2(fd, STDERR_FILENO);
        return body();
    }));
}

}  // namespace

// "vorn_lok=debug" leaves vorn_ui::run at the built-in default, Error, so Warn is off there. The
// bare "vorn_files" is no level name and so opens that target up to Trace.
TEST(LogFilter, PrefixAndDefaults) {
    struct Case {
        const char* spec;
        const char* target;
        Level level;
        bool on;
    } cases[] = {
        {"info", "vorn_lok::client", Level::Info, true},
        {"info", "vorn_lok::client", Level::Debug, false},
        {"vorn_lok=debug", "vorn_lok::view::lane", Level::Debug, true},
        {"vorn_lok=debug", "vorn_ui::run", Level::Warn, false},
        {"warn,vorn_lok=debug", "vorn_ui::run", Level::Warn, true},
        {"debug,vorn_lok::view=off", "vorn_lok::view::lane", Level::Error, false},
        {"vorn_lok=trace,vorn_lok::view=warn", "vorn_lok::view", Level::Info, false},
        {"DEBUG", "x", Level::Debug, true},
        {"", "x", Level::Error, true},
        {"vorn_files", "vorn_files::save", Level::Trace, true},
    };
    for (auto& c : cases)
        EXPECT_EQ(Filter::parse(c.spec).enabled(c.level, c.target), c.on) << c.spec << " " << c.target;
}

// The nullopt for an unknown word is what lets Filter::parse take a bare word as a target.
TEST(LogFilter, LevelNamesInAnyCase) {
    EXPECT_EQ(parse_level("Warn"), Level::Warn);
    EXPECT_EQ(parse_level("TRACE"), Level::Trace);
    EXPECT_EQ(parse_level("notice"), std::nullopt);
}

TEST(LogCapture, HonoursFilterAndKeepsTarget) {
    // A capture may be installed repeatedly, so no child is needed.
    capture_log::capture("info");
    debug("vorn_x", "dropped {}", 1);
    info("vorn_x::y", "kept {}", 2);
    auto r = capture_log::records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].target, "vorn_x::y");
    EXPECT_EQ(r[0].message, "kept 2");
    EXPECT_EQ(r[0].level, Level::Info);
}

TEST(LogFile, NewFileStartsWithStartedLineAndRecordLayout) {
    // Neither missing nor vorn-doc exists yet, so init_logger has to create both levels.
    auto dir = make_temp_dir("vorn-log") / "missing" / "vorn-doc";
    int rc = in_child([&] {
        unsetenv("VORN_LOG");
        if (!init_logger(vorn::AppKind::Doc, dir)) return 3;
        debug("vorn_x", "hidden");
        if (log_file_path() != dir / "vorn.log") return 4;
        // A second start in the same process must be refused, even with the same folder.
        return init_logger(vorn::AppKind::Doc, dir).error().message == "a logger is already set" ? 0 : 5;
    });
    ASSERT_EQ(rc, 0);
    auto text = read_file(dir / "vorn.log");
    EXPECT_TRUE(text.starts_with("[")) << text;
    // The started line is the new file's first line.
    EXPECT_TRUE(text.substr(0, text.find('\n') + 1)
                    .ends_with(" INFO vorn_platform::logging] VornDoc 0.1.8 started\n"))
        << text;
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST(LogFile, EveryRecordGoesToTheFileAndToStderr) {
    struct Case {
        const char* filter;  // VORN_LOG, unset when null
        bool debug_shown;
    } cases[] = {{"debug", true}, {nullptr, false}};
    for (const auto& c : cases) {
        auto dir = make_temp_dir("vorn-log");
        int rc = in_child(
            [&] {
                // Has to precede init_logger, which reads the variable once and keeps the parsed
                // filter.
                c.filter ? setenv("VORN_LOG", c.filter, 1) : unsetenv("VORN_LOG");
                if (!init_logger(vorn::AppKind::Doc, dir)) return 3;
                debug("vorn_x", "a debug record");
                warn("vorn_x::y", "a warn record");
                return 0;
            },
            dir / "stderr.txt");
        ASSERT_EQ(rc, 0);
        auto file = read_file(dir / "vorn.log");
        EXPECT_EQ(read_file(dir / "stderr.txt"), file) << "the same lines in both places";
        EXPECT_EQ(file.find("DEBUG vorn_x] a debug record\n") != std::string::npos, c.debug_shown) << file;
        EXPECT_NE(file.find("WARN vorn_x::y] a warn record\n"), std::string::npos) << file;
    }
}

TEST(LogFile, TrimKeepsWholeLinesOfTheLastFourMiB) {
    constexpr size_t kMiB = 1 << 20;
    struct Case {
        std::string content;
        std::string expect_prefix;  // what the trimmed file begins with
        size_t expect_size;         // size before the started line is appended
    };
    // Each line carries its own offset, so no two are alike and a wrong cut shows in the first 40
    // kept bytes.
    std::string lines;
    while (lines.size() < 9 * kMiB) lines += "line " + std::to_string(lines.size()) + " of the old log\n";
    // Repeats trim's cut: the last 4 MiB, then on past the first newline.
    std::string tail = lines.substr(lines.size() - 4 * kMiB);
    std::string kept = tail.substr(tail.find('\n') + 1);
    // Exactly at the limit, 8,388,608 bytes, so nothing is cut; with no newline at its end, the
    // started line follows the last x directly.
    std::string exact(8 * kMiB, 'x');
    // Above the limit without a newline: trim keeps nothing, so the started line opens the file.
    std::string no_break(9 * kMiB, 'y');
    Case cases[] = {
        {lines, kept.substr(0, 40), kept.size()},
        {exact, "xxxx", exact.size()},
        {no_break, "[", 0},
    };
    for (auto& c : cases) {
        auto dir = make_temp_dir("vorn-log");
        std::ofstream(dir / "vorn.log", std::ios::binary) << c.content;
        ASSERT_EQ(in_child([&] { return init_logger(vorn::AppKind::Doc, dir) ? 0 : 3; }), 0);
        auto text = read_file(dir / "vorn.log");
        EXPECT_TRUE(text.starts_with(c.expect_prefix));
        auto appended = text.substr(c.expect_size);
        EXPECT_TRUE(appended.starts_with("[")) << "the started line follows the kept bytes";
        EXPECT_NE(appended.find("VornDoc 0.1.8 started\n"), std::string::npos);
        // The 200 bytes are room for the started line; much more old content than expected would
        // break the bound.
        EXPECT_LE(text.size(), c.expect_size + 200);
    }
}

TEST(LogFile, UnwritableFolderFailsWithItsContext) {
    auto dir = make_temp_dir("vorn-log");
    std::ofstream(dir / "file") << "x";
    // A path below a regular file cannot be created, whatever the user's permissions.
    auto child = dir / "file" / "vorn-doc";
    int rc = in_child([&] {
        auto r = init_logger(vorn::AppKind::Doc, child);
        return !r && r.error().message.starts_with("cannot create " + child.string() + ": ") ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
    // create_directories and trim both pass here, so the failure comes from opening the log for
    // writing.
    fs::create_directories(dir / "app" / "vorn.log");  // a folder where the log file belongs
    rc = in_child([&] {
        auto r = init_logger(vorn::AppKind::Doc, dir / "app");
        return !r && r.error().message.starts_with("cannot open " + (dir / "app" / "vorn.log").string()) ? 0
                                                                                                         : 3;
    });
    EXPECT_EQ(rc, 0);
}
