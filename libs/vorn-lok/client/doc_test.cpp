// Document handles against a scripted worker that records what it is sent: the request each operation
// builds, how replies are read, the checks made before anything is sent, the revision-checked command path,
// and the clipboard transfers, whose clipboard calls must never be made under "the worker lock".
#include "vorn-lok/client/doc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
namespace logging = vorn_platform::logging;
using namespace vorn_lok::client;
using vorn_ipc::Bytes;

namespace {

using vorn_test_support::TempDir;

// Gives two lower-case digits for each byte with nothing between them, the form both the script
// lines and the log use. Bytes{1, 255} becomes "01ff", and no bytes give an empty string.
std::string hex(const Bytes& bytes) { return fmt::format("{:02x}", fmt::join(bytes, "")); }

// Undoes hex(), two digits at a time: "01ff" gives {1, 255}. The condition i + 1 < text.size()
// also covers an empty string, where the loop never runs, and leaves a lone last digit unread.
Bytes from_hex(const std::string& text) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// One request as the scripted worker recorded it.
struct Sent {
    unsigned kind = 0;
    Bytes payload;
    // Compares kind and payload byte for byte, so comparing two vectors of Sent also checks how
    // many requests went out and in which order.
    bool operator==(const Sent&) const = default;
};
// GoogleTest finds this by argument lookup and uses it in failure messages, so a mismatch shows a
// request in much the form the log has it.
void PrintTo(const Sent& s, std::ostream* os) { *os << "(" << s.kind << ", " << hex(s.payload) << ")"; }

// Makes the expected record from the client's own request type. A test therefore pins which
// request goes out and with which field values, while the byte layout comes from encode() on both
// sides.
template <class Request>
Sent sent_of(const Request& r) {
    return {static_cast<unsigned>(Request::kind), r.encode()};
}

// Makes a script line that answers one request of the given kind with this reply. The worker uses
// each line once, so a test that makes the same call twice needs two lines.
template <class Reply>
std::string ok(unsigned kind, const Reply& reply) {
    return fmt::format("{} ok {}", kind, hex(reply.encode()));
}

// The same kind of script line for a reply that is a single 64-bit number, as kinds 34 and 36 get
// below.
std::string ok_u64(unsigned kind, std::uint64_t v) {
    vorn_ipc::PayloadBuilder b;
    b.put_u64(v);
    return fmt::format("{} ok {}", kind, hex(b.bytes()));
}

// The id in the scripted open reply. The client takes it from there into the handle, so the
// requests expected below carry it too.
constexpr std::uint64_t kScriptedDoc = 7;

// A worker with its script and its record of requests.
class Scripted {
  public:
    // Writes the script, then starts the worker on it. script_ is built from dir_, which works
    // because dir_ is declared before it. The environment variable has to be set before
    // spawn_worker runs.
    explicit Scripted(const std::vector<std::string>& lines) : script_(dir_.path() / "script") {
        ::setenv("VORN_LOK_WORKER", VORN_DOC_FAKE_WORKER, 1);
        std::ofstream out(script_);
        // This line comes before the test's own, so the first open of each worker takes it. Lines
        // of kind 2 that a test adds serve the opens after that one.
        out << ok(2, OpenReply{kScriptedDoc, 0}) << '\n';
        for (const auto& line : lines) out << line << '\n';
        // The worker reads its script once, at its start. Lines still in the stream's buffer at
        // that moment would be missing for the whole test.
        out.close();
        auto started = spawn_worker(script_, dir_.path() / "profile", false);
        // A constructor cannot use ASSERT, so a failed start is recorded here and client_ stays
        // null. client() and open() need a start that worked.
        EXPECT_TRUE(started) << started.error().message;
        if (started) client_ = std::move(*started);
    }
    EngineClient& client() { return *client_; }
    // Hands the client over, for instance to a WorkerLock. After this client() and open() must not
    // be called, but sent() still works because it reads only the log file.
    std::unique_ptr<EngineClient> take() { return std::move(client_); }

    // Opens the scripted document, which the worker answers as document 7 of type text.
    DocHandle open() {
        auto h = client_->open("file:///tmp/a.odt");
        EXPECT_TRUE(h) << h.error().message;
        // The open is itself logged, as the first line, and this leaves it out of the next sent().
        // It holds as long as open() comes before every other recorded request. A test that never
        // calls open() sees its requests from the first one on.
        taken_ = 1;
        // After a failed open the test goes on with an empty handle and the failure already
        // recorded, instead of reading a missing value.
        return h ? *h : DocHandle{};
    }

    // The requests recorded since the last call.
    std::vector<Sent> sent() {
        // Reads the whole log again on each call and returns what lies past taken_. The worker
        // closes the log before it answers, so a request whose call has returned is already in it.
        // Without a log file the list is empty.
        std::vector<Sent> all;
        std::ifstream in(script_.string() + ".log");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            Sent s;
            std::string payload;
            // A request without a payload leaves only its kind and a space on the line. The second
            // read then fails, payload stays empty, and from_hex gives no bytes.
            words >> s.kind >> payload;
            s.payload = from_hex(payload);
            all.push_back(std::move(s));
        }
        // After the open and two more requests the log has three lines and taken_ is 1, so two are
        // returned and taken_ becomes 3. The min matters when the open never reached the log:
        // taken_ is then 1 with no lines, and the start would lie past the end.
        std::vector<Sent> fresh(all.begin() + std::min(taken_, all.size()), all.end());
        taken_ = all.size();
        return fresh;
    }

  private:
    // Declared first and so destroyed last: the folder with the script, the log and the profile
    // outlives the client below.
    TempDir dir_;
    fs::path script_;
    std::unique_ptr<EngineClient> client_;
    // How many lines of the log have been handed out or skipped so far.
    std::size_t taken_ = 0;
};

using test_support::logged;

// Drops the value and keeps the error, so that operations with different result types fit the one
// signature of Operation::run.
template <class T>
vorn::Status status_of(const vorn::Result<T>& r) {
    if (!r) return vorn::fail(r.error());
    return {};
}

