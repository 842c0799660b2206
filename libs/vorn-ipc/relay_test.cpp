/*
 * Feeds text to the relay through real pipes and checks the records its sink gets and the message
 * it keeps. relay_text runs one relay from start to join, and relayed wraps it with a Recorder and
 * returns the records. Since the relay thread has been joined by then, the tests read the records
 * without a lock. Two tests leave this path: one hands the relay a descriptor that cannot be read,
 * the other calls the parsers directly.
 */
#include "vorn-ipc/relay.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "vorn-platform/logging/logging.hpp"

using namespace vorn_ipc::relay;
namespace logging = vorn_platform::logging;
using Level = vorn::LogLevel;

namespace {

// Owns its strings, because the views given to a sink point into a line buffer that does not
// outlast the call.
struct Record {
    Level level;
    std::string target;
    std::string message;
};

// A sink that keeps what the relay thread gives it.
struct Recorder {
    std::mutex mutex;
    std::vector<Record> records;
    // The sink holds a pointer to this Recorder, which must therefore stay in place until the
    // relay thread has been joined.
    LineSink sink() {
        return [this](Level level, std::string_view target, std::string_view message) {
            std::lock_guard lock(mutex);
            records.push_back({level, std::string(target), std::string(message)});
        };
    }
};

// Runs the relay over a real pipe fed with `text`, waits for it to end and returns the kept text.
std::optional<std::string> relay_text(const std::string& text, LineSink sink) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // Started before the write, so a text larger than the pipe's capacity is drained while it is
    // being written.
    auto relay = StderrRelay::start(fds[0], "lok-worker", std::move(sink));
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    // Joins a thread that waits for the end of the stream, so it would hang if the write end were
    // still open.
    return relay.kept_text();
}

std::optional<std::string> relay_text(const std::string& text) {
    Recorder ignored;
    return relay_text(text, ignored.sink());
}

std::vector<Record> relayed(const std::string& text) {
    Recorder recorder;
    relay_text(text, recorder.sink());
    return recorder.records;
}

}  // namespace

// Rows for lines that are passed on. They show that a level may be in either case, that repeated
// blanks and extra words in the prefix are skipped, that a message may be empty, and that
// 4294967295 is still a frame number. The last row's stray byte 0xff becomes U+FFFD.
TEST(Relay, LinesByTheirShape) {
    struct Case {
        const char* line;
        Level level;
        const char* target;
        const char* message;
    } cases[] = {
        {"[2026-12-15T10:00:00.000000Z INFO vorn_lok::worker] lok-worker: ready", Level::Info,
         "vorn_lok::worker", "lok-worker: ready"},
        {"[t Warn vorn_lok::worker::input] w", Level::Warn, "vorn_lok::worker::input", "w"},
        {"[t  WARN  vorn_lok::worker extra words] two blanks", Level::Warn, "vorn_lok::worker", "two blanks"},
        {"[t trace a::b] ] keeps the rest", Level::Trace, "a::b", "] keeps the rest"},
        {"[t debug a::b] ", Level::Debug, "a::b", ""},
        {"[fatal ERROR vorn_lok::worker::fatal] native stack follows", Level::Error,
         "vorn_lok::worker::fatal", "native stack follows"},
        {"12 libmergedlo.so 0x7f3a2b1c", Level::Error, "lok-worker", "12 libmergedlo.so 0x7f3a2b1c"},
        {"+4294967295 name 0x", Level::Error, "lok-worker", "+4294967295 name 0x"},
        {"/usr/lib/libreoffice/program/libmergedlo.so(+0x2f1c)[0x7f3a2b1c]", Level::Error, "lok-worker",
         "/usr/lib/libreoffice/program/libmergedlo.so(+0x2f1c)[0x7f3a2b1c]"},
        {"[t INFO x] caf\xc3\xa9 \xff!", Level::Info, "x", "café \uFFFD!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A relay for each row, so a surplus record shows up in the size check of the row that
        // caused it.
        auto records = relayed(std::string(c.line) + "\n");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, c.level);
        EXPECT_EQ(records[0].target, c.target);
        EXPECT_EQ(records[0].message, c.message);
    }
}

