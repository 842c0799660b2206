// Input, named commands and the clipboard against the installed engine, through one worker.
#include <QBuffer>
#include <QImage>

#include <algorithm>

#include <fmt/format.h>

#include "support/worker.hpp"
#include "vorn-ipc/file_url.hpp"

namespace {

using namespace vorn_test_support;
namespace fs = std::filesystem;
using Reply = WorkerReply;
using namespace vorn_lok::client;

// Both helpers go through the worker's own requests, so a test compares the document's state
// before and after a command without looking into the engine directly.
class Editing : public WorkerSuite {
  protected:
    // The number of steps in the undo list.
    std::size_t undo_steps(std::uint64_t doc) {
        std::string list = values(doc, ".uno:Undo");
        // One "comment" key is counted per listed step, and the search resumes one character past
        // each hit so that none is counted twice. A refused query comes back as a parenthesised
        // message without that key, so it counts as 0 steps, just like an empty history.
        std::size_t steps = 0;
        for (std::size_t at = list.find("\"comment\""); at != std::string::npos;
             at = list.find("\"comment\"", at + 1))
            ++steps;
        return steps;
    }
    Reply paste(std::uint64_t doc, std::string mime, std::string_view data) {
        // The bytes are copied by range and not as a C string, so zero bytes inside a PNG go
        // through.
        return w().send(PasteRequest{doc, std::move(mime), vorn_ipc::Bytes(data.begin(), data.end())});
    }
};

std::string png_bytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // QImage leaves the pixels of a new image uninitialised, so without the fill the encoded bytes
    // could differ from run to run.
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The conversion goes by length, so the zero bytes of the PNG stay in the string.
    return bytes.toStdString();
}

TEST_F(Editing, TypingRaisesTheRevisionAndTheRecordAfterTheReplyShowsIt) {
    std::uint64_t doc = open_text("typing.fodt", "<text:p>Hello</text:p>");
    std::uint64_t before = revision(doc);
    type(doc, "abc");
    // Each typed character raises the revision by one, so "abc" adds three.
    EXPECT_EQ(revision(doc), before + 3);
    // The record may arrive later than the reply, so the test waits for one with the expected
    // revision.
    auto record = w().wait_for_record(doc, [&](const DocState& s) { return s.revision == before + 3; });
    ASSERT_TRUE(record) << "no record shows revision " << before + 3;
    EXPECT_TRUE(command(doc, "edit.select_all").ok());
    // The cursor of a newly opened document stands before the text, so the typed letters come
    // first.
    EXPECT_EQ(selection_text(doc), "abcHello");
}

TEST_F(Editing, ASelectionReadRightAfterKeysSeesThem) {
    std::uint64_t doc = open_text("shift.fodt", "<text:p>Hello</text:p>");
    type(doc, "abc");
    // Shift+Left twice: the read that follows the replies must see both keys.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(w().send(KeyRequest{doc, 0, 0x1402}).ok());
    // After "abc" the cursor stands behind the "c", and the two keys extend the selection over "c"
    // and then "b". A read that overtook the second key would give just "c".
    EXPECT_EQ(selection_text(doc), "bc");
}