// Whether the feed holds an entry for the document.
bool in_feed(EngineClient& client, std::uint64_t doc) {
    // The callback is empty because nothing waits for a change here; what counts is whether
    // watch() gives a value for this document.
    auto watched = client.feed()->watch(doc, ~std::uint64_t{0}, [] {});
    return watched.has_value();
}

// Every operation of a handle that sends something, with what it must send.
struct Operation {
    const char* name;
    // The client is passed apart from the handle, so the same table can run against the worker
    // that opened the document and against another one.
    std::function<vorn::Status(EngineClient&, const DocHandle&)> run;
    std::vector<Sent> sends;
};

// Shows how arguments turn into request fields: text_input sends 2 for true and 0 for false,
// save_owned is a save with the option "TakeOwnership", and drag_graphic sends two requests, 0 for
// the start and 1 for the end. A new operation that sends something belongs here, which puts it
// under both the request test and the foreign-handle test. close stands last because it takes the
// document out of the feed.
std::vector<Operation> operations() {
    // The lambdas that use it capture by value: they run after this function has returned, when a
    // reference to this local would dangle.
    const std::string url = "file:///tmp/out.odt";
    return {
        {"document_size",
         [](auto& c, auto& h) { return status_of(h.document_size(c)); },
         {sent_of(DocumentSizeRequest{kScriptedDoc})}},
        {"size_and_zoom",
         [](auto& c, auto& h) { return status_of(h.size_and_zoom(c)); },
         {sent_of(DocumentSizeRequest{kScriptedDoc})}},
        {"save_as",
         [=](auto& c, auto& h) { return h.save_as(c, url, "writer8"); },
         {sent_of(SaveAsRequest{kScriptedDoc, url, "writer8", ""})}},
        {"save_owned",
         [=](auto& c, auto& h) { return h.save_owned(c, url, "MS Word 2007 XML"); },
         {sent_of(SaveAsRequest{kScriptedDoc, url, "MS Word 2007 XML", "TakeOwnership"})}},
        {"mouse",
         [](auto& c, auto& h) { return h.mouse(c, 2, 10, -20, 1, 1, 4096); },
         {sent_of(MouseRequest{kScriptedDoc, 2, 10, -20, 1, 1, 4096})}},
        {"key",
         [](auto& c, auto& h) { return h.key(c, 0x10FFFF, -5); },
         {sent_of(KeyRequest{kScriptedDoc, 0x10FFFF, -5})}},
        {"paint_tile",
         [](auto& c, auto& h) { return status_of(h.paint_tile(c, 0, -3840, 3840, 3840, 256, 128)); },
         {sent_of(TileRequest{kScriptedDoc, 0, -3840, 3840, 3840, 256, 128})}},
        {"text_input end",
         [](auto& c, auto& h) { return h.text_input(c, true, "ab"); },
         {sent_of(TextInputRequest{kScriptedDoc, 2, "ab"})}},
        {"text_input composing",
         [](auto& c, auto& h) { return h.text_input(c, false, ""); },
         {sent_of(TextInputRequest{kScriptedDoc, 0, ""})}},
        {"copy", [](auto& c, auto& h) { return status_of(h.copy(c)); }, {sent_of(CopyRequest{kScriptedDoc})}},
        {"paste",
         [](auto& c, auto& h) {
             return h.paste(c, "image/png", Bytes{1, 2, 3});
         },
         {sent_of(PasteRequest{kScriptedDoc, "image/png", {1, 2, 3}})}},
        {"cut", [](auto& c, auto& h) { return h.cut(c); }, {sent_of(CutRequest{kScriptedDoc})}},
        {"command_values",
         [](auto& c, auto& h) { return status_of(h.command_values(c, ".uno:Undo")); },
         {sent_of(CommandValuesRequest{kScriptedDoc, ".uno:Undo"})}},
        {"page_rects",
         [](auto& c, auto& h) { return status_of(h.page_rects(c)); },
         {sent_of(PageRectsRequest{kScriptedDoc})}},
        {"drag_graphic",
         [](auto& c, auto& h) { return h.drag_graphic(c, 1, 2, -3, 4); },
         {sent_of(GraphicSelectionRequest{kScriptedDoc, 0, 1, 2}),
          sent_of(GraphicSelectionRequest{kScriptedDoc, 1, -3, 4})}},
        {"export_pdf all",
         [=](auto& c, auto& h) { return h.export_pdf(c, url, std::nullopt, true, false, true); },
         {sent_of(ExportPdfRequest{kScriptedDoc, url, 0, 0, true, false, 1})}},
        {"export_pdf range",
         [=](auto& c, auto& h) {
             // The two page numbers go out as they are, 2 and 5. The entry above has no range and
             // sends 0 and 0. The last flag travels as a number, 1 or 0.
             return h.export_pdf(c, url, PageRange{2, 5}, false, true, false);
         },
         {sent_of(ExportPdfRequest{kScriptedDoc, url, 2, 5, false, true, 0})}},
        {"set_part",
         [](auto& c, auto& h) { return h.set_part(c, 3); },
         {sent_of(SetPartRequest{kScriptedDoc, 3})}},
        {"set_view_area",
         [](auto& c, auto& h) { return h.set_view_area(c, -100, 0, 12000, 8000, 256, 3840); },
         {sent_of(ViewAreaRequest{kScriptedDoc, -100, 0, 12000, 8000, 256, 3840})}},
        {"complete_function",
         [](auto& c, auto& h) { return h.complete_function(c, "SUM"); },
         {sent_of(CompleteFunctionRequest{kScriptedDoc, "SUM"})}},
        {"revision",
         [](auto& c, auto& h) { return status_of(h.revision(c)); },
         {sent_of(RevisionRequest{kScriptedDoc})}},
        {"step_part without key",
         [](auto& c, auto& h) { return status_of(h.step_part(c, -1, std::nullopt)); },
         {sent_of(StepPartRequest{kScriptedDoc, -1, 0, 0})}},
        {"step_part with key",
         [](auto& c, auto& h) {
             // The two values of the key fill the last two fields of the request. Without a key,
             // as in the entry above, both are 0.
             return status_of(h.step_part(c, 1, StepKey{9, 1282}));
         },
         {sent_of(StepPartRequest{kScriptedDoc, 1, 9, 1282})}},
        {"run_command",
         [](auto& c, auto& h) { return h.run_command(c, "format.bold", {}); },
         {sent_of(CommandRequest{kScriptedDoc, "format.bold", {}})}},
        {"close", [](auto& c, auto& h) { return h.close(c); }, {sent_of(CloseRequest{kScriptedDoc})}},
    };
}