// Near misses of the accepted shapes: a missing word, an unknown level, an unclosed prefix, an
// upper-case 0X, a frame number one above the 32-bit limit, or text after the closing bracket.
TEST(Relay, WithheldLines) {
    const char* withheld[] = {
        "[one] x",
        "[t INFO] two words",
        "[t NOTICE x] no",
        "[t OFF x] off",
        "[t INFO x no close",
        "12 name 0X7f",
        "4294967296 name 0x1",
        "12 name",
        "x name 0x1",
        "",
        "plain native output",
        "12 name 0",
        "lib.so(+0x1)[0X1]",
        "lib.so[0x1]",
        "lib.so(+0x1)[0x]",
        "lib.so(+0x1)[0x1] more",
    };
    // Sent as one stream, because the withheld count runs on from line to line: the third line
    // must report 3.
    std::string text;
    for (const char* l : withheld) text += std::string(l) + "\n";
    auto records = relayed(text);
    ASSERT_EQ(records.size(), std::size(withheld));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].level, Level::Debug) << withheld[i];
        EXPECT_EQ(records[i].target, "lok-worker");
        EXPECT_EQ(records[i].message, "native output withheld (" + std::to_string(i + 1) + " lines)");
    }
}

TEST(Relay, LineEndsAndTheLastLine) {
    // The first line ends in three characters that are stripped as one run. The line feed after
    // "two\r\n" makes an empty line, hence four records for three messages.
    auto records = relayed("[t INFO a] one\r\r\n[t INFO a] two\r\n\n[t INFO a] three");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].message, "one");
    EXPECT_EQ(records[1].message, "two");
    EXPECT_EQ(records[2].message, "native output withheld (1 lines)");  // the empty line
    EXPECT_EQ(records[3].message, "three");                             // no line feed at the end
}

TEST(Relay, LongLinesCrossTheBuffer) {
    // With its prefix and line feed the line takes 24593 bytes, 17 more than three times 8192. The
    // short line after it checks that reading resumes at the right byte.
    std::string message(3 * 8192 + 5, 'm');
    auto records = relayed("[t INFO a] " + message + "\n[t INFO a] next\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, message);
    EXPECT_EQ(records[1].message, "next");
}

TEST(Relay, KeepsTheLastErrorMessage) {
    // The address line is relayed as an error, yet nothing is kept, since it is not a record.
    EXPECT_EQ(relay_text("[t INFO a] fine\nnative\n12 x 0x1\n"), std::nullopt);
    EXPECT_EQ(relay_text(""), std::nullopt);
    // The later error replaces the first, in lower case too, and the records of other levels leave
    // the slot alone.
    EXPECT_EQ(relay_text("[t ERROR a] first\n[t INFO a] later\n[t error b] second\n[t WARN a] after\n"),
              "second");
    EXPECT_EQ(relay_text("[fatal ERROR vorn_lok::worker::fatal] native stack follows\n"),
              "native stack follows");
}

// The window process's sink: relayed records pass the log's filter like its own.
TEST(Relay, FilterAppliesToRelayedRecords) {
    // The info record and the debug line for the withheld output both lie below warn, so one of
    // the three lines gets through.
    logging::capture_log::capture("warn");
    logging::capture_log::clear();
    relay_text("[t INFO a] hidden\nnative\n[t ERROR a] shown\n", logging::log_line);
    auto records = logging::capture_log::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "shown");
}

TEST(Relay, ReadErrorEndsTheRelay) {
    Recorder recorder;
    // Reading a descriptor opened for writing fails with EBADF, which gives a read error on a
    // descriptor that is still open. The relay closes it.
    int write_only = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(write_only, 0);
    auto relay = StderrRelay::start(write_only, "lok-worker", recorder.sink());
    EXPECT_EQ(relay.kept_text(), std::nullopt);
    const auto& records = recorder.records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Level::Warn);
    EXPECT_EQ(records[0].target, "lok-worker");
    EXPECT_EQ(records[0].message, "stderr unreadable: Bad file descriptor (os error 9)");
}

TEST(Relay, PrefixParts) {
    auto p = parse_level_prefix("[a b c d] m");
    EXPECT_FALSE(p);  // "b" is no level
    p = parse_level_prefix("[ts error vorn_lok::worker] x] y");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->target, "vorn_lok::worker");
    EXPECT_EQ(p->message, "x] y");
    EXPECT_FALSE(parse_level_prefix(" [ts error t] leading blank"));
    EXPECT_TRUE(is_address_line("0 a 0x0"));
    // A sign needs digits after it, and a minus is not accepted at all.
    EXPECT_FALSE(is_address_line("+ a 0x0"));
    EXPECT_FALSE(is_address_line("-1 a 0x0"));
}
