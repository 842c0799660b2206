// Document handles on the real worker and the installed engine: open, size, view area, page rectangles, the
// geometry read under the worker lock, the revision check of numbered commands, the author, documents that
// cannot be opened, and the engine's comments, tracked changes, fonts and styles read with the readers.
#include "vorn-lok/client/doc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "support/files.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-lok/review.hpp"
#include "vorn-lok/values.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
namespace logging = vorn_platform::logging;
using namespace vorn_lok::client;

namespace {

// One worker for the whole binary, behind the worker lock as the app keeps it.
class RealHandles : public ::testing::Test {
  protected:
    // Runs once before the first test. The environment is set before the engine starts, so the
    // worker built with these tests is the one named. A failed ASSERT here just leaves this
    // function with lock_ still null, and SetUp then reports it for each test.
    static void SetUpTestSuite() {
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
        ::unsetenv("VORN_LOK_DIR");
        // Capturing starts before the worker does. The revision test later searches these records
        // for the line logged by a function completion.
        logging::capture_log::capture("debug");
        dir_ = new vorn_test_support::TempDir("vorn-handles-engine");
        auto client = test_support::start_engine(*dir_ / "profile");
        ASSERT_TRUE(client) << client.error().message;
        lock_ = new WorkerLock(std::string(kWorkerLockName), std::move(*client));
    }
    static void TearDownTestSuite() {
        // The client goes first because the worker's profile lies inside dir_. Both pointers may
        // be null after a failed start, which delete accepts.
        delete lock_;
        delete dir_;
    }
    // Stops a test before its body when no worker came up. client() dereferences both levels
    // without a check and relies on this.
    void SetUp() override { ASSERT_TRUE(lock_ && lock_->unguarded()) << "no worker"; }

