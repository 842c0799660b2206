// Printing against a private dbus-daemon with the fake portal of fake_portal.py.
#include "vorn-platform/logging/logging.hpp"

#include "vorn-platform/print/linux/portal.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "support/bus.hpp"
#include "vorn-platform/print/linux/test_pdf.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform::print::linux;
using namespace vorn_test_pdf;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

// Memory files named "vorn-print" this process still has open.
int open_job_files() {
    // The link of a memory file's descriptor reads "/memfd:" and then its name, so a prefix test
    // is enough. A descriptor that has gone by the time its link is read gives an empty path and
    // is not counted.
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(e.path(), ec).string().starts_with("/memfd:vorn-print")) ++n;
    }
    return n;
}

// The job advances through queued calls and bus messages, so waiting has to run the event loop.
// The condition is evaluated once more at the end, so one met in the last round still counts.
bool wait_until(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Millimetres: 215.9 / 25.4 * 72 is 612 and 279.4 / 25.4 * 72 is 792, the letter size in points.
QJsonObject letter_setup() { return {{"Width", 215.9}, {"Height", 279.4}, {"Orientation", "portrait"}}; }

// Each test gets a new fixture and so its own directory. The fake portal reads its orders from
// config.json there and leaves its traces in record.jsonl and received.pdf, which the tests
// inspect afterwards.
struct Portal : ::testing::Test {
    fs::path dir = make_temp_dir("vorn-portal");
    QProcess fake;
    fs::path print_file;

    void SetUp() override {
        vorn_test_support::core_app("vorn-print-portal-test");
        vorn_test_support::private_bus();
        // The job's messages are logged at info level. Clearing the records keeps logged() from
        // finding a line that an earlier test produced.
        capture_log::capture("info");
        capture_log::clear();
        print_file = dir / "print.pdf";
        write_pdf(print_file, {{.label = "One"}, {.label = "Two"}});
    }
    void TearDown() override {
        // The fake is stopped before the directory that holds its files is removed.
        vorn_test_support::stop_peer(fake);
        fs::remove_all(dir);
    }

    // By default Print is answered with 0, so a test that cares just about the dialog passes only
    // the first argument.
    void start_fake(QJsonObject prepare, QJsonObject print = {{"response", 0}}, QJsonObject more = {}) {
        QJsonObject config{{"record", QString::fromStdString((dir / "record.jsonl").string())},
                           {"pdf", QString::fromStdString((dir / "received.pdf").string())},
                           {"prepare", prepare},
                           {"print", print}};
        // insert() replaces an existing key, so an entry in `more` wins over the ones set above.
        for (auto it = more.begin(); it != more.end(); ++it) config.insert(it.key(), it.value());
        QFile file(QString::fromStdString((dir / "config.json").string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(config).toJson());
        // Closing flushes the file, which has to be complete before the fake starts and reads it.
        file.close();
        vorn_test_support::start_peer(fake, "/usr/bin/python3", {FAKE_PORTAL, file.fileName()});
    }

    // A dialog answer that succeeds. The token is a pair of D-Bus type and value, such as {"u",
    // 7}, so a test can send the same number under different types.
    static QJsonObject ok(QJsonArray token, QJsonObject settings = {}) {
        return {{"response", 0}, {"token", token}, {"settings", settings}, {"page_setup", letter_setup()}};
    }

    vorn::Result<bool> print() { return print(print_file.string()); }
    // Runs one job to its end and returns a copy of the outcome, since the job itself is destroyed
    // on return. The counter also catches a job that emits `finished` twice before the wait is
    // over.
    vorn::Result<bool> print(const std::string& path) {
        PortalPrint job(path);
        int finished = 0;
        QObject::connect(&job, &PortalPrint::finished, [&] { ++finished; });
        EXPECT_TRUE(wait_until([&] { return finished > 0; }));
        EXPECT_EQ(finished, 1);
        if (!job.result()) return vorn::fail(vorn::Error::other("no outcome"));
        return *job.result();
    }

    // The record holds one JSON object per line. A missing file means that no call arrived, and
    // the empty piece after the last newline is skipped.
    std::vector<QJsonObject> calls() {
        std::vector<QJsonObject> out;
        QFile file(QString::fromStdString((dir / "record.jsonl").string()));
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }

    bool logged(const std::string& message) {
        for (const auto& r : capture_log::records())
            if (r.message == message && r.target == "vorn_platform::print::linux") return true;
        return false;
    }
};

// The numbers are compared with each other and not with fixed values, because other tests in the
// same process draw from the same counter.
TEST(PortalNames, RequestPathsAndTokens) {
    EXPECT_EQ(request_path(":1.42", "vorn812_0").toStdString(),
              "/org/freedesktop/portal/desktop/request/1_42/vorn812_0");
    std::string first = next_handle_token(), second = next_handle_token();
    std::string prefix = "vorn" + std::to_string(getpid()) + "_";
    ASSERT_TRUE(first.starts_with(prefix));
    EXPECT_EQ(std::stoul(second.substr(prefix.size())), std::stoul(first.substr(prefix.size())) + 1);
}

TEST_F(Portal, PrintsTheImposedPdf) {
    // Print settings travel as strings, even where they hold numbers.
    start_fake(ok({"u", 7}, {{"n-copies", "2"}, {"number-up", "2"}, {"scale", "100"}}));
    auto printed = print();
    ASSERT_TRUE(printed) << printed.error().message;
    EXPECT_TRUE(*printed);

    auto c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]["call"].toString(), "PreparePrint");
    EXPECT_EQ(c[0]["parent"].toString(), "");
    EXPECT_EQ(c[0]["title"].toString(), "Vorn Office");
    EXPECT_TRUE(c[0]["settings"].toObject().isEmpty());
    // A QJsonObject sorts its keys, so the order on the wire is checked through a separate array.
    // Sorted keys would put Height first and Width last, not Name and Orientation.
    QJsonArray keys = c[0]["page_setup_keys"].toArray();
    EXPECT_EQ(keys.first().toString(), "Name");
    EXPECT_EQ(keys.last().toString(), "Orientation");
    EXPECT_EQ(c[0]["page_setup"].toObject()["Name"].toString(), "na_letter");
    QJsonObject options = c[0]["options"].toObject();
    EXPECT_EQ(options.keys(), QStringList({"handle_token", "supported_output_file_formats"}));
    EXPECT_EQ(options["supported_output_file_formats"].toArray(), QJsonArray({"pdf"}));
    std::string token0 = options["handle_token"].toString().toStdString();

    EXPECT_EQ(c[1]["call"].toString(), "Print");
    EXPECT_EQ(c[1]["title"].toString(), "Vorn Office");
    QJsonObject print_options = c[1]["options"].toObject();
    EXPECT_EQ(print_options.keys(), QStringList({"handle_token", "token"}));
    // The dialog's token must come back with both its type and its value unchanged.
    EXPECT_EQ(print_options["token"].toObject()["type"].toString(), "UInt32");
    EXPECT_EQ(print_options["token"].toObject()["value"].toInt(), 7);
    std::string token1 = print_options["handle_token"].toString().toStdString();
    // Takes the number after the underscore, so "vorn812_4" gives 4. One job draws one token per
    // request, which is why the second is exactly one higher.
    auto number = [](const std::string& t) { return std::stoul(t.substr(t.find('_') + 1)); };
    EXPECT_EQ(number(token1), number(token0) + 1);

    // Two pages, two up, two copies: two sheets, a sound PDF.
    fs::path received = dir / "received.pdf";
    ShellRun check = shell("qpdf --check " + received.string());
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(shell("qpdf --show-npages " + received.string()).out, "2\n");

    // This size comes from the pages of the print file and is logged before the dialog is asked.
    EXPECT_TRUE(logged("print: paper 612x792 points"));
    EXPECT_TRUE(logged("print: 2 copies, 100%, 2 up"));
    EXPECT_TRUE(logged("print: the portal took the job, printed true"));
    // Neither the job's own descriptor nor the duplicate held by the message is left open once the
    // outcome is known.
    EXPECT_EQ(open_job_files(), 0);
}