TEST_F(Editing, KeysThatCloseTheFrameAreRefusedOnBothKeyPaths) {
    std::uint64_t doc = open_text("keys.fodt", "<text:p>Hello</text:p>");
    // The revision is read again for each key, because the refused requests of the previous pass
    // have already raised it.
    for (std::int64_t key : {0x2210, 0x2216, 0x2303, 0x3210}) {
        std::uint64_t before = revision(doc);
        Reply r = w().send(KeyRequest{doc, 0, key});
        // The message prints the key in decimal: 0x2210 gives "key 8720 closes the kernel's
        // frame".
        EXPECT_EQ(r.error(), fmt::format("key {} closes the kernel's frame", key));
        // The step-part path carries a key too: the same refusal, before anything reaches the engine.
        Reply step = w().send(StepPartRequest{doc, 1, 0, key});
        EXPECT_EQ(step.error(), fmt::format("key {} closes the kernel's frame", key));
        // A refused request still counts: the key request and the step request raise the revision
        // by one each.
        EXPECT_EQ(revision(doc), before + 2);
    }
    EXPECT_TRUE(command(doc, "edit.select_all").ok());
    // The unchanged text shows that none of the refused keys edited the document.
    EXPECT_EQ(selection_text(doc), "Hello");
    // One part: every step answers 0.
    Reply step = w().send(StepPartRequest{doc, 5, 0, 0});
    ASSERT_TRUE(step.ok()) << step.error();
    EXPECT_EQ(StepPartReply::decode(step.payload)->part, 0);
    // The number after the document id selects the kind of event. Accepted requests in these tests
    // use 0 and 2 for text input and 0 to 2 for the mouse, so 1 and 3 fall outside and are refused
    // by the worker with its own message.
    EXPECT_EQ(w().send(TextInputRequest{doc, 1, "x"}).error(), "bad text event");
    EXPECT_EQ(w().send(MouseRequest{doc, 3, 0, 0, 1, 1, 0}).error(), "bad mouse event");
    EXPECT_EQ(w().send(GraphicSelectionRequest{doc, 2, 0, 0}).error(), "bad graphic selection");
    // The id is far above the one just opened, so it names no document, and the request gets an
    // error reply instead of ending the worker.
    EXPECT_EQ(w().send(KeyRequest{doc + 1000, 'a', 0}).error(), "no such document");
}

TEST_F(Editing, TextInputAndMouseReachTheDocument) {
    std::uint64_t doc = open_text("ime.fodt", "<text:p>Hello</text:p>");
    // Two growing pieces of unfinished input are followed by a closing event with the final text.
    // The expected "中文Hello" holds the characters once, so each piece must replace the one before
    // it and not add to it.
    ASSERT_TRUE(w().send(TextInputRequest{doc, 0, "中"}).ok());
    ASSERT_TRUE(w().send(TextInputRequest{doc, 0, "中文"}).ok());
    ASSERT_TRUE(w().send(TextInputRequest{doc, 2, "中文"}).ok());
    // The explicit length 3 keeps the zero byte; built from the literal alone, the string would
    // end after "a" and pass the check.
    EXPECT_EQ(w().send(TextInputRequest{doc, 2, std::string("a\0b", 3)}).error(), "the string holds a NUL");
    // A click at the page's text start puts the cursor there; a move without buttons does not count.
    std::uint64_t before = revision(doc);
    ASSERT_TRUE(w().send(MouseRequest{doc, 2, 1500, 1500, 0, 0, 0}).ok());
    EXPECT_EQ(revision(doc), before);
    ASSERT_TRUE(w().send(MouseRequest{doc, 0, 1500, 1500, 1, 1, 0}).ok());
    ASSERT_TRUE(w().send(MouseRequest{doc, 1, 1500, 1500, 1, 1, 0}).ok());
    // Button down and button up count one each, while the earlier move left the revision at its
    // old value.
    EXPECT_EQ(revision(doc), before + 2);
    EXPECT_TRUE(command(doc, "edit.select_all").ok());
    EXPECT_EQ(selection_text(doc), "中文Hello");
}

TEST_F(Editing, BoldAndTableInsertPassTheirChecks) {
    std::uint64_t doc = open_text("format.fodt", "<text:p>Hello</text:p>");
    ASSERT_TRUE(command(doc, "edit.select_all").ok());
    Reply bold = command(doc, "format.bold");
    EXPECT_TRUE(bold.ok()) << bold.error();
    // The count is taken after bold, so the step that bold added is not mistaken for one of the
    // table's.
    std::size_t steps = undo_steps(doc);
    Reply table = command(doc, "table.insert", {"3", "2"});
    EXPECT_TRUE(table.ok()) << table.error();
    EXPECT_EQ(undo_steps(doc), steps + 1);
    EXPECT_NE(values(doc, ".uno:Undo").find("Insert table"), std::string::npos);
    EXPECT_TRUE(w().wait_for_log("lok-worker: ran table.insert"));
    // The arguments are checked before the engine sees them.
    EXPECT_EQ(command(doc, "table.insert", {"0", "2"}).kind, 101);
    EXPECT_EQ(command(doc, "no.such").error(), "no command no.such");
}