    // Reaches the client without taking the lock, so a test can use it and still call
    // read_view_geometry, which takes the lock itself.
    EngineClient& client() { return *lock_->unguarded(); }
    std::string write(const std::string& name, std::string_view content) {
        fs::path path = *dir_ / name;
        vorn_test_support::write_file(path, content);
        return vorn_ipc::file_url(path);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // open the test goes on with a default handle, and its later checks fail too.
    DocHandle open_text() {
        auto h = client().open(write("a.fodt", test_support::text_document("Handles.")));
        EXPECT_TRUE(h) << h.error().message;
        return h ? *h : DocHandle{};
    }
    // The highest possible event count is passed as already seen, so no newer state is expected.
    // What counts is whether the outer optional is filled: it is empty for a document the feed
    // does not know.
    static bool in_feed(EngineClient& c, std::uint64_t doc) {
        return c.feed()->watch(doc, ~0ull, [] {}).has_value();
    }

    static inline vorn_test_support::TempDir* dir_ = nullptr;
    static inline WorkerLock* lock_ = nullptr;
};

TEST_F(RealHandles, OpensSizesAndCloses) {
    DocHandle h = open_text();
    EXPECT_EQ(h.worker, client().worker_number());
    EXPECT_EQ(h.revision_stamp, 0u);
    EXPECT_EQ(h.doc_type, 0u);
    EXPECT_TRUE(in_feed(client(), h.doc));

    auto size = h.document_size(client());
    ASSERT_TRUE(size) << size.error().message;
    // Sizes are in twips, 1440 to the inch, so the bounds are about 6.9 by 10.4 inches. Both A4
    // (11906 by 16838) and Letter (12240 by 15840) pass, so the test does not depend on the
    // default paper size.
    EXPECT_GT(size->width, 10000u);
    EXPECT_GT(size->height, 15000u);
    // No view area yet: the tile zoom reads 0 and 0.
    EXPECT_EQ(h.size_and_zoom(client()), (SizeAndZoom{size->width, size->height, 0, 0}));
    // The area is 8.5 by 11 inches. A tile of 256 pixels covers 3840 twips, which is 15 twips a
    // pixel or 96 pixels an inch. The geometry read below must return the same two tile numbers.
    ASSERT_TRUE(h.set_view_area(client(), 0, 0, 12240, 15840, 256, 3840));

    // Takes the worker lock itself, so it must be called without holding it.
    auto geometry = read_view_geometry(*lock_, h);
    ASSERT_TRUE(geometry) << geometry.error().message;
    EXPECT_EQ(geometry->size, (SizeAndZoom{size->width, size->height, 256, 3840}));
    ASSERT_EQ(geometry->pages.size(), 1u);
    EXPECT_GT(geometry->pages[0].width, 10000);
    EXPECT_EQ(h.page_rects(client()), geometry->pages);

    ASSERT_TRUE(h.close(client()));
    // The same check was true after the open, so it is the confirmed close that took the document
    // out of the feed.
    EXPECT_FALSE(in_feed(client(), h.doc));
    // The worker no longer knows the document: a close still answers, other requests fail.
    EXPECT_TRUE(h.close(client()));
    EXPECT_EQ(h.document_size(client()).error(), vorn::Error::other("no such document"));
}

TEST_F(RealHandles, ADocumentThatCannotOpenLeavesTheWorkerInService) {
    // The first four bytes are those of a zip entry, so the file looks like a package at its start
    // and breaks off after that. The other URL names a file that was never written.
    const std::string broken = write("broken.odt", "PK\x03\x04 this is no zip archive");
    const std::string missing = vorn_ipc::file_url(*dir_ / "missing.odt");
    for (const std::string& url : {broken, missing}) {
        auto opened = client().open(url);
        ASSERT_FALSE(opened) << url;
        EXPECT_EQ(opened.error().kind, vorn::ErrorKind::Other) << opened.error().message;
        EXPECT_FALSE(opened.error().message.empty());
    }
    // A normal open, size and close on the same client show that the two failures did not bring
    // the worker down.
    DocHandle h = open_text();
    EXPECT_TRUE(h.document_size(client()));
    EXPECT_TRUE(h.close(client()));
}

TEST_F(RealHandles, NumberedCommandsAreRefusedOnceTheDocumentMoved) {
    DocHandle h = open_text();
    // Gives a copy of the handle stamped with the current revision. h itself keeps the stamp 0, so
    // read_at is the handle that can go stale.
    auto read_at = h.revision(client());
    ASSERT_TRUE(read_at) << read_at.error().message;
    // A function completion is an edit: the worker raises the revision for it, even if nothing completes.
    (void)h.complete_function(client(), "SUM");
    auto now = h.revision(client());
    ASSERT_TRUE(now);
    // Exactly one step is expected. If the document stood at 5, read_at carries 5 and now carries
    // 6, and the refusal below must name both numbers.
    ASSERT_EQ(now->revision_stamp, read_at->revision_stamp + 1);

    // Bold names no item by number, but the tab command does. Bold stands first so that the test
    // would notice if calls were sent one by one before the whole list was checked.
    const std::vector<CommandCall> numbered = {{"format.bold", {}}, {"paragraph.tab", {"0", "100", "false"}}};
    EXPECT_EQ(read_at->run_commands(client(), numbered),
              vorn::fail(vorn::Error::other(fmt::format("stale: document {} is at {}, not {}", h.doc,
                                                        now->revision_stamp, read_at->revision_stamp))));
    // No command went out: a command would have raised the revision again.
    EXPECT_EQ(h.revision(client())->revision_stamp, now->revision_stamp);
    // Looks in the records captured since the suite began, so it shows that the completion was
    // logged at Info level, not at which moment.
    EXPECT_TRUE(
        test_support::logged(logging::Level::Info, "vorn_lok::client::doc", "lok: completes a function"));
    EXPECT_TRUE(h.close(client()));
}

TEST_F(RealHandles, TheAuthorIsHandedToTheWorker) {
    ASSERT_TRUE(client().set_author("Ann Example"));
    EXPECT_EQ(client().author(), "Ann Example");
}

// A comment with a reply (resolved) and two tracked changes, an insertion and a deletion.
constexpr std::string_view kReviewed =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/")"
    R"( xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0")"
    R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
    R"(<office:body><office:text><text:tracked-changes>)"
    R"(<text:changed-region text:id="ct1"><text:insertion><office:change-info><dc:creator>Ann Example</dc:creator>)"
    R"(<dc:date>2024-01-02T03:04:05</dc:date></office:change-info></text:insertion></text:changed-region>)"
    R"(<text:changed-region text:id="ct2"><text:deletion><office:change-info><dc:creator>Bob Example</dc:creator>)"
    R"(<dc:date>2024-02-03T04:05:06</dc:date></office:change-info><text:p>gone</text:p></text:deletion>)"
    R"(</text:changed-region></text:tracked-changes>)"
    R"(<text:p>Start <office:annotation office:name="c1"><dc:creator>Cara Example</dc:creator>)"
    R"(<dc:date>2024-03-04T05:06:07</dc:date><text:p>First &lt;note&gt; &amp; more</text:p>)"
    R"(<text:p>second line</text:p></office:annotation>commented<office:annotation-end office:name="c1"/>)"
    R"(<office:annotation loext:parent-name="c1" loext:resolved="true"><dc:creator>Dan Example</dc:creator>)"
    R"(<dc:date>2024-03-05T06:07:08</dc:date><text:p>a reply</text:p></office:annotation> text.</text:p>)"
    R"(<text:p><text:change-start text:change-id="ct1"/>inserted<text:change-end text:change-id="ct1"/>)"
    R"( and <text:change text:change-id="ct2"/>kept.</text:p></office:text></office:body></office:document>)";

// Opens a document whose comments and changes are known in full, asks the engine for its JSON and
// passes that to the readers. The JSON is added to several failure messages, because a changed
// engine answer is otherwise hard to tell from a reader fault.
TEST_F(RealHandles, CommentsAndTrackedChangesReadThroughTheReaders) {
    auto h = client().open(write("reviewed.fodt", kReviewed));
    ASSERT_TRUE(h) << h.error().message;

    auto annotations = h->command_values(client(), ".uno:ViewAnnotations");
    ASSERT_TRUE(annotations) << annotations.error().message;
    auto comments = vorn_lok::review::read_comments(*annotations);
    ASSERT_TRUE(comments) << comments.error().message << "\n" << *annotations;
    ASSERT_EQ(comments->size(), 2u) << *annotations;
    const auto& first = (*comments)[0];
    const auto& reply = (*comments)[1];
    EXPECT_EQ(first.author, "Cara Example");
    // The XML holds the escaped forms of the angle brackets and the ampersand in two paragraphs.
    // The reader must give the plain characters and join the paragraphs with one line break.
    EXPECT_EQ(first.text, "First <note> & more\nsecond line");  // plain text, paragraphs on their own lines
    EXPECT_FALSE(first.resolved);
    EXPECT_EQ(first.date_time, "2024-03-04T05:06:07");
    // A comment that answers no other has the parent id "0". The reply's parent must equal the id
    // the engine gave the first comment, which is not fixed and so is compared instead of written
    // out.
    EXPECT_EQ(first.parent_id, "0");
    // The exact place depends on fonts and layout, so the test asks just for a position away from
    // the origin.
    EXPECT_GT(first.anchor.x, 0);
    EXPECT_GT(first.anchor.y, 0);
    EXPECT_EQ(reply.author, "Dan Example");
    EXPECT_EQ(reply.text, "a reply");
    // The resolved mark is set on the reply alone in the XML, so the first comment must stay
    // unresolved.
    EXPECT_TRUE(reply.resolved);
    EXPECT_EQ(reply.parent_id, first.id);
    EXPECT_NE(reply.id, first.id);

    auto tracked = h->command_values(client(), ".uno:AcceptTrackedChanges");
    ASSERT_TRUE(tracked) << tracked.error().message;
    auto redlines = vorn_lok::review::read_redlines(*tracked);
    ASSERT_TRUE(redlines) << redlines.error().message << "\n" << *tracked;
    ASSERT_EQ(redlines->size(), 2u) << *tracked;
    const auto& insert = (*redlines)[0];
    const auto& remove = (*redlines)[1];
    // The indexes count from 1, while the vector counts from 0: the insertion at place 0 has index
    // 1 and the deletion at place 1 has index 2.
    EXPECT_EQ(insert.index, 1u);
    EXPECT_EQ(insert.author, "Ann Example");
    EXPECT_EQ(insert.type, "Insert");
    // The wording around the changed text is the engine's own, so just the changed word is
    // searched for.
    EXPECT_NE(insert.description.find("inserted"), std::string::npos) << insert.description;
    EXPECT_EQ(insert.date_time, "2024-01-02T03:04:05");
    ASSERT_TRUE(insert.range);
    EXPECT_GT(insert.range->width, 0);
    EXPECT_EQ(remove.index, 2u);
    EXPECT_EQ(remove.author, "Bob Example");
    EXPECT_EQ(remove.type, "Delete");
    EXPECT_NE(remove.description.find("gone"), std::string::npos) << remove.description;
    ASSERT_TRUE(remove.range);
    EXPECT_GT(remove.range->x, insert.range->x);  // on the same line, after the insertion

    // 7.4 answers the outline with nothing; the worker reads it itself (this document has no headings).
    auto outline = h->command_values(client(), ".uno:Outline");
    ASSERT_TRUE(outline) << outline.error().message;
    EXPECT_EQ(*outline, R"({"outline":[]})");
    EXPECT_TRUE(h->close(client()));
}

TEST_F(RealHandles, FontAndStyleListsReadThroughTheReaders) {
    DocHandle h = open_text();
    auto fonts_json = h.command_values(client(), ".uno:CharFontName");
    ASSERT_TRUE(fonts_json) << fonts_json.error().message;
    auto fonts = vorn_lok::values::read_font_list(*fonts_json);
    ASSERT_TRUE(fonts) << fonts.error().message;
    // Needs this font to be installed on the machine that runs the test.
    EXPECT_NE(std::find(fonts->begin(), fonts->end(), "DejaVu Sans"), fonts->end());

    auto styles_json = h.command_values(client(), ".uno:StyleApply");
    ASSERT_TRUE(styles_json) << styles_json.error().message;
    struct Case {
        std::string_view family, style;
    };
    // One answer from the engine holds the styles of several families, and the reader picks one by
    // its number, given as text. Each case pairs a number with a style that must be listed under
    // it, so a mix-up of families shows.
    for (const Case& c : {Case{"1", "Emphasis"}, Case{"2", "Heading 1"}, Case{"8", "First Page"}}) {
        auto styles = vorn_lok::values::read_style_families(*styles_json, c.family);
        ASSERT_TRUE(styles) << styles.error().message;
        EXPECT_NE(std::find(styles->begin(), styles->end(), c.style), styles->end()) << c.family;
    }
    EXPECT_TRUE(h.close(client()));
}

// The first of the document's next state records that `wanted` takes, or none when none came in time.
template <class Wanted>
std::optional<DocState> next_state_where(EngineClient& client, const DocHandle& h, Wanted wanted,
                                         std::chrono::seconds limit = std::chrono::seconds(10)) {
    // The mutex guards woke, which the feed's callback sets and the loop below reads and clears.
    std::mutex m;
    std::condition_variable cv;
    bool woke = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Starting from 0 means that a state recorded before this call is found too, so callers may
    // act first and look afterwards.
    std::uint64_t last = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // There are three outcomes. An empty outer optional means the feed does not know the
        // document, and the search ends. A filled inner one is a state newer than last. Otherwise
        // there is nothing new yet, and the callback reports when there is.
        auto state = client.feed()->watch(h.doc, last, [&] {
            std::lock_guard held(m);
            // Set under the mutex, so a wake that comes between the watch and the wait is
            // remembered and the wait returns at once.
            woke = true;
            cv.notify_all();
        });
        if (!state) return std::nullopt;
        if (*state) {
            if (wanted(**state)) return **state;
            // Moves past a state that was not wanted. Without this the next watch would give the
            // same state again and the loop would spin until the deadline.
            last = (*state)->events;
            continue;
        }
        std::unique_lock held(m);
        // The deadline is fixed once for the whole search, so many unwanted states do not lengthen
        // it. The predicate covers spurious wakes. On a timeout the loop condition fails and the
        // function returns none.
        cv.wait_until(held, deadline, [&] { return woke; });
        // Cleared while the mutex is still held, before the next watch, so an old wake cannot end
        // a later wait.
        woke = false;
    }
    return std::nullopt;
}