// A token inside one more variant is unwrapped and accepted. The types i and t are refused
// although the value 7 would fit into a u.
TEST_F(Portal, TokenTypes) {
    struct Case {
        const char* kind;
        const char* error;  // none: printed
    } cases[] = {
        {"v", nullptr},
        {"i", "the print token is a value of type i, not u"},
        {"t", "the print token is a value of type t, not u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Without this, the calls of the round before could add to the counts below.
        fs::remove(dir / "record.jsonl");
        start_fake(ok({c.kind, 7}));
        auto printed = print();
        if (!c.error) {
            ASSERT_TRUE(printed) << printed.error().message;
            auto got = calls();
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[1]["options"].toObject()["token"].toObject()["type"].toString(), "UInt32");
            EXPECT_EQ(got[1]["options"].toObject()["token"].toObject()["value"].toInt(), 7);
        } else {
            ASSERT_FALSE(printed);
            EXPECT_EQ(printed.error().message, c.error);
            // The token is checked before imposing starts, so Print is never called.
            EXPECT_EQ(calls().size(), 1u);
        }
        // The next round starts its fake with the same QProcess, which must not be running then.
        vorn_test_support::stop_peer(fake);
    }
}

TEST_F(Portal, CancelledDialogPrintsNothing) {
    start_fake({{"response", 1}});
    auto printed = print();
    ASSERT_TRUE(printed) << printed.error().message;
    // A cancel is a successful result that holds false, so the outer check passes and the inner
    // value is false.
    EXPECT_FALSE(*printed);
    EXPECT_TRUE(logged("print: the dialog was cancelled"));
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "received.pdf"));
}

