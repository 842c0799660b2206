// The worker program against the installed engine: started as a child with pipes on its three streams, a
// temporary profile, and small documents written by the tests.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"
#include "support/worker.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-ipc/frame.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/handshake.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorn_lok::client;
// The protocol's tile request, not the document view's.
using vorn_lok::client::TileRequest;
using namespace std::chrono_literals;

constexpr const char* kTestData = VORN_LOK_WORKER_TESTDATA;

using vorn_test_support::read_file;
using vorn_test_support::text_document;
using vorn_test_support::write_file;
using Reply = vorn_test_support::WorkerReply;

// The worker as the program starts it in development.
struct Worker : vorn_test_support::WorkerChild {
    explicit Worker(const fs::path& profile) : WorkerChild(profile, {"--dev"}) {}
};

class WorkerEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / fmt::format("vorn-worker-test-{}-{}", ::getpid(), counter_++);
        fs::remove_all(root_);
        fs::create_directories(root_ / "profile");
        profile_ = fs::canonical(root_ / "profile");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    fs::path profile_;
    static inline int counter_ = 0;
};

std::uint64_t open_doc(Worker& w, const fs::path& path, std::string_view password = "") {
    Reply r =
        w.request(RequestKind::Open, OpenRequest{vorn_ipc::file_url(path), std::string(password)}.encode());
    EXPECT_EQ(r.kind, 100) << r.error();
    auto open = OpenReply::decode(r.payload);
    return open ? open->doc : 0;
}

// A start on a fresh profile runs none of the engine's graphics render tests (LibreOffice 7.4 ran them at
// every start under LibreOfficeKit, 1-2 s, until the profile was marked set up).
TEST_F(WorkerEngine, AFreshProfileStartsWithoutTheEnginesGraphicsTests) {
    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile " + profile_.string())) << w.log();
    Reply version = w.request(RequestKind::VersionInfo);
    ASSERT_EQ(version.kind, 100) << version.error();
    EXPECT_FALSE(fs::exists(profile_ / "user" / "GraphicsRenderTests.log"));
}