TEST_F(Editing, ColourAndHighlightPassTheirChecksWithOneUndoStepEach) {
    std::uint64_t doc = open_text("colour.fodt", "<text:p>Hello</text:p>");
    ASSERT_TRUE(command(doc, "edit.select_all").ok());
    // The values are colours written as decimal numbers: 16711680 is 0xFF0000 and 65280 is
    // 0x00FF00. The order matters, since the last case needs the highlight set by the one before
    // it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"format.color", "16711680"},
        {"format.highlight", "65280"},
        {"format.highlight", "-1"},  // no highlight, after one: the state moves back to "-1"
    };
    for (const auto& [id, value] : cases) {
        // The count is read anew in each pass, so every case must add exactly one step of its own.
        // The selection made above stays in place for all of them.
        std::size_t steps = undo_steps(doc);
        Reply r = command(doc, id, {value});
        EXPECT_TRUE(r.ok()) << id << " " << value << ": " << r.error();
        EXPECT_EQ(undo_steps(doc), steps + 1) << id << " " << value;
    }
    // The table's bounds still hold.
    EXPECT_EQ(command(doc, "format.color", {"-1"}).kind, 101);
    // 16777216 is 0x1000000, one past the largest 24-bit colour. The lower bounds differ: -1 is
    // refused for the text colour but accepted for the highlight.
    EXPECT_EQ(command(doc, "format.highlight", {"16777216"}).kind, 101);
}

TEST_F(Editing, AFailedCheckIsRolledBackWithTheStepsItAdded) {
    std::uint64_t doc = open_text("rollback.fodt", "<text:p>Hello</text:p>");
    // This gives the history a step that must survive. A rollback that undid too much would take
    // the "x" away too, and the comparisons below would show it.
    type(doc, "x");
    std::string undo_before = values(doc, ".uno:Undo");
    std::size_t steps = undo_steps(doc);
    // 7.4 creates the style but lists it under another name, so the check fails after the engine added
    // its steps.
    Reply r = command(doc, "style.new", {"Default Paragraph Style", "2"});
    EXPECT_EQ(r.error(), "style.new: the style list lacks Default Paragraph Style");
    EXPECT_TRUE(w().wait_for_log("lok-worker: style.new failed, 2 steps undone")) << w().log();
    EXPECT_EQ(undo_steps(doc), steps);
    // Comparing the whole list as well as its length also catches a rollback that leaves the right
    // number of steps but different ones.
    EXPECT_EQ(values(doc, ".uno:Undo"), undo_before);
    // The undone steps wait on the redo list.
    std::string redo = values(doc, ".uno:Redo");
    // Every JSON object opens with one brace: one for the list itself and two for the undone steps
    // make 3.
    EXPECT_EQ(std::count(redo.begin(), redo.end(), '{'), 3) << redo;
}

TEST_F(Editing, UndoOnAnEmptyHistoryFailsAndPostsNothing) {
    std::uint64_t doc = open_text("undo.fodt", "<text:p>Hello</text:p>");
    std::string redo_before = values(doc, ".uno:Redo");
    Reply r = command(doc, "edit.undo");
    EXPECT_EQ(r.error(), "edit.undo: .uno:UndoCount is 0");
    // An undo that had been posted would show up as a change in the redo list.
    EXPECT_EQ(values(doc, ".uno:Redo"), redo_before);
    EXPECT_EQ(command(doc, "edit.redo").error(), "edit.redo: .uno:RedoCount is 0");
    // With a step to undo the count moves by one.
    type(doc, "y");
    Reply undo = command(doc, "edit.undo");
    EXPECT_TRUE(undo.ok()) << undo.error();
    EXPECT_TRUE(command(doc, "edit.select_all").ok());
    EXPECT_EQ(selection_text(doc), "Hello");
    // Selecting all in between must not clear the redo list, or this redo would fail with a count
    // of 0.
    EXPECT_TRUE(command(doc, "edit.redo").ok());
}