// The PDF was handed over here, unlike with a cancelled dialog, yet the outcome is the same false.
TEST_F(Portal, PrintAnsweredOneIsNotPrinted) {
    start_fake(ok({"u", 3}), {{"response", 1}});
    auto printed = print();
    ASSERT_TRUE(printed) << printed.error().message;
    EXPECT_FALSE(*printed);
    EXPECT_TRUE(logged("print: the portal took the job, printed false"));
}

// Each row breaks the conversation at one point and names the exact error. An empty `print` stands
// for the usual answer 0.
TEST_F(Portal, FailuresOfTheConversation) {
    struct Case {
        const char* name;
        QJsonObject prepare;
        QJsonObject print;
        std::string error;
    } cases[] = {
        {"prepare failed", {{"response", 2}}, {}, "the portal ended PreparePrint (2)"},
        {"print failed", ok({"u", 1}), {{"response", 2}}, "the portal ended Print (2)"},
        {"no token",
         {{"response", 0}, {"settings", QJsonObject()}, {"page_setup", letter_setup()}},
         {},
         "the portal gave no print token"},
        {"no page setup",
         {{"response", 0}, {"token", QJsonArray{"u", 1}}, {"settings", QJsonObject()}},
         {},
         "the portal gave no page-setup"},
        {"dialog settings", ok({"u", 1}, {{"n-copies", "0"}}), {}, "the print setting n-copies is zero"},
        {"portal leaves", {{"vanish", true}}, {}, "the portal closed the request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_fake(c.prepare, c.print.isEmpty() ? QJsonObject{{"response", 0}} : c.print);
        auto printed = print();
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error().message, c.error);
        // This matters most for the row where Print fails, since by then the job file exists and
        // finish() has to close it.
        EXPECT_EQ(open_job_files(), 0);
        vorn_test_support::stop_peer(fake);
    }
}

// The fake returns a handle with an "x" added to the requested path. The expected path is rebuilt
// from the sender and the token it recorded, as both differ from run to run.
TEST_F(Portal, ResponseOnAnotherHandle) {
    start_fake({{"wrong_handle", true}});
    auto printed = print();
    ASSERT_FALSE(printed);
    auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    std::string sender = c[0]["sender"].toString().toStdString();
    std::string expected = request_path(QString::fromStdString(sender),
                                        c[0]["options"].toObject()["handle_token"].toString().toStdString())
                               .toStdString();
    EXPECT_EQ(printed.error().message, "the portal answers at " + expected + "x, not " + expected);
}