TEST_F(WorkerEngine, ServesASessionAndCleansItsProfileAtShutdown) {
    fs::path doc = root_ / "hello.fodt";
    write_file(doc, text_document("<text:p>Hello from the worker test</text:p>"));
    fs::path blank = root_ / "blank.fodt";
    write_file(blank, text_document("<text:p/>"));
    fs::copy_file(fs::path(kTestData) / "secret.odt", root_ / "secret.odt");
    // What the engine's temporary files look like when it ends, and a link that points out of the profile.
    fs::create_directories(profile_ / "tmp" / "lu12345.tmp" / "inner");
    write_file(profile_ / "tmp" / "lu12345.tmp" / "inner" / "f", "x");
    write_file(profile_ / "tmp" / "lufile", "x");
    write_file(profile_ / "tmp" / "keep.txt", "x");
    fs::create_directories(root_ / "outside");
    write_file(root_ / "outside" / "precious", "x");
    fs::create_directory_symlink(root_ / "outside", profile_ / "tmp" / "lulink");
    write_file(profile_ / ".lock", "stale");

    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile " + profile_.string())) << w.log();

    Reply version = w.request(RequestKind::VersionInfo);
    ASSERT_EQ(version.kind, 100);
    auto info = VersionInfoReply::decode(version.payload);
    ASSERT_TRUE(info);
    EXPECT_EQ(vorn_lok::handshake::version_refusal(info->info), std::nullopt) << info->info;

    // The render check: the check document shows red, a blank page none.
    fs::path check = profile_ / std::string(vorn_lok::handshake::kCheckFileName);
    write_file(check, vorn_lok::handshake::check_document());
    for (auto [path, red] : {std::pair{check, true}, std::pair{blank, false}}) {
        Reply r = w.request(RequestKind::SelfCheck, SelfCheckRequest{vorn_ipc::file_url(path)}.encode());
        ASSERT_EQ(r.kind, 100) << r.error();
        auto count = SelfCheckReply::decode(r.payload);
        ASSERT_TRUE(count);
        if (red)
            EXPECT_GT(count->red_pixels, 0u);
        else
            EXPECT_EQ(count->red_pixels, 0u);
    }

    Reply author = w.request(RequestKind::Author, AuthorRequest{"Worker Test"}.encode());
    EXPECT_EQ(author.kind, 100) << author.error();
    std::uint64_t id = open_doc(w, doc);
    // The self-checks before took no id: this is the first document the worker counted.
    EXPECT_EQ(id & 0xffffffffu, 1u);
    EXPECT_TRUE(w.wait_for_log("lok-worker: loaded " + vorn_ipc::file_url(doc) + ", filter options \"\""));
    Reply size = w.request(RequestKind::DocumentSize, encode_doc(id));
    ASSERT_EQ(size.kind, 100) << size.error();
    auto dims = DocumentSizeReply::decode(size.payload);
    ASSERT_TRUE(dims);
    // An A4 or Letter page in twips, with no tile geometry set yet.
    EXPECT_GT(dims->width, 11000u);
    EXPECT_GT(dims->height, 15000u);
    EXPECT_EQ(dims->tile_pixels, 0);
    EXPECT_EQ(dims->tile_twips, 0);

    Reply area =
        w.request(RequestKind::ViewArea, ViewAreaRequest{id, 0, 0, 12000, 16000, 256, 3840}.encode());
    EXPECT_EQ(area.kind, 100) << area.error();
    dims = DocumentSizeReply::decode(w.request(RequestKind::DocumentSize, encode_doc(id)).payload);
    ASSERT_TRUE(dims);
    EXPECT_EQ(dims->tile_pixels, 256);
    EXPECT_EQ(dims->tile_twips, 3840);

    Reply parts = w.request(RequestKind::Parts, encode_doc(id));
    ASSERT_EQ(parts.kind, 100) << parts.error();
    auto list = PartsReply::decode(parts.payload);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->current, 0u);
    EXPECT_EQ(list->parts.size(), 1u);
    Reply rects = w.request(RequestKind::PageRects, encode_doc(id));
    ASSERT_EQ(rects.kind, 100);
    EXPECT_NE(PageRectsReply::decode(rects.payload)->text, "");

    Reply revision = w.request(RequestKind::Revision, encode_doc(id));
    ASSERT_EQ(revision.kind, 100);
    EXPECT_EQ(RevisionReply::decode(revision.payload)->revision, 0u);

    // A wrong password twice, then the right one; no password at all is refused the same way.
    fs::path secret = root_ / "secret.odt";
    for (std::string_view wrong : {"wrong", "also wrong", ""}) {
        Reply r = w.request(RequestKind::Open,
                            OpenRequest{vorn_ipc::file_url(secret), std::string(wrong)}.encode());
        EXPECT_EQ(r.kind, 101);
        EXPECT_EQ(r.error(), "the document needs its password") << wrong;
    }
    EXPECT_TRUE(w.wait_for_log("lok-worker: a password asked, one given: false"));
    std::uint64_t opened = open_doc(w, secret, "secret");
    EXPECT_TRUE(w.wait_for_log("lok-worker: a password asked, one given: true"));
    // Ids share the process's salt and count up; the failed loads took none.
    EXPECT_EQ(opened >> 32, id >> 32);
    EXPECT_EQ(opened & 0xffffffffu, (id & 0xffffffffu) + 1);

    for (std::uint8_t kind : {0, 9, 13, 37, 200}) {
        Reply r = w.request(kind);
        EXPECT_EQ(r.kind, 101);
        EXPECT_EQ(r.error(), fmt::format("unknown request {}", kind));
    }
    Reply tile = w.request(RequestKind::Tile, TileRequest{id, 0, 0, 3840, 3840, 256, 256}.encode());
    EXPECT_EQ(tile.payload.size(), 8u + 256 * 256 * 4) << tile.error();

    Reply closed = w.request(RequestKind::Close, encode_doc(opened));
    EXPECT_EQ(closed.kind, 100);
    EXPECT_TRUE(closed.payload.empty());
    Reply gone = w.request(RequestKind::DocumentSize, encode_doc(opened));
    EXPECT_EQ(gone.error(), "no such document");
    EXPECT_EQ(w.request(RequestKind::Revision, encode_doc(opened)).error(), "no such document");

    // Shutdown with a document still open.
    Reply bye = w.request(RequestKind::Shutdown);
    EXPECT_EQ(bye.kind, 100) << bye.error();
    int status = w.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string log = w.log();
    for (std::string_view line :
         {"lok-worker: threads joined=true", "lok: destroyed", "lok-worker: stale profile lock removed",
          "lok-worker: torn down", "lok-worker: shutdown", "request 0 failed (Other)"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    EXPECT_FALSE(fs::exists(profile_ / ".lock"));
    EXPECT_FALSE(fs::exists(profile_ / "tmp" / "lu12345.tmp"));
    EXPECT_FALSE(fs::exists(profile_ / "tmp" / "lufile"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(profile_ / "tmp" / "lulink")));
    EXPECT_TRUE(fs::exists(profile_ / "tmp" / "keep.txt"));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "precious"));
}