// The context menu of the document's next state records, or none when none came within 10 seconds.
std::optional<std::string> next_context_menu(EngineClient& client, const DocHandle& h) {
    auto state = next_state_where(client, h, [](const DocState& s) { return s.context_menu.has_value(); });
    return state ? state->context_menu : std::nullopt;
}

TEST_F(RealHandles, TheEnginesContextMenuReadsWithTheReader) {
    DocHandle h = open_text();
    ASSERT_TRUE(h.set_view_area(client(), 0, 0, 12240, 15840, 256, 3840));
    // A right click (button 4) into the first line, with nothing selected.
    ASSERT_TRUE(h.mouse(client(), 0, 2000, 1500, 1, 4, 0));
    // A click is two calls that differ in their type: LibreOfficeKit numbers a button press 0 and
    // a release 1. The point is in twips, about 1.4 inches from the left and 1 inch from the top.
    ASSERT_TRUE(h.mouse(client(), 1, 2000, 1500, 1, 4, 0));
    auto json = next_context_menu(client(), h);
    ASSERT_TRUE(json) << "no context menu arrived";
    auto menu = vorn_lok::values::read_context_menu(*json);
    ASSERT_TRUE(menu) << menu.error().message << "\n" << *json;
    EXPECT_EQ(menu->kind, vorn_lok::values::MenuKind::Text);
    EXPECT_FALSE(menu->suggestions);
    EXPECT_TRUE(menu->command_flag(".uno:Paste"));
    EXPECT_TRUE(menu->command_flag(".uno:PasteUnformatted"));  // from the paste-special submenu
    // Shows that Cut is listed at all, so the false flag on the next line stands for a disabled
    // command and not for a missing one.
    EXPECT_TRUE(menu->commands.contains(".uno:Cut"));
    EXPECT_FALSE(menu->command_flag(".uno:Cut"));  // nothing is selected
    EXPECT_TRUE(h.close(client()));
}