TEST_F(Editing, CommandValuesOfTheReadableListsOnly) {
    std::uint64_t doc = open_text("values.fodt", "<text:p>Hello</text:p>");
    // The font list comes from the engine's environment, so this line needs DejaVu Sans to be
    // installed.
    EXPECT_NE(values(doc, ".uno:CharFontName").find("DejaVu Sans"), std::string::npos);
    // 25.2 answers these two with nothing; the worker reads the outline and the formula itself.
    EXPECT_EQ(values(doc, ".uno:Outline"), R"({"outline":[]})");
    // The engine's own bookmark list, as it wrote it.
    EXPECT_EQ(values(doc, ".uno:Bookmarks"), R"({ "bookmarks": [ ]})");
    EXPECT_EQ(values(doc, ".uno:Formula"), R"({"formula":null})");
    // The first query names a readable list but adds an argument, which is enough for a refusal.
    // The helper returns the worker's error in parentheses, so a refusal can be compared like any
    // other answer.
    for (std::string query : {".uno:Undo?x=1", ".uno:Save", ".uno:SheetGeometryData?columns=true"})
        EXPECT_EQ(values(doc, query), "(" + query + " is not a readable list)");
    EXPECT_EQ(values(doc + 1000, ".uno:Undo"), "(no such document)");
}

TEST_F(Editing, CopyGivesTheFlavoursAndPastesChangeTheDocument) {
    std::uint64_t doc = open_text("clip.fodt", "<text:p>Hello clipboard</text:p>");
    Reply none = w().send(CopyRequest{doc});
    ASSERT_TRUE(none.ok()) << none.error();
    // Copying without a selection succeeds with an empty list and is not an error.
    EXPECT_TRUE(CopyReply::decode(none.payload)->flavours.empty());

    ASSERT_TRUE(command(doc, "edit.select_all").ok());
    Reply copy = w().send(CopyRequest{doc});
    ASSERT_TRUE(copy.ok()) << copy.error();
    auto flavours = CopyReply::decode(copy.payload)->flavours;
    std::vector<std::string> mimes;
    for (const auto& f : flavours) mimes.push_back(f.mime);
    // This has to stop the test on failure, because the lines below index the first two flavours.
    ASSERT_GE(flavours.size(), 2u) << ::testing::PrintToString(mimes);
    EXPECT_EQ(flavours[0].mime, "text/html");
    EXPECT_EQ(flavours[1].mime, "text/plain;charset=utf-8");
    EXPECT_EQ(std::string(flavours[1].data.begin(), flavours[1].data.end()), "Hello clipboard");
    // The data must end with its last real byte and not with a string terminator. An empty flavour
    // would break the call to back(), so each one must hold data.
    for (const auto& f : flavours) EXPECT_NE(f.data.back(), 0) << f.mime;
    EXPECT_TRUE(w().wait_for_log(fmt::format("lok-worker: copied {} flavors", flavours.size())));

    // Text replaces the selection.
    Reply text = paste(doc, "text/plain;charset=utf-8", "pasted words");
    ASSERT_TRUE(text.ok()) << text.error();
    ASSERT_TRUE(command(doc, "edit.select_all").ok());
    EXPECT_EQ(selection_text(doc), "pasted words");

    // An image goes in as an object and ends selected.
    std::size_t steps = undo_steps(doc);
    Reply image = paste(doc, "image/png", png_bytes(40, 30));
    ASSERT_TRUE(image.ok()) << image.error() << w().log();
    // The test asks for more steps than before and leaves open how many an image paste adds.
    EXPECT_GT(undo_steps(doc), steps);
    EXPECT_TRUE(w().wait_for_log("lok-worker: pasted image/png"));
}