// Spreadsheets and text documents holding a comment need the engine's full Writer and Calc builds.
TEST_F(WorkerEngine, SpreadsheetsAndCommentedTextsOpen) {
    fs::path sheet = root_ / "sheet.fods";
    write_file(sheet, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
                      R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
                      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" )"
                      R"(office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Data"><table:table-row>)"
                      R"(<table:table-cell><text:p>42</text:p></table:table-cell>)"
                      R"(</table:table-row></table:table></office:spreadsheet></office:body></office:document>
)");
    fs::path noted = root_ / "noted.fodt";
    write_file(noted, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
                      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
                      R"(xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.2" )"
                      R"(office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>Reviewed<office:annotation><dc:creator>Ann</dc:creator>)"
                      R"(<dc:date>2024-01-02T03:04:05</dc:date><text:p>a note</text:p></office:annotation>)"
                      R"(</text:p></office:text></office:body></office:document>
)");

    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
    struct Case {
        fs::path path;
        std::uint64_t type;
        std::int64_t tile_pixels;
        std::int64_t tile_twips;
    };
    // LibreOfficeKit's document types: 0 text, 1 spreadsheet.
    for (const Case& c : {Case{sheet, 1, 256, 3840}, Case{noted, 0, 0, 0}}) {
        SCOPED_TRACE(c.path.filename().string());
        Reply r = w.request(RequestKind::Open, OpenRequest{vorn_ipc::file_url(c.path), ""}.encode());
        ASSERT_EQ(r.kind, 100) << r.error();
        auto open = OpenReply::decode(r.payload);
        ASSERT_TRUE(open);
        EXPECT_EQ(open->doc_type, c.type);
        // A spreadsheet's tile geometry is set at its load, before any view area.
        auto size =
            DocumentSizeReply::decode(w.request(RequestKind::DocumentSize, encode_doc(open->doc)).payload);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->tile_pixels, c.tile_pixels);
        EXPECT_EQ(size->tile_twips, c.tile_twips);
    }
    EXPECT_EQ(w.request(RequestKind::Shutdown).kind, 100);
    int status = w.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Files encrypted by the engine itself (testdata/make-encrypted.py), password "secret". The Word 97 filter
