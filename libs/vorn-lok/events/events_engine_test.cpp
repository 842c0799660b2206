// The event side against the installed engine: the built worker runs as a child with pipes on its three
// streams, and every frame it writes is kept in arrival order, so a test can tell where a document's state
// records fall relative to the replies.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/worker.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/client/frames.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorn_lok::client;

// A text document with modified and plain text, a table and a second page.
constexpr const char* kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
 <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="modified"/></style:style>
 <style:style style:name="P" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:body><office:text>
 <text:p><text:span text:style-name="B">Bold start</text:span> then plain text.</text:p>
 <table:table table:name="T"><table:table-column table:number-columns-repeated="2"/>
  <table:table-row><table:table-cell><text:p>a</text:p></table:table-cell><table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>
 </table:table>
 <text:p text:style-name="P">Second page.</text:p>
</office:text></office:body></office:document>
)";

using vorn_test_support::WorkerChild;
using vorn_test_support::WorkerFrame;

std::string error_text(const WorkerFrame& reply) {
    auto error = ErrorReply::decode(reply.payload);
    return error ? error->message : std::string();
}

TEST(EventsEngine, RecordsFollowTheRepliesThatCausedThem) {
    fs::path root = fs::temp_directory_path() / fmt::format("vorn-events-test-{}", ::getpid());
    fs::remove_all(root);
    fs::create_directories(root / "profile");
    fs::path doc_path = root / "events.fodt";
    std::ofstream(doc_path) << kDocument;
    {
        WorkerChild w(fs::canonical(root / "profile"));
        ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();

        std::size_t opened =
            w.request(RequestKind::Open, OpenRequest{vorn_ipc::file_url(doc_path), ""}.encode()).at;
        WorkerFrame reply = w.frame(opened);
        ASSERT_EQ(reply.kind, 100);
        std::uint64_t doc = OpenReply::decode(reply.payload).value().doc;
        EXPECT_EQ(w.records_before(opened, doc), 0u);

        // Loading paints, places the cursor and reports the commands' states: all of it after the open reply.
        auto modified_status = [](const DocState& s) {
            return std::find_if(s.state_changes.begin(), s.state_changes.end(),
                                [](const StateChange& c) { return c.command == ".uno:ModifiedStatus"; });
        };
        auto loaded = w.records_after(opened, doc, [&](const DocState& s) {
            return s.invalidations > 0 && s.cursor && modified_status(s) != s.state_changes.end();
        });
        ASSERT_TRUE(loaded) << w.log();
        EXPECT_TRUE(loaded->invalidate_all || !loaded->invalid_rects.empty());
        EXPECT_TRUE(loaded->notices.empty()) << loaded->notices.front();
        // The sidebar's many dialog-channel updates are no dialogs; the empty table report is no table.
        EXPECT_TRUE(loaded->closed_dialogs.empty()) << loaded->closed_dialogs.front();
        EXPECT_FALSE(loaded->table);
        EXPECT_GT(loaded->cursor->height, 0);
        EXPECT_EQ(loaded->revision, 0u);
        auto modified = modified_status(*loaded);
        EXPECT_EQ(modified->state, "false");

        // A command's effects come after its reply: selecting everything reports a text selection, making it
        // bold the new state of ".uno:Bold" and a repaint, and the records carry the raised revision.
        std::size_t selected =
            w.request(RequestKind::Command, CommandRequest{doc, "edit.select_all", {}}.encode()).at;
        ASSERT_EQ(w.frame(selected).kind, 100) << error_text(w.frame(selected));
        auto selection =
            w.records_after(selected, doc, [](const DocState& s) { return !s.selection.empty(); });
        ASSERT_TRUE(selection) << w.log();
        std::size_t bold =
            w.request(RequestKind::Command, CommandRequest{doc, "format.bold", {}}.encode()).at;
        ASSERT_EQ(w.frame(bold).kind, 100) << error_text(w.frame(bold));
        auto bold_on = [](const DocState& s) {
            return std::find(s.state_changes.begin(), s.state_changes.end(),
                             StateChange{".uno:Bold", "true"}) != s.state_changes.end();
        };
        // The state as the feed held it when the reply came; late reports of the selection may still follow.
        auto before_bold = w.records_between(opened, bold, doc);
        ASSERT_TRUE(before_bold);
        EXPECT_FALSE(bold_on(*before_bold));
        auto bolded = w.records_after(bold, doc, [&](const DocState& s) {
            return s.invalidations > before_bold->invalidations && bold_on(s);
        });
        ASSERT_TRUE(bolded) << w.log();
        std::size_t revision = w.request(RequestKind::Revision, encode_doc(doc)).at;
        std::uint64_t now = RevisionReply::decode(w.frame(revision).payload).value().revision;
        EXPECT_GT(now, 0u);
        EXPECT_EQ(bolded->revision, now);

        // The cursor moved up into the two-column table reports the table's geometry (one column border), and
        // moved down out of it the empty table report, which is no table.
        std::size_t up = w.request(RequestKind::Key, KeyRequest{doc, 0, 1025}.encode()).at;
        ASSERT_EQ(w.frame(up).kind, 100) << error_text(w.frame(up));
        auto in_table = w.records_after(up, doc, [](const DocState& s) { return s.table.has_value(); });
        ASSERT_TRUE(in_table && in_table->table) << w.log();
        EXPECT_EQ(in_table->table->columns.entries.size(), 1u);
        EXPECT_GT(in_table->table->columns.right, in_table->table->columns.left);
        EXPECT_TRUE(in_table->notices.empty()) << in_table->notices.front();
        // The caption command opens the engine's dialog: it is closed at once, once, and its title comes in
        // the record after the reply.
        std::size_t caption =
            w.request(RequestKind::Command, CommandRequest{doc, "caption.insert", {"Table", "x"}}.encode())
                .at;
        auto closed_dialog =
            w.records_after(caption, doc, [](const DocState& s) { return !s.closed_dialogs.empty(); });
        ASSERT_TRUE(closed_dialog) << w.log();
        EXPECT_EQ(closed_dialog->closed_dialogs, std::vector<std::string>{"Insert Caption"});
        EXPECT_TRUE(w.wait_for_log("lok: closed kernel dialog ")) << w.log();
        EXPECT_NE(w.log().find(" (Insert Caption)\n"), std::string::npos) << w.log();
        EXPECT_TRUE(w.records_between(opened, caption, doc)->closed_dialogs.empty());

        std::size_t down = w.request(RequestKind::Key, KeyRequest{doc, 0, 1024}.encode()).at;
        ASSERT_EQ(w.frame(down).kind, 100) << error_text(w.frame(down));
        auto left_table = w.records_after(down, doc, [](const DocState& s) { return !s.table; });
        ASSERT_TRUE(left_table && !left_table->table) << w.log();

        // A new tile geometry is a size change, pushed after the reply; the revision is the table's.
        std::size_t area =
            w.request(RequestKind::ViewArea, ViewAreaRequest{doc, 0, 0, 12000, 16000, 256, 3840}.encode()).at;
        ASSERT_EQ(w.frame(area).kind, 100);
        // Counted from the state at the reply, not at load: a slow machine may deliver a size report of the
        // load or the edits late.
        auto before_area = w.records_between(opened, area, doc);
        ASSERT_TRUE(before_area);
        auto zoomed = w.records_after(
            area, doc, [&](const DocState& s) { return s.size_changes >= before_area->size_changes + 1; });
        ASSERT_TRUE(zoomed) << w.log();
        EXPECT_EQ(zoomed->size_changes, before_area->size_changes + 1);
        revision = w.request(RequestKind::Revision, encode_doc(doc)).at;
        EXPECT_EQ(zoomed->revision, RevisionReply::decode(w.frame(revision).payload).value().revision);

        // No record of a closed document follows its close reply.
        std::size_t closed = w.request(RequestKind::Close, encode_doc(doc)).at;
        ASSERT_EQ(w.frame(closed).kind, 100);
        std::size_t bye = w.request(RequestKind::Shutdown, {}).at;
        EXPECT_EQ(w.frame(bye).kind, 100);
        EXPECT_EQ(w.records_before(bye, doc), w.records_before(closed, doc));
        int status = w.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << w.log();
    }
    fs::remove_all(root);
}

}  // namespace