// With no lines but the open, the worker answers each operation with an empty reply. Those that
// read a value from it fail, so their status is dropped and only the requests are compared.
TEST(DocHandle, EveryOperationSendsItsRequest) {
    // Capturing has to begin before the operations run, as the entry checked at the end is logged
    // by one of them.
    logging::capture_log::capture("trace");
    Scripted worker({});
    DocHandle h = worker.open();
    for (const Operation& op : operations()) {
        (void)op.run(worker.client(), h);
        // Each call takes away what the operation just sent, so a request too many is reported
        // under the name of the operation that sent it.
        EXPECT_EQ(worker.sent(), op.sends) << op.name;
    }
    EXPECT_TRUE(logged(logging::Level::Info, "vorn_lok::client::doc", "lok: completes a function"));
}

TEST(DocHandle, AHandleOfAnotherWorkerIsRefusedBeforeAnythingIsSent) {
    Scripted first({});
    Scripted second({});
    DocHandle h = first.open();
    // The refusal rests on this number in the handle. With equal numbers the rest of the test
    // would prove nothing, so it stops here.
    ASSERT_NE(first.client().worker_number(), second.client().worker_number());
    const vorn::Error foreign(vorn::ErrorKind::NotFound, "a document of another lok worker");
    // The second worker would answer each request with an empty success, so this error can only
    // come from the client's own check.
    for (const Operation& op : operations())
        EXPECT_EQ(op.run(second.client(), h), vorn::fail(foreign)) << op.name;
    EXPECT_EQ(second.sent(), std::vector<Sent>{});
    // The open of the first worker was skipped when it was made, so an empty list means that the
    // operations did not reach the handle's own worker either.
    EXPECT_EQ(first.sent(), std::vector<Sent>{});
}

TEST(DocHandle, OpensEnterTheFeed) {
    // Only one line of kind 29, though two delimited opens follow. The second gets the empty reply
    // the worker gives when a kind has no line left.
    Scripted worker({ok(29, OpenReply{9, 1})});
    DocHandle h = worker.open();
    // The handle carries the number of its worker, the document id and, in its last field, the
    // type from the reply: 0 here, 1 for the sheet below.
    EXPECT_EQ(h, (DocHandle{worker.client().worker_number(), kScriptedDoc, 0, 0}));
    EXPECT_TRUE(in_feed(worker.client(), kScriptedDoc));

    const std::uint64_t types[] = {1, 0, 5};
    auto sheet = worker.client().open_delimited("file:///tmp/a.csv", U';', std::nullopt, 3, types);
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(*sheet, (DocHandle{worker.client().worker_number(), 9, 0, 1}));
    EXPECT_TRUE(in_feed(worker.client(), 9));
    auto quoted = worker.client().open_delimited("file:///tmp/b.csv", U'\t', U'"', 0, {});
    // A missing quote character goes out as 0, a given one as its code. The request of the failed
    // second open is recorded too, since the worker logs before it answers.
    EXPECT_EQ(worker.sent(),
              (std::vector<Sent>{sent_of(OpenDelimitedRequest{"file:///tmp/a.csv", ';', 0, 3, {1, 0, 5}}),
                                 sent_of(OpenDelimitedRequest{"file:///tmp/b.csv", '\t', '"', 0, {}})}));
    // The second delimited open got an empty reply: nothing enters the feed.
    EXPECT_EQ(quoted.error(), vorn::Error::invalid_data("a short frame"));
}

TEST(DocHandle, AMissingPasswordIsAPermissionFailure) {
    // These three serve the opens after the first, in this order. The second differs from the
    // first by one "!" only, to show that the text is compared whole.
    Scripted worker({"2 err the document needs its password", "2 err the document needs its password!",
                     "2 err no such file"});
    worker.open();  // the first open line of every script
    // An empty password sends the same request as a plain open. The error text is unchanged, but
    // its kind becomes PermissionDenied, which tells a caller to ask for a password.
    auto locked = worker.client().open_with_password("file:///tmp/s.odt", "");
    EXPECT_EQ(locked.error(),
              vorn::Error(vorn::ErrorKind::PermissionDenied, "the document needs its password"));
    // Only that exact text asks for a password; every other failure comes back unchanged.
    EXPECT_EQ(worker.client().open_with_password("file:///tmp/s.odt", "pw").error(),
              vorn::Error::other("the document needs its password!"));
    EXPECT_EQ(worker.client().open("file:///tmp/s.odt").error(), vorn::Error::other("no such file"));
    EXPECT_EQ(worker.sent(), (std::vector<Sent>{sent_of(OpenRequest{"file:///tmp/s.odt", ""}),
                                                sent_of(OpenRequest{"file:///tmp/s.odt", "pw"}),
                                                sent_of(OpenRequest{"file:///tmp/s.odt", ""})}));
}

TEST(DocHandle, AFailedCloseKeepsTheDocumentInTheFeed) {
    Scripted worker({"5 err the document is busy"});
    DocHandle h = worker.open();
    // The single error line is used up by this close. The second close below finds no line, gets
    // an empty reply and succeeds, which also shows that the handle can still be used after a
    // failed close.
    EXPECT_EQ(h.close(worker.client()), vorn::fail(vorn::Error::other("the document is busy")));
    EXPECT_TRUE(in_feed(worker.client(), kScriptedDoc));
    EXPECT_TRUE(h.close(worker.client()));
    EXPECT_FALSE(in_feed(worker.client(), kScriptedDoc));
}