// names only the file when it asks, so the answer must find the load by its URL; a wrong answer for it ends
// the process. After every open the worker must still answer.
TEST_F(WorkerEngine, EncryptedDocumentsOpenOnlyWithTheirPasswordAndTheWorkerServesOn) {
    fs::create_directories(root_ / "sub");
    struct File {
        const char* fixture;
        const char* name;  // the copy's name
        std::string url;   // as the request names it
        std::uint64_t type;
    };
    auto url_of = [](const fs::path& path) { return vorn_ipc::file_url(path); };
    // The worker runs in the test's working folder; a relative reference is resolved against it.
    std::string relative = url_of(fs::relative(root_ / "relative.doc")).substr(std::strlen("file://"));
    const std::vector<File> files = {
        {"secret.doc", "secret.doc", url_of(root_ / "secret.doc"), 0},
        {"secret.docx", "secret.docx", url_of(root_ / "secret.docx"), 0},
        {"secret.odt", "secret.odt", url_of(root_ / "secret.odt"), 0},
        {"secret.xls", "secret.xls", url_of(root_ / "secret.xls"), 1},
        {"secret.ods", "secret.ods", url_of(root_ / "secret.ods"), 1},
        // The engine files a load under its URL made absolute, without dot segments; escapes stay.
        {"secret.doc", "locked ü #1.doc", url_of(root_ / "locked ü #1.doc"), 0},
        {"secret.doc", "dotted.doc", url_of(root_ / "sub" / ".." / "." / "dotted.doc"), 0},
        {"secret.odt", "dotted.odt", url_of(root_ / "sub" / ".." / "dotted.odt"), 0},
        {"secret.doc", "relative.doc", relative, 0},
    };
    for (const File& f : files) fs::copy_file(fs::path(kTestData) / f.fixture, root_ / f.name);

    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
    auto serves_on = [&] {
        Reply version = w.request(RequestKind::VersionInfo);
        return version.kind == 100 && VersionInfoReply::decode(version.payload).has_value();
    };
    for (const File& f : files) {
        const std::string& url = f.url;
        SCOPED_TRACE(url);
        for (std::string_view wrong : {"", "wrong", "Secret"}) {
            Reply r = w.request(RequestKind::Open, OpenRequest{url, std::string(wrong)}.encode());
            EXPECT_EQ(r.kind, 101) << wrong;
            EXPECT_EQ(r.error(), "the document needs its password") << wrong;
            ASSERT_TRUE(serves_on()) << wrong << "\n" << w.log();
        }
        Reply r = w.request(RequestKind::Open, OpenRequest{url, "secret"}.encode());
        ASSERT_EQ(r.kind, 100) << r.error();
        auto open = OpenReply::decode(r.payload);
        ASSERT_TRUE(open);
        EXPECT_EQ(open->doc_type, f.type);
        Reply size = w.request(RequestKind::DocumentSize, encode_doc(open->doc));
        EXPECT_EQ(size.kind, 100) << size.error();
        EXPECT_EQ(w.request(RequestKind::Close, encode_doc(open->doc)).kind, 100);
        ASSERT_TRUE(serves_on()) << w.log();
    }
    EXPECT_EQ(w.request(RequestKind::Shutdown).kind, 100);
    int status = w.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A file that is missing or no document is refused with the engine's text; the worker serves on.
TEST_F(WorkerEngine, UnloadableFilesAreRefusedAndTheWorkerServesOn) {
    fs::path broken = root_ / "broken.odt";
    write_file(broken, "PK\x03\x04 this is no zip archive");
    fs::path cut = root_ / "cut.fodt";
    write_file(cut, text_document("<text:p>").substr(0, 300));
    fs::path fine = root_ / "fine.fodt";
    write_file(fine, text_document("<text:p>still here</text:p>"));

    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
    for (const fs::path& path : {root_ / "missing.odt", broken, cut}) {
        Reply r = w.request(RequestKind::Open, OpenRequest{vorn_ipc::file_url(path), ""}.encode());
        EXPECT_EQ(r.kind, 101) << path;
        EXPECT_FALSE(r.error().empty()) << path;
        EXPECT_NE(r.error(), "the document needs its password") << path;
    }
    // No id was spent on the failed loads.
    std::uint64_t id = open_doc(w, fine);
    EXPECT_EQ(id & 0xffffffffu, 1u);
    EXPECT_EQ(w.request(RequestKind::Shutdown).kind, 100);
    int status = w.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WorkerEngine, EndOfInputAnswersQueuedRequestsThenTearsDown) {
    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
    vorn_ipc::BytesWriter frames;
    ASSERT_TRUE(vorn_ipc::write_frame(frames, kind_byte(RequestKind::VersionInfo), 1, {}));
    ASSERT_TRUE(vorn_ipc::write_frame(frames, kind_byte(RequestKind::Close), 2, encode_doc(7)));
    w.send_raw(frames.bytes());
    w.close_stdin();
    int status = w.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string log = w.log();
    EXPECT_NE(log.find("lok-worker: stdin closed"), std::string::npos) << log;
    EXPECT_NE(log.find("lok-worker: 0 documents open"), std::string::npos) << log;
    EXPECT_NE(log.find("lok: destroyed"), std::string::npos) << log;
}

// A request that waits for the engine's callbacks (the select-all's check) holds back the ones queued behind
// it: they are answered after it, in order, see what it did, and the end of input waits for all of them.
TEST_F(WorkerEngine, RequestsQueuedBehindOneThatWaitsForTheEngineAreAnsweredInOrder) {
    fs::path path = root_ / "queued.fodt";
    write_file(path, text_document("<text:p>queued words</text:p>"));
    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
    std::uint64_t doc = open_doc(w, path);
    ASSERT_NE(doc, 0u);
    vorn_ipc::BytesWriter frames;
    ASSERT_TRUE(vorn_ipc::write_frame(frames, kind_byte(RequestKind::Command), 101,
                                      CommandRequest{doc, "edit.select_all", {}}.encode()));
    ASSERT_TRUE(vorn_ipc::write_frame(frames, kind_byte(RequestKind::SelectionText), 102, encode_doc(doc)));
    ASSERT_TRUE(vorn_ipc::write_frame(frames, kind_byte(RequestKind::VersionInfo), 103, {}));
    w.send_raw(frames.bytes());
    w.close_stdin();
    int status = w.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    (void)w.output_ended();  // waits for the last frames to be read

    std::vector<vorn_test_support::WorkerFrame> replies;
    for (auto& frame : w.frames())
        if (frame.id > 100) replies.push_back(std::move(frame));
    ASSERT_EQ(replies.size(), 3u) << w.log();
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(replies[i].id, 101 + i);
        EXPECT_EQ(replies[i].kind, 100)
            << vorn_ipc::PayloadReader(replies[i].payload).get_text().value_or("");
    }
    auto selected = SelectionTextReply::decode(replies[1].payload);
    ASSERT_TRUE(selected);
    EXPECT_EQ(std::string(selected->text.begin(), selected->text.end()), "queued words");
    EXPECT_NE(w.log().find("lok: destroyed"), std::string::npos) << w.log();
}