TEST_F(Editing, BadPastesAreRefusedBeforeAnythingIsPosted) {
    std::uint64_t doc = open_text("badclip.fodt", "<text:p>Hello</text:p>");
    type(doc, "z");
    std::string undo = values(doc, ".uno:Undo");
    std::string png = png_bytes(8, 8);
    std::string cut_png = png.substr(0, png.size() / 2);
    std::string bad_crc = png;
    // XOR with a nonzero value always changes the byte, so the file keeps its length but its
    // content no longer matches its checksums.
    bad_crc[png.size() / 2] ^= 0x55;
    struct Case {
        std::string mime;
        std::string data;
        std::string error;
    };
    // Errors ending in a colon and a space are prefixes, because the decoder's own detail follows
    // them. The three inline images fail at successive stages: no base64 marker, characters
    // outside base64, and well-formed base64 that holds no image. Plain text without its charset
    // is refused as a flavour, so the type must match in full.
    for (const Case& c : std::vector<Case>{
             {"image/png", "not a png at all", "the png does not decode: "},
             {"image/png", cut_png, "the png does not decode: "},
             {"image/png", bad_crc, "the png does not decode: "},
             {"text/plain;charset=utf-8", "caf\xe9", "the text is not UTF-8"},
             {"text/html", "<p>\xff</p>", "the text is not UTF-8"},
             {"text/html", "<img src=\"data:image/png,abc\">", "an inline image is not base64"},
             {"text/html", "<img src=\"data:image/png;base64,ab$=\">", "an inline image is bad base64: "},
             {"text/html", "<img src=\"data:image/png;base64,aGVsbG8=\">",
              "an inline image does not decode: "},
             {"text/plain", "x", "unsupported paste flavor"},
             {"image/jpeg", "x", "unsupported paste flavor"},
             {"text/plain;charset=utf-8", "", "an empty paste"},
         }) {
        Reply r = paste(doc, c.mime, c.data);
        EXPECT_EQ(r.kind, 101) << c.mime;
        EXPECT_TRUE(r.error().starts_with(c.error)) << c.mime << " " << c.error << ": " << r.error();
    }
    // The list still holds the typed "z" step and nothing else new, so no refused paste reached
    // the history.
    EXPECT_EQ(values(doc, ".uno:Undo"), undo);
    ASSERT_TRUE(command(doc, "edit.select_all").ok());
    EXPECT_EQ(selection_text(doc), "zHello");
}

TEST_F(Editing, CutRemovesTheSelection) {
    std::uint64_t doc = open_text("cut.fodt", "<text:p>Hello cut</text:p>");
    ASSERT_TRUE(command(doc, "edit.select_all").ok());
    Reply cut = w().send(CutRequest{doc});
    EXPECT_TRUE(cut.ok()) << cut.error();
    // Nothing is left to select.
    ASSERT_TRUE(command(doc, "edit.select_all").ok());
    EXPECT_EQ(selection_text(doc), "(the kernel gave no selection text)");
}

}  // namespace

namespace {

TEST_F(Editing, ResolvingACommentThreadSucceedsAndEachTimeFlipsItsResolvedFlag) {
    std::uint64_t doc = open_text(
        "resolve.fodt",
        "<text:p>Noted<office:annotation><dc:creator xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Cara"
        "</dc:creator><text:p>A remark</text:p></office:annotation> text</text:p>");
    auto resolved = [&] {
        // The search matches the engine's exact spacing after the colon. It does not look at which
        // comment is resolved, which is enough because the document holds just one.
        std::string list = values(doc, ".uno:ViewAnnotations");
        return list.find("\"resolved\": \"true\"") != std::string::npos;
    };
    ASSERT_FALSE(resolved()) << values(doc, ".uno:ViewAnnotations");
    // The engine reports every resolve as failed; the flag and one undo step show what happened.
    for (bool expected : {true, false}) {
        std::size_t steps = undo_steps(doc);
        Reply r = command(doc, "comment.resolve", {"1"});
        EXPECT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(resolved(), expected) << values(doc, ".uno:ViewAnnotations");
        EXPECT_EQ(undo_steps(doc), steps + 1);
    }
    // The document's single comment answers to id 1, so 7 matches nothing and is reported by the
    // worker.
    Reply missing = command(doc, "comment.resolve", {"7"});
    EXPECT_EQ(missing.error(), "comment.resolve: the document has no comment 7");
}

}  // namespace