TEST_F(RealHandles, AFormulaTypedInACellBringsItsFunctionsAndTheUsageOfTheOneBeingTyped) {
    // A plain open of delimited text is a sheet with the cursor in its first cell.
    auto opened = client().open(write("cells.csv", "a,b\n1,2\n"));
    ASSERT_TRUE(opened) << opened.error().message;
    DocHandle h = *opened;
    EXPECT_EQ(h.doc_type, 1u);
    ASSERT_TRUE(h.set_view_area(client(), 0, 0, 15360, 7680, 256, 3840));
    // Sends one key call per character, with the character code filled and the key code 0. The
    // text ends at the open bracket, so the formula stays unfinished with SUM as the function
    // being typed.
    for (char c : std::string_view("=SUM(")) ASSERT_TRUE(h.key(client(), static_cast<std::uint32_t>(c), 0));
    // Waits up to 60 seconds instead of the default 10. States without a usage text, such as those
    // of the earlier keys, are passed over.
    auto state = next_state_where(
        client(), h, [](const DocState& s) { return !s.formula_usage.empty(); }, std::chrono::seconds(60));
    ASSERT_TRUE(state) << "no usage text arrived";
    EXPECT_TRUE(state->formula_usage.starts_with("SUM(")) << state->formula_usage;
    EXPECT_NE(state->formula_usage.find("\u25BA"), std::string::npos) << state->formula_usage;
    EXPECT_TRUE(h.close(client()));
}

}  // namespace