TEST_F(WorkerEngine, ALockThatCannotGoFailsTheShutdown) {
    fs::create_directories(profile_ / ".lock" / "inside");
    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
    Reply bye = w.request(RequestKind::Shutdown);
    EXPECT_EQ(bye.kind, 101);
    EXPECT_EQ(bye.error(), "profile lock stays: Is a directory (os error 21)");
    int status = w.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(w.log().find("lok: destroyed"), std::string::npos);
}

// The engine ignores SIGPIPE from its start, so a closed output is a write error on 7.4, not the signal.
TEST_F(WorkerEngine, AClosedOutputEndsTheWorkerAtItsNextReply) {
    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
    w.close_stdout();
    vorn_ipc::BytesWriter frame;
    ASSERT_TRUE(vorn_ipc::write_frame(frame, kind_byte(RequestKind::VersionInfo), 1, {}));
    w.send_raw(frame.bytes());
    int status = w.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(w.log().find("lok-worker: frame write failed: Broken pipe (os error 32)"), std::string::npos)
        << w.log();
}

TEST_F(WorkerEngine, UnreadableInputEndsWithStatusOneAndNoReply) {
    // A header cut inside its length, and one that announces a payload one byte over the cap.
    const std::vector<std::uint8_t> cut = {5, 0};
    const std::vector<std::uint8_t> over = {0x01, 0x00, 0x00, 0x04, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string line;
    };
    for (const Case& c :
         {Case{cut, "lok-worker: frame read failed: a cut frame header"},
          Case{over, "lok-worker: frame read failed: a 67108865 byte frame is over the 67108864 byte cap"}}) {
        Worker w(profile_);
        ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
        w.send_raw(c.bytes);
        w.close_stdin();
        int status = w.wait_exit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(w.log().find(c.line), std::string::npos) << w.log();
        EXPECT_TRUE(w.output_ended()) << "no reply";
    }
}

TEST_F(WorkerEngine, FatalSignalPrintsTheNativeStack) {
    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
    // To the main thread, as a fault is taken by the thread that made it: sent to the process the signal can
    // land on any thread, even one just made whose stack holds only libc's thread start.
    ASSERT_EQ(::tgkill(w.pid(), w.pid(), SIGSEGV), 0) << std::strerror(errno);
    int status = w.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::string log = w.log();
    auto banner = log.find("[fatal ERROR vorn_lok::worker::fatal] native stack follows\n");
    ASSERT_NE(banner, std::string::npos) << log;
    // Symbolised frames follow, the worker's own among them.
    std::string stack = log.substr(banner);
    EXPECT_NE(stack.find("vorn-lok-worker("), std::string::npos) << stack;
}