TEST(DocHandle, TheAuthorIsKeptEvenWhenRefused) {
    logging::capture_log::capture("trace");
    Scripted worker({"27 err no author today"});
    // author() is answered from what the client holds: the record below has the two requests of
    // set_author and none for reading the name.
    EXPECT_EQ(worker.client().author(), std::nullopt);
    // The worker refuses and the caller gets the error, yet the client holds the new name
    // afterwards. A caller can't take a failure here to mean that the old name is still set.
    EXPECT_EQ(worker.client().set_author("Ann"), vorn::fail(vorn::Error::other("no author today")));
    EXPECT_EQ(worker.client().author(), "Ann");
    EXPECT_TRUE(worker.client().set_author("Bo"));
    EXPECT_EQ(worker.client().author(), "Bo");
    EXPECT_EQ(worker.sent(),
              (std::vector<Sent>{sent_of(AuthorRequest{"Ann"}), sent_of(AuthorRequest{"Bo"})}));
    EXPECT_TRUE(logged(logging::Level::Info, "vorn_lok::client", "lok: the author is set"));
}

TEST(DocHandle, RepliesAreRead) {
    vorn_ipc::PayloadBuilder tile;
    tile.put_u64(9);
    tile.put_raw(Bytes{1, 2, 3, 4, 5});  // not canvas width x height x 4: passed on unchecked
    // Lines are used in order within a kind, so the calls below must keep the order of the lines
    // that share a kind: the first line of kind 3 is for document_size, the other three are for
    // size_and_zoom. The order between different kinds is free.
    Scripted worker({
        ok(3, DocumentSizeReply{5000, 7000, 256, -3840}), ok(3, DocumentSizeReply{5000, 7000, 256, -3840}),
        ok(3, DocumentSizeReply{5000, 7000, std::int64_t{1} << 31, 3840}),
        ok(3, DocumentSizeReply{5000, 7000, 256, -(std::int64_t{1} << 31) - 1}),
        fmt::format("12 ok {}", hex(tile.bytes())), ok_u64(36, ~std::uint64_t{0}), ok_u64(36, 3),
        ok_u64(34, 42),
        ok(16, CopyReply{{{"text/plain;charset=utf-8", bytes_of("hi")}, {"image/png", {0x89}}}}),
        ok(19, CommandValuesReply{R"({"actions": []})"}),
        ok(20, PageRectsReply{"284, 284, 12240, 15840; 284, 16408, 12240, 15840"}),
        ok(20, PageRectsReply{"284, 284, 12240, 15840; 284, x"}),
        "24 ok 0102030405",  // an empty reply's payload is ignored
    });
    EngineClient& c = worker.client();
    DocHandle h = worker.open();
    // A value unlike the 42 the worker reports, so that the revision read below shows a change.
    h.revision_stamp = 5;
    EXPECT_EQ(h.document_size(c), (DocSize{5000, 7000}));
    EXPECT_EQ(h.size_and_zoom(c), (SizeAndZoom{5000, 7000, 256, -3840}));
    // The last two numbers of the size reply travel as 64 bits and must fit a signed 32-bit range.
    // 1 << 31 is 2147483648, one above the maximum, and -(1 << 31) - 1 is -2147483649, one below
    // the minimum. Either one fails the read instead of being cut to a wrong value.
    const vorn::Error out_of_range = vorn::Error::other("out of range integral type conversion attempted");
    EXPECT_EQ(h.size_and_zoom(c).error(), out_of_range);
    EXPECT_EQ(h.size_and_zoom(c).error(), out_of_range);
    EXPECT_EQ(h.paint_tile(c, 0, 0, 3840, 3840, 256, 256), (TileReply{9, {1, 2, 3, 4, 5}}));
    // The reply is one number with a reserved value: all bits set gives {true, 0}, and any other
    // number, like the 3 below, is handed on as {false, 3}.
    EXPECT_EQ(h.step_part(c, 1, std::nullopt), (PartStep{true, 0}));
    EXPECT_EQ(h.step_part(c, 1, std::nullopt), (PartStep{false, 3}));
    // revision() leaves h as it is and returns a copy that differs in the stamp alone. The caller
    // has to keep that copy to work with the new revision.
    DocHandle stamped = h;
    stamped.revision_stamp = 42;
    EXPECT_EQ(h.revision(c), stamped);
    EXPECT_EQ(h.copy(c),
              (std::vector<Flavour>{{"text/plain;charset=utf-8", bytes_of("hi")}, {"image/png", {0x89}}}));
    EXPECT_EQ(h.command_values(c, ".uno:Undo"), R"({"actions": []})");
    EXPECT_EQ(h.page_rects(c), (std::vector<TwipRect>{{284, 284, 12240, 15840}, {284, 16408, 12240, 15840}}));
    // Rects are split at ";" and their numbers at ",". One bad rect fails the whole reply although
    // the first was good, and the error quotes it without the space before it.
    EXPECT_EQ(h.page_rects(c).error().message, "a bad page rect: 284, x");
    EXPECT_TRUE(h.set_part(c, 1));
}

TEST(DocHandle, ShortRepliesAreInvalidData) {
    const vorn::Error short_frame = vorn::Error::invalid_data("a short frame");
    // Each reply ends too early: eight bytes are too few for the four values of a size, one byte
    // for the number before a tile's pixels, and nothing or two bytes for a 64-bit number. All of
    // them must give the same error instead of a partly filled result.
    Scripted worker({"3 ok 0100000000000000", "12 ok 01", "34 ok", "36 ok 0000", "16 ok 0100000000000000"});
    EngineClient& c = worker.client();
    DocHandle h = worker.open();
    EXPECT_EQ(h.document_size(c).error(), short_frame);
    EXPECT_EQ(h.paint_tile(c, 0, 0, 1, 1, 1, 1).error(), short_frame);
    EXPECT_EQ(h.revision(c).error(), short_frame);
    EXPECT_EQ(h.step_part(c, 1, std::nullopt).error(), short_frame);
    EXPECT_EQ(h.copy(c).error(), short_frame);
}