TEST_F(Portal, AResponseFromAnotherConnectionIsNotThePortals) {
    // Another peer answers "failed" on the request path first; the portal itself then reports a cancel.
    start_fake({{"response", 1}, {"spoof", 2}});
    auto printed = print();
    // Had the other peer's answer counted, the job would have failed with "the portal ended
    // PreparePrint (2)".
    ASSERT_TRUE(printed) << printed.error().message;
    EXPECT_FALSE(*printed);
    EXPECT_TRUE(logged("print: the dialog was cancelled"));
}

// Covers the kept Response: on_response() stores it, and the reply's handler replays it once the
// path is confirmed. If it were dropped, the job would wait until the time limit of print().
TEST_F(Portal, AResponseBeforeItsCallsReplyCounts) {
    start_fake(ok({"u", 5}), {{"response", 0}}, {{"early", true}});
    auto printed = print();
    ASSERT_TRUE(printed) << printed.error().message;
    EXPECT_TRUE(*printed);
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(open_job_files(), 0);
}

TEST_F(Portal, NoPagesFailsBeforeAnyBusTraffic) {
    fs::path empty = dir / "empty.pdf";
    write_pdf(empty, {});
    // The fake is running, so the empty record at the end shows that the job made no call, not
    // that nobody was there to note it.
    start_fake(ok({"u", 1}));
    auto printed = print(empty.string());
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error().message, empty.string() + " has no pages");
    EXPECT_TRUE(calls().empty());
}

// Needs no fake, because the page sizes job fails before the bus is opened. Only the file name is
// looked for, as the rest of the text belongs to the reader.
TEST_F(Portal, UnreadableFileFailsWithTheReadersError) {
    auto printed = print((dir / "missing.pdf").string());
    ASSERT_FALSE(printed);
    EXPECT_NE(printed.error().message.find("missing.pdf"), std::string::npos);
}

// The bus library reads the session address once per process, so this runs in a fresh one.
TEST(PortalNoBus, FailsAfterThePageSizes) {
    // In this style the child process runs the test binary anew instead of continuing from a fork,
    // so the address set below is in place before the bus library reads it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 whatever happens, so the text on stderr decides. A job without a
    // failure prints "?", which does not match. The text after the colon is the bus library's own
    // and is left open.
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-bus", 1);
            vorn_test_support::core_app("vorn-print-portal-test");
            fs::path dir = make_temp_dir("vorn-portal-nobus");
            write_pdf(dir / "one.pdf", {{.label = "One"}});
            PortalPrint job((dir / "one.pdf").string());
            wait_until([&] { return job.result().has_value(); });
            fs::remove_all(dir);
            fprintf(stderr, "%s\n",
                    job.result() && !*job.result() ? job.result()->error().message.c_str() : "?");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "no session bus for the print portal: ");
}

TEST_F(Portal, DroppingTheJobWhileTheDialogIsOpenAbandonsIt) {
    // The fake answers only after a long delay; the job is dropped before that.
    QJsonObject slow = ok({"u", 1});
    // There is no "print" entry, since the job is gone before it could get that far.
    QJsonObject config{{"record", QString::fromStdString((dir / "record.jsonl").string())},
                       {"pdf", QString::fromStdString((dir / "received.pdf").string())},
                       {"prepare", slow},
                       {"delay_ms", 60000}};
    QFile file(QString::fromStdString((dir / "config.json").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    file.close();
    fake.start("/usr/bin/python3", {FAKE_PORTAL, file.fileName()});
    ASSERT_TRUE(fake.waitForStarted(5000));
    // Output from the fake is the sign that it is up, so the job is not started before it.
    ASSERT_TRUE(fake.waitForReadyRead(10000));

    auto job = std::make_unique<PortalPrint>(print_file.string());
    bool finished = false;
    QObject::connect(job.get(), &PortalPrint::finished, [&] { finished = true; });
    // The recorded call proves that PreparePrint has arrived and that its answer is still
    // outstanding when the job is dropped.
    ASSERT_TRUE(wait_until([&] { return calls().size() == 1; }));
    job.reset();
    // The condition is never true, so this just runs the event loop for 100 ms and gives any
    // leftover event the chance to show up. The returned false is expected and ignored.
    wait_until([] { return false; }, 100);
    // The destructor tears the job down without going through finish(), so a dropped job stays
    // silent.
    EXPECT_FALSE(finished);
    EXPECT_EQ(open_job_files(), 0);
}

}  // namespace