// A worker whose window ended while the worker's input stays open (as when the engine is held in a long
// load and reads nothing) ends by itself: started here by a go-between process that exits once the
// worker is up.
TEST_F(WorkerEngine, AWorkerWhoseWindowIsGoneEndsItself) {
    int in[2], out[2], told[2], go[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(go), 0);
    fs::path errors = root_ / "worker.log";
    fs::create_directories(profile_ / "tmp");
    std::string tmpdir = (profile_ / "tmp").string();
    pid_t window = ::fork();
    ASSERT_GE(window, 0);
    if (window == 0) {
        pid_t worker = ::fork();
        if (worker == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            int log = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 2);
            ::setenv("SAL_LOK_OPTIONS", "unipoll:sc_print_twips_msgs", 1);
            ::setenv("TMPDIR", tmpdir.c_str(), 1);
            ::execl(VORN_LOK_WORKER_PATH, VORN_LOK_WORKER_PATH, VORN_LOK_DIR_DEFAULT, profile_.c_str(),
                    nullptr);
            ::_exit(127);
        }
        (void)!::write(told[1], &worker, sizeof worker);
        char byte;
        (void)!::read(go[0], &byte, 1);
        ::_exit(0);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(told[1]);
    pid_t worker = 0;
    ASSERT_EQ(::read(told[0], &worker, sizeof worker), static_cast<ssize_t>(sizeof worker));
    ::close(told[0]);
    auto up = std::chrono::steady_clock::now() + 60s;
    while (read_file(errors).find("lok-worker: up") == std::string::npos &&
           std::chrono::steady_clock::now() < up)
        std::this_thread::sleep_for(50ms);
    (void)!::write(go[1], "x", 1);
    ::close(go[0]);
    ::close(go[1]);
    ASSERT_EQ(::waitpid(window, nullptr, 0), window);
    // Gone, or a zombie of whoever took it in.
    auto ended = [&] {
        std::string stat = read_file(fmt::format("/proc/{}/stat", worker));
        auto state = stat.find(") ");
        return stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z');
    };
    auto until = std::chrono::steady_clock::now() + 30s;
    while (!ended() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100ms);
    bool gone = ended();
    if (!gone) ::kill(worker, SIGKILL);
    ::close(in[1]);
    ::close(out[0]);
    EXPECT_TRUE(gone) << read_file(errors);
    EXPECT_NE(
        read_file(errors).find(fmt::format("lok-worker: the window process {} is gone; ending", window)),
        std::string::npos)
        << read_file(errors);
    EXPECT_FALSE(fs::exists(profile_ / ".lock"));
}

// A text document opens with its spelling held back, and its misspelt words are underlined a short while
// after its first tile without an edit to start the check (an edit would wait for the whole check).
TEST_F(WorkerEngine, MisspeltWordsAreUnderlinedAWhileAfterTheFirstTileWithoutAnEdit) {
    fs::path doc = root_ / "misspelt.fodt";
    write_file(
        doc, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
             R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
             R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
             R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" )"
             R"(office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:default-style style:family="paragraph"><style:text-properties fo:font-size="20pt" )"
             R"(fo:language="en" fo:country="US"/></style:default-style></office:styles>
<office:body><office:text><text:p>Thiss sentense iss badlyy mispelled</text:p></office:text></office:body>
</office:document>
)");
    Worker w(profile_);
    ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile " + profile_.string())) << w.log();
    std::uint64_t id = open_doc(w, doc);
    // Pixels of the underline's red in the page's top left (4 bytes a pixel after the 8-byte head; red is
    // byte 2).
    auto red_pixels = [&] {
        Reply tile = w.request(RequestKind::Tile, TileRequest{id, 0, 0, 7680, 3840, 512, 256}.encode());
        EXPECT_EQ(tile.payload.size(), 8u + 512 * 256 * 4) << tile.error();
        int red = 0;
        for (std::size_t at = 8; at + 3 < tile.payload.size(); at += 4)
            if (tile.payload[at + 2] > 180 && tile.payload[at + 1] < 120 && tile.payload[at] < 120) ++red;
        return red;
    };
    EXPECT_EQ(red_pixels(), 0);
    int red = 0;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         red == 0 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(200ms);
        red = red_pixels();
    }
    EXPECT_GT(red, 0) << w.log();
}

}  // namespace