TEST(DocHandle, ATileArrivesAsTheWorkerSentItWhateverItsSize) {
    // Far more than the 262144 bytes of a 256 x 256 canvas at four bytes a pixel, and not a
    // multiple of 4096, so a reader that goes by the canvas size or by whole blocks would be
    // caught.
    Bytes pixels(700'000);
    // i * 31 alone repeats every 256 bytes, so a lost or swapped block would go unseen. Adding i
    // >> 12 shifts the pattern by one for each 4096 bytes: byte 0 is 0 and byte 4096 is 1. The
    // shift reaches 170 at most, so it never comes round to 0 again.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    // A large tile, an empty one and an error in turn, then a reply of another kind, to show that
    // none of the three leaves bytes behind for the next read.
    Scripted worker({ok(12, TileReply{9, pixels}), ok(12, TileReply{4, {}}), "12 err bad tile geometry",
                     ok(3, DocumentSizeReply{5000, 7000})});
    EngineClient& c = worker.client();
    DocHandle h = worker.open();
    EXPECT_EQ(h.paint_tile(c, 0, 0, 3840, 3840, 256, 256), (TileReply{9, pixels}));
    EXPECT_EQ(h.paint_tile(c, 0, 0, 3840, 3840, 256, 256), (TileReply{4, {}}));
    EXPECT_EQ(h.paint_tile(c, 0, 0, 3840, 3840, 256, 256).error(), vorn::Error::other("bad tile geometry"));
    // The next reply is read whole again.
    EXPECT_EQ(h.document_size(c), (DocSize{5000, 7000}));
}

TEST(DocHandle, ADragStopsAtAFailedStart) {
    Scripted worker({"21 err no graphic is selected"});
    DocHandle h = worker.open();
    // The error of the start is returned as it is. The record below has the request with 0 and
    // none with 1, as there is no drag to end.
    EXPECT_EQ(h.drag_graphic(worker.client(), 1, 2, 3, 4),
              vorn::fail(vorn::Error::other("no graphic is selected")));
    EXPECT_EQ(worker.sent(), std::vector<Sent>{sent_of(GraphicSelectionRequest{kScriptedDoc, 0, 1, 2})});
}

// ---- Named commands ----

TEST(RunCommands, NothingIsSentUnlessEveryCommandIsValid) {
    Scripted worker({});
    DocHandle h = worker.open();
    struct Case {
        std::vector<CommandCall> calls;
        // An empty message stands for an error whose text is not pinned; the loop then checks only
        // that the call failed.
        vorn::Error error;
    };
    // The bad call stands after valid ones in both cases, so the whole list must be checked before
    // the first command goes out. The first case also has a numbered item, and even its revision
    // check must not be sent.
    const Case cases[] = {
        {{{"format.bold", {}}, {"no.such", {}}, {"table.border", {"row", "2", "-300"}}, {"edit.undo", {}}},
         vorn::Error::invalid_input("no command no.such")},
        {{{"format.bold", {}}, {"table.border", {"row", "1000", "0"}}}, vorn::Error()},
    };
    for (const Case& c : cases) {
        auto ran = h.run_commands(worker.client(), c.calls);
        ASSERT_FALSE(ran.has_value());
        if (!c.error.message.empty()) {
            EXPECT_EQ(ran.error(), c.error);
        }
        EXPECT_EQ(worker.sent(), std::vector<Sent>{}) << ran.error().message;
    }
    // An empty list does nothing.
    EXPECT_TRUE(h.run_commands(worker.client(), {}));
    EXPECT_EQ(worker.sent(), std::vector<Sent>{});
}

TEST(RunCommands, NumberedItemsAreCheckedAgainstTheRevisionFirst) {
    // There is one line of kind 33, so only the first run is refused as stale; the second gets an
    // empty reply, which passes the check. Of the two lines of kind 14 the first lets format.bold
    // through and the second fails table.border.
    Scripted worker(
        {"33 err stale: document 7 is at 6, not 5", "14 ok", "14 err the table has no border there"});
    DocHandle h = worker.open();
    // The stamp in the handle is the revision the caller's item numbers refer to, and it is what
    // the check sends.
    h.revision_stamp = 5;
    const std::vector<CommandCall> calls = {
        {"format.bold", {}}, {"table.border", {"row", "2", "-300"}}, {"edit.undo", {}}};
    // Refused as stale: no command goes out.
    EXPECT_EQ(h.run_commands(worker.client(), calls),
              vorn::fail(vorn::Error::other("stale: document 7 is at 6, not 5")));
    EXPECT_EQ(worker.sent(), std::vector<Sent>{sent_of(RequireRevisionRequest{kScriptedDoc, 5})});
    // At the revision: the commands go out in order by their ids, up to the first that fails.
    EXPECT_EQ(h.run_commands(worker.client(), calls),
              vorn::fail(vorn::Error::other("the table has no border there")));
    // edit.undo is missing, since the run ended at the failed table.border. The format.bold before
    // it has already been carried out by then and is not taken back.
    EXPECT_EQ(
        worker.sent(),
        (std::vector<Sent>{sent_of(RequireRevisionRequest{kScriptedDoc, 5}),
                           sent_of(CommandRequest{kScriptedDoc, "format.bold", {}}),
                           sent_of(CommandRequest{kScriptedDoc, "table.border", {"row", "2", "-300"}})}));
    // Without a numbered item there is no revision check; "-1" names no item.
    const std::vector<CommandCall> unnumbered = {{"paragraph.tab", {"-1", "100", "false"}}};
    EXPECT_TRUE(h.run_commands(worker.client(), unnumbered));
    EXPECT_EQ(
        worker.sent(),
        std::vector<Sent>{sent_of(CommandRequest{kScriptedDoc, "paragraph.tab", {"-1", "100", "false"}})});
}

// ---- Clipboard ----

// A clipboard served, like the system clipboard, by a "UI thread" that may be waiting for the worker lock
// itself: it takes the lock briefly before it answers. A call made while the caller holds the lock is never
// answered in the real program; here it gives up after a deadline and records that it was blocked.
class UiClipboard : public Clipboard {
  public:
    // Keeps a reference only, so the lock must be declared before the clipboard and live longer.
    explicit UiClipboard(WorkerLock& lock) : lock_(lock) {}

    // reads counts the calls that were answered, including those that then return read_error, but
    // not those that gave up while blocked.
    vorn::Result<ClipboardContent> read() override {
        if (!ui_thread_answers()) return vorn::fail(vorn::Error::other("the UI thread never answered"));
        ++reads;
        if (read_error) return vorn::fail(*read_error);
        return content;
    }
    // An injected error returns before the write is stored, so writes holds just the contents that
    // reached the clipboard.
    vorn::Status write(const ClipboardWrite& w) override {
        if (!ui_thread_answers()) return vorn::fail(vorn::Error::other("the UI thread never answered"));
        if (write_error) return vorn::fail(*write_error);
        writes.push_back(w);
        return {};
    }

    ClipboardContent content;
    std::optional<vorn::Error> read_error;
    std::optional<vorn::Error> write_error;
    std::vector<ClipboardWrite> writes;
    int reads = 0;
    // Stays true once set, so one check at the end of a test covers each call made in it.
    bool blocked = false;

  private:
    // Takes the lock on another thread, as the real UI thread would. If the caller holds it, the
    // task can't finish and the wait runs out after two seconds; otherwise it is ready almost at
    // once. Without launch::async the task could be deferred and would never become ready.
    bool ui_thread_answers() {
        auto ui = std::async(std::launch::async, [this] { lock_.with([](auto&) {}); });
        if (ui.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
        blocked = true;
        // The destructor of a future from std::async waits for its task. Letting it go here would
        // hang, because the caller still holds the lock the task is waiting for.
        stuck_.push_back(std::move(ui));  // it finishes once the caller lets go of the lock
        return false;
    }
    WorkerLock& lock_;
    // Destroying the clipboard waits for these tasks, so the lock must be free by then and must
    // still exist.
    std::vector<std::future<void>> stuck_;
};

struct Locked {
    // Moves the client out of the Scripted into the lock the clipboard functions take. Documents
    // must be opened before this, as the Scripted has no client afterwards.
    explicit Locked(Scripted& worker) : lock(std::string(kWorkerLockName), worker.take()) {}
    EngineClient& client() { return *lock.unguarded(); }
    WorkerLock lock;
};

TEST(Clipboard, AHandleOfAnotherWorkerIsRefusedBeforeTheClipboardIsUsed) {
    Scripted first({});
    Scripted second({});
    DocHandle h = first.open();
    const auto foreign =
        vorn::fail(vorn::Error(vorn::ErrorKind::NotFound, "a document of another lok worker"));
    Locked locked(second);
    UiClipboard clipboard(locked.lock);
    // An empty clipboard sends nothing even for a good handle, and text would be sent. Both must
    // give the same error, so the handle has to be checked before the content matters.
    for (auto kind : {ClipboardContent::Kind::Empty, ClipboardContent::Kind::Text}) {
        clipboard.content.kind = kind;
        EXPECT_EQ(h.paste_clipboard(locked.lock, clipboard), foreign);
    }
    // The cut is asked for as well, so the empty records below cover both the copy and the cut
    // request.
    EXPECT_EQ(h.copy_to_clipboard(locked.lock, clipboard, true), foreign);
    EXPECT_EQ(clipboard.reads, 0);
    EXPECT_TRUE(clipboard.writes.empty());
    EXPECT_EQ(second.sent(), std::vector<Sent>{});
    EXPECT_EQ(first.sent(), std::vector<Sent>{});
}

TEST(Clipboard, TheDoubleNoticesACallUnderTheWorkerLock) {
    WorkerLock lock{std::string(kWorkerLockName)};
    UiClipboard clipboard(lock);
    // Breaks the rule on purpose: read() runs while this thread holds the lock, so it gives up
    // after its two seconds. It gives the checks that blocked is false in the other tests their
    // meaning.
    lock.with([&](auto&) { (void)clipboard.read(); });
    EXPECT_TRUE(clipboard.blocked);
}

TEST(Clipboard, PasteSendsTheFlavourTheClipboardHolds) {
    using Kind = ClipboardContent::Kind;
    struct Case {
        ClipboardContent content;
        std::vector<Sent> sends;
    };
    // HTML is sent alone, without the text that came with it. An empty clipboard sends nothing and
    // still counts as success.
    const Case cases[] = {
        {{Kind::Text, "", "plain", ""},
         {sent_of(PasteRequest{kScriptedDoc, "text/plain;charset=utf-8", bytes_of("plain")})}},
        {{Kind::Html, "<b>x</b>", "x", ""},
         {sent_of(PasteRequest{kScriptedDoc, "text/html", bytes_of("<b>x</b>")})}},
        {{Kind::Image, "", "", "\x89PNG"},
         {sent_of(PasteRequest{kScriptedDoc, "image/png", bytes_of("\x89PNG")})}},
        {{Kind::Empty, "", "", ""}, {}},
    };
    Scripted worker({});
    DocHandle h = worker.open();
    Locked locked(worker);
    UiClipboard clipboard(locked.lock);
    for (const Case& c : cases) {
        clipboard.content = c.content;
        EXPECT_TRUE(h.paste_clipboard(locked.lock, clipboard));
        EXPECT_EQ(worker.sent(), c.sends);
    }
    // The kind set here is NotFound, but the paste reports a plain error with the same text.
    // Callers can't tell clipboard failures apart by kind.
    clipboard.read_error = vorn::Error(vorn::ErrorKind::NotFound, "the clipboard reads: no display");
    EXPECT_EQ(h.paste_clipboard(locked.lock, clipboard),
              vorn::fail(vorn::Error::other("the clipboard reads: no display")));
    EXPECT_EQ(worker.sent(), std::vector<Sent>{});
    // Four cases and the failing read, one read for each paste.
    EXPECT_EQ(clipboard.reads, 5);
    EXPECT_FALSE(clipboard.blocked);
}

TEST(Clipboard, CopyWritesTheClipboardThenCuts) {
    const Flavour text{"text/plain;charset=utf-8", bytes_of("plain")};
    const Flavour html{"text/html", bytes_of("<p>plain</p>")};
    // Both kinds are used in order across the whole test. The five copies each take a line of kind
    // 16, and only the first and fourth reach a cut. A cut sent by mistake in between would use up
    // the error line and upset the later checks.
    Scripted worker({ok(16, CopyReply{{html, text}}), ok(16, CopyReply{{{"text/rtf", bytes_of("{\\rtf}")}}}),
                     ok(16, CopyReply{{text}}), ok(16, CopyReply{{text}}), "18 ok",
                     "18 err nothing is selected", "16 err the copy broke"});
    DocHandle h = worker.open();
    Locked locked(worker);
    UiClipboard clipboard(locked.lock);

    // HTML with the text as its alternative and the copy id appended; the cut follows the write.
    auto id = h.copy_to_clipboard(locked.lock, clipboard, true);
    // The outer result tells whether the copy worked, and the optional inside whether it has an
    // id. That is why both are checked before the id itself is read.
    ASSERT_TRUE(id) << id.error().message;
    ASSERT_TRUE(*id);
    EXPECT_TRUE(id->value().starts_with(fmt::format("{}-", ::getpid())));
    ASSERT_EQ(clipboard.writes.size(), 1u);
    // The reply lists the HTML first and the text second, and each ends up in its own field. The
    // id in the marker is the one returned, so a later reader of the clipboard can match the two.
    EXPECT_EQ(clipboard.writes[0],
              (ClipboardWrite{ClipboardWrite::Kind::Html, "plain",
                              fmt::format("<p>plain</p><!--vorn-copy:{}-->", **id), ""}));
    EXPECT_EQ(worker.sent(),
              (std::vector<Sent>{sent_of(CopyRequest{kScriptedDoc}), sent_of(CutRequest{kScriptedDoc})}));

    // Only flavours of other types: nothing is written, no cut is sent although asked for, no id.
    auto none = h.copy_to_clipboard(locked.lock, clipboard, true);
    ASSERT_TRUE(none) << none.error().message;
    // Nothing to write is a success without an id, not an error.
    EXPECT_EQ(*none, std::nullopt);
    EXPECT_EQ(clipboard.writes.size(), 1u);
    EXPECT_EQ(worker.sent(), std::vector<Sent>{sent_of(CopyRequest{kScriptedDoc})});

    // A failed write is reported as the clipboard's text, and nothing is cut.
    clipboard.write_error =
        vorn::Error(vorn::ErrorKind::InvalidData, "the system clipboard opens: no display");
    EXPECT_EQ(h.copy_to_clipboard(locked.lock, clipboard, true).error(),
              vorn::Error::other("the system clipboard opens: no display"));
    // The copy request alone: cutting after a failed write would lose the selection with no copy
    // of it anywhere.
    EXPECT_EQ(worker.sent(), std::vector<Sent>{sent_of(CopyRequest{kScriptedDoc})});
    // Without this the next copy would fail at the write and never get to its cut.
    clipboard.write_error.reset();

    // A failed cut is reported; the clipboard already holds the copy.
    EXPECT_EQ(h.copy_to_clipboard(locked.lock, clipboard, true).error(),
              vorn::Error::other("nothing is selected"));
    EXPECT_EQ(clipboard.writes.back(), (ClipboardWrite{ClipboardWrite::Kind::Text, "plain", "", ""}));
    EXPECT_EQ(worker.sent(),
              (std::vector<Sent>{sent_of(CopyRequest{kScriptedDoc}), sent_of(CutRequest{kScriptedDoc})}));

    // A failed copy writes nothing.
    EXPECT_EQ(h.copy_to_clipboard(locked.lock, clipboard, false).error(),
              vorn::Error::other("the copy broke"));
    // The first and the fourth copy. The others had no usable flavour, a failed write or a failed
    // copy request.
    EXPECT_EQ(clipboard.writes.size(), 2u);
    EXPECT_FALSE(clipboard.blocked);
}

TEST(Clipboard, TheCopyChoosesImageHtmlOrText) {
    using Kind = ClipboardWrite::Kind;
    // The byte ff is never valid in UTF-8. On the way to the clipboard it becomes the replacement
    // character, the bytes ef bf bd expected in the "image and text" case.
    const Flavour text{"text/plain;charset=utf-8", bytes_of("t\xff")};
    const Flavour text2{"text/plain;charset=utf-8", bytes_of("second")};
    const Flavour html{"text/html", bytes_of("<i>h</i>")};
    // The hex escape ends before the P, which is no hex digit, so the string is the byte 89
    // followed by "PNG".
    const Flavour png{"image/png", bytes_of("\x89PNG")};
    const Flavour png2{"image/png", bytes_of("other")};
    const Flavour other{"text/rtf", bytes_of("{}")};
    struct Case {
        const char* name;
        std::vector<Flavour> flavours;
        std::optional<ClipboardWrite> write;  // html without its marker
    };
    // An image wins when there is no plain text, even next to HTML; with text beside it, the text
    // is taken. HTML carries any text as its alternative. Of several flavours of one type the
    // first counts: png before png2, and text2 before text.
    const Case cases[] = {
        {"image alone", {other, png, png2}, ClipboardWrite{Kind::Png, "", "", "\x89PNG"}},
        {"image and text", {png, text}, ClipboardWrite{Kind::Text, "t\xef\xbf\xbd", "", ""}},
        {"image and html", {png, html}, ClipboardWrite{Kind::Png, "", "", "\x89PNG"}},
        {"html and text", {html, text2, text}, ClipboardWrite{Kind::Html, "second", "<i>h</i>", ""}},
        {"html alone", {html}, ClipboardWrite{Kind::Html, "", "<i>h</i>", ""}},
        {"text alone", {text2, text}, ClipboardWrite{Kind::Text, "second", "", ""}},
        {"other types", {other}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto copy = clipboard_copy_of(c.flavours);
        ASSERT_EQ(copy.has_value(), c.write.has_value()) << c.name;
        if (!copy) continue;
        // Only a write of HTML gets an id, since the marker that carries it is an HTML comment.
        EXPECT_EQ(copy->copy_id.has_value(), c.write->kind == Kind::Html) << c.name;
        ClipboardWrite expected = *c.write;
        // The id differs from run to run, so the marker is built from the one returned.
        if (copy->copy_id) expected.html += fmt::format("<!--vorn-copy:{}-->", *copy->copy_id);
        EXPECT_EQ(copy->write, expected) << c.name;
    }
}

TEST(Clipboard, ASelectionInsideOneParagraphTravelsAsTheRunItIs) {
    // The engine's HTML of a selection, as it writes it: the body is the selection's whole blocks.
    const std::string head =
        "<!DOCTYPE html>\n<html>\n<head><style>p { margin: 0 }</style></head>\n"
        "<body lang=\"en-US\" dir=\"ltr\">";
    const std::string tail = "\n</body>\n</html>";
    struct Case {
        const char* name;
        std::string text;
        std::string body;
        std::string sent;  // the body that goes to the clipboard
    };
    // When the body is one paragraph or heading around the selected text, its tags go and the run
    // inside stays with its own markup. Line breaks next to the tags go too, but a space belongs
    // to the text: "<p>\n <b>bravo</b></p>" becomes " <b>bravo</b>". Two paragraphs, a table, a
    // preformatted block or an empty text leave the HTML as it is.
    const Case cases[] = {
        {"a word", "bravo", "<p style=\"line-height: 100%\">\nbravo</p>", "bravo"},
        {"bold, with its space", " bravo", "<p style=\"a\">\n <b>bravo</b></p>", " <b>bravo</b>"},
        {"break before the end tag", "bravo ", "<p>\n<b>bravo </b>\n</p>", "<b>bravo </b>"},
        {"from a heading", "bravo", "<h1 class=\"western\">\n<span>bravo</span></h1>", "<span>bravo</span>"},
        {"windows line breaks", "x", "<p>\r\nx\r\n</p>", "x"},
        // More than a run, or not the engine's shape: as written.
        {"two paragraphs", "pha\nbra", "<p>\npha</p>\n<p>\nbra</p>", "<p>\npha</p>\n<p>\nbra</p>"},
        {"a table", "bravo", "<table><tr><td><p>bravo</p></td></tr></table>",
         "<table><tr><td><p>bravo</p></td></tr></table>"},
        {"a preformatted block", "bravo", "<pre>bravo</pre>", "<pre>bravo</pre>"},
        {"no text", "", "<p>\nbravo</p>", "<p>\nbravo</p>"},
    };
    for (const Case& c : cases) {
        const std::vector<Flavour> flavours = {{"text/html", bytes_of(head + c.body + tail)},
                                               {"text/plain;charset=utf-8", bytes_of(c.text)}};
        auto copy = clipboard_copy_of(flavours);
        ASSERT_TRUE(copy && copy->copy_id) << c.name;
        // The white space around a block that went is dropped with it, and that after the body.
        const std::string rest = c.sent == c.body ? tail : "</body></html>";
        EXPECT_EQ(copy->write.html,
                  fmt::format("{}{}{}<!--vorn-copy:{}-->", head, c.sent, rest, *copy->copy_id))
            << c.name;
        // The reshaping touches the HTML only; the text alternative keeps its spaces and line
        // breaks.
        EXPECT_EQ(copy->write.text, c.text) << c.name;
    }
    // HTML without a body is left alone.
    const std::vector<Flavour> bare = {{"text/html", bytes_of("<p>plain</p>")},
                                       {"text/plain;charset=utf-8", bytes_of("plain")}};
    auto copy = clipboard_copy_of(bare);
    ASSERT_TRUE(copy && copy->copy_id);
    // The id is still appended, straight after the last tag.
    EXPECT_EQ(copy->write.html, fmt::format("<p>plain</p><!--vorn-copy:{}-->", *copy->copy_id));
}

TEST(Clipboard, HtmlCopiesAreNumberedInTurn) {
    const std::vector<Flavour> html = {{"text/html", bytes_of("<p/>")}};
    auto first = clipboard_copy_of(html);
    auto second = clipboard_copy_of(html);
    ASSERT_TRUE(first && first->copy_id && second && second->copy_id);
    std::string prefix = fmt::format("{}-", ::getpid());
    ASSERT_TRUE(first->copy_id->starts_with(prefix));
    ASSERT_TRUE(second->copy_id->starts_with(prefix));
    // Other tests in the same process may have made HTML copies before, so the number is read from
    // the first id and the second is compared with it. If the first ends in 4, the second must end
    // in 5.
    std::uint64_t n = std::stoull(first->copy_id->substr(prefix.size()));
    EXPECT_EQ(*second->copy_id, fmt::format("{}{}", prefix, n + 1));
}

// ---- The geometry read ----

TEST(ReadViewGeometry, TakesTheLockAndStopsAtTheFirstFailure) {
    // Two size replies but only one with page rects: the second size request is refused, so the
    // second read must end before it asks for rects.
    Scripted worker({ok(3, DocumentSizeReply{12240, 15840, 256, 3840}),
                     ok(20, PageRectsReply{"284, 284, 12240, 15840"}), "3 err no such document"});
    DocHandle h = worker.open();
    Locked locked(worker);
    EXPECT_EQ(read_view_geometry(locked.lock, h),
              (DocGeometry{{12240, 15840, 256, 3840}, {{284, 284, 12240, 15840}}}));
    EXPECT_EQ(read_view_geometry(locked.lock, h).error(), vorn::Error::other("no such document"));
    // Three requests, not four: one full read of size and then rects, and one that stopped after
    // the size.
    EXPECT_EQ(worker.sent(), (std::vector<Sent>{sent_of(DocumentSizeRequest{kScriptedDoc}),
                                                sent_of(PageRectsRequest{kScriptedDoc}),
                                                sent_of(DocumentSizeRequest{kScriptedDoc})}));
}

TEST(ReadViewGeometry, NeedsARunningClient) {
    // A lock made without a client stands for a worker that isn't running. The read reports that
    // as an error, although the handle is empty as well.
    WorkerLock empty{std::string(kWorkerLockName)};
    EXPECT_EQ(read_view_geometry(empty, DocHandle{}).error(),
              vorn::Error(vorn::ErrorKind::NotFound, "no lok worker runs"));
}

TEST(ReadViewGeometryDeathTest, APoisonedWorkerLockStopsTheProgram) {
    // The threadsafe style runs the test again from its start in a new process instead of going on
    // in a plain fork, which is unreliable once the program has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WorkerLock lock{std::string(kWorkerLockName)};
    lock.mutex().poison();
    // The lock holds no client either, but the poisoning must win: the program ends with this text
    // instead of returning the "no lok worker runs" error.
    EXPECT_DEATH((void)read_view_geometry(lock, DocHandle{}), "the worker lock was poisoned");
}

}  // namespace
