// The pane's model on the real worker and the installed engine: the font and style lists and the other
// panes' list reads answer on a real document, and which of the pane's commands change the document on this
// engine and which of their values come back as pushed states.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/files.hpp"
#include "vorn-doc/props/props.hpp"
#include "vorn-doc/props/units.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-lok/view/tile_key.hpp"
#include "vorn-qt/testing/gui_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc::props;
using namespace vorn_lok::client;
using vorn_lok::view::LokView;
namespace off = vorn_lok::view::off;
namespace input = vorn_lok::view::input;

namespace {

using vorn_doc::testing::count_of;
using vorn_doc::testing::kEngineDeadline;
using vorn_doc::testing::NoClipboard;

constexpr std::int32_t kKeyDown = 1024;

// Wraps the body in a minimal flat text document. The body is inserted unescaped, so it must be
// well-formed XML and may use only the prefixes declared here: office, text, table, draw and svg.
std::string flat_text(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                       R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                       R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                       R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
                       R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
                       R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
                       R"(<office:body><office:text>)") +
           std::string(body) + "</office:text></office:body></office:document>";
}

// A two by two table after one line of text. The line keeps the cursor outside the table on
// opening; the table test cuts it off to start in the first cell.
constexpr const char* kTable =
    "<text:p>Alpha beta gamma.</text:p><table:table table:name=\"T1\">"
    "<table:table-column table:number-columns-repeated=\"2\"/>"
    "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
    "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>"
    "<table:table-row><table:table-cell><text:p>c</text:p></table:table-cell>"
    "<table:table-cell><text:p>d</text:p></table:table-cell></table:table-row>"
    "</table:table>";

// A 4 cm by 2 cm picture at the start of the first paragraph, as a character.
constexpr const char* kImage =
    "<text:p><draw:frame draw:name=\"Picture\" text:anchor-type=\"as-char\""
    " svg:width=\"4cm\" svg:height=\"2cm\"><draw:image><office:binary-data>"
    "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAEklEQVR4nGP4z8CAFWEXJUsCAFpeH+EeQoQoAAAAAElFTkSuQmCC"
    "</office:binary-data></draw:image></draw:frame>Beside the picture.</text:p>";

// One engine process serves the whole suite, while each test gets its own document, view and
// Props. Engine-side failures of commands collect in notices_ and the pane's own failures in
// failures_, so a test can tell the two apart.
class PropsOnEngine : public vorn_qt::testing::GuiTest {
  protected:
    // The environment is set before the engine starts, so that the worker built with the tests is
    // used and a VORN_LOK_DIR from the calling shell has no effect.
    static void SetUpTestSuite() {
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
        ::unsetenv("VORN_LOK_DIR");
        // The directory comes first because the engine's profile is placed inside it; the
        // documents and saved copies go there too.
        dir_ = new vorn_test_support::TempDir("vorn-props-engine");
        auto client = test_support::start_engine(*dir_ / "profile");
        ASSERT_TRUE(client) << client.error().message;
        lock_ = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
    }
    static void TearDownTestSuite() {
        // The client is released before the directory that holds its profile is deleted. Each test
        // has already dropped its own references to the lock in TearDown.
        lock_.reset();
        delete dir_;
    }
    void SetUp() override {
        GuiTest::SetUp();
        // The lock is null when the engine did not start, so this is tested before Props is built
        // on it.
        ASSERT_TRUE(lock_ && lock_->unguarded()) << "no worker";
        props_ = std::make_unique<Props>(lock_);
        QObject::connect(props_.get(), &Props::failed,
                         [this](const std::string& t) { failures_.push_back(t); });
    }
    // The order follows the dependencies: Props listens to the view, and the view works on the
    // document, which is closed last. A handle of 0 means that open never got as far as a
    // document.
    void TearDown() override {
        props_.reset();
        view_.reset();
        if (doc_.doc != 0) lock_->with([&](auto& client) { return doc_.close(*client); });
        GuiTest::TearDown();
    }

    // Opens the document in a view and binds the pane to it.
    void open(const std::string& name, std::string_view body) {
        // The handle and the document info are both fetched under the lock before the view is
        // built from them. Each ASSERT leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        const fs::path path = *dir_ / name;
        vorn_test_support::write_file(path, flat_text(body));
        auto handle = lock_->with([&](auto& client) { return client->open(vorn_ipc::file_url(path)); });
        ASSERT_TRUE(handle) << handle.error().message;
        doc_ = *handle;
        auto info =
            lock_->with([&](auto& client) { return vorn_lok::view::read_document_info(*client, doc_); });
        ASSERT_TRUE(info) << info.error().message;
        view_ = std::make_unique<LokView>(doc_, std::move(*info), lock_, std::make_shared<NoClipboard>());
        QObject::connect(view_.get(), &LokView::view_notice,
                         [this](const std::string& t) { notices_.push_back(t); });
        view_->viewport = {0, 0, 800, 600};
        // The area is the 800 by 600 viewport at 15 twips to the pixel, which is 1440 twips over
        // 96 pixels to the inch: 12000 by 9000.
        view_->push_input(input::ViewArea{0, 0, 12000, 9000, 256, vorn_lok::view::kTileTwips});
        // Waiting for the cursor and an empty queue keeps notices from the opening out of the
        // counts a test makes later.
        ASSERT_TRUE(wait_until([&] { return view_->cursor.has_value() && idle(); }, kEngineDeadline));
        // Binding this late loses no states, since Props reads them from the view, which stores
        // what was pushed earlier.
        props_->refresh_lists(Props::ActiveView{view_.get(), doc_});
    }
    // Equal counters mean that the queued input has been applied. Pushed states may still be on
    // their way, which is why they are awaited separately in state_reads.
    bool idle() const { return view_->inputs_applied == view_->inputs_queued; }
    // Runs one command from the pane and waits until the view ran it; whether the engine took it.
    bool run(std::string_view id, std::vector<std::string> args) {
        // Only notices that arrive after this point count against the command. A refusal before
        // queuing lands in failures_ instead, so the tests that use this helper also check that
        // list.
        const std::size_t before = notices_.size();
        props_->run(id, std::move(args));
        EXPECT_TRUE(wait_until([&] { return idle(); }, kEngineDeadline)) << id;
        return notices_.size() == before;
    }
    void key(std::int32_t code) {
        view_->push_input(input::Key{0, code});
        ASSERT_TRUE(wait_until([&] { return idle(); }, kEngineDeadline));
    }
    // The document as the engine writes it as flat XML now.
    std::string saved() {
        // The counter gives each save within a test its own file. It starts again for the next
        // test, which may overwrite earlier files; that does no harm because the text is read back
        // at once.
        const fs::path path = *dir_ / fmt::format("saved-{}.fodt", ++saves_);
        auto status = lock_->with(
            [&](auto& client) { return doc_.save_as(*client, vorn_ipc::file_url(path), "fodt"); });
        EXPECT_TRUE(status) << status.error().message;
        return vorn_test_support::read_file(path);
    }
    // Waits for the pushed state of the key to read `text`.
    bool state_reads(std::string_view key, std::string_view text) {
        // An absent state is an empty optional and compares unequal to the text, so the wait also
        // covers a key that has not been pushed yet.
        return wait_until([&] { return props_->state(key) == std::string(text); }, std::chrono::seconds(10));
    }

    static inline vorn_test_support::TempDir* dir_ = nullptr;
    static inline std::shared_ptr<WorkerLock> lock_;
    std::unique_ptr<LokView> view_;
    std::unique_ptr<Props> props_;
    DocHandle doc_;
    std::vector<std::string> notices_;
    std::vector<std::string> failures_;
    int saves_ = 0;
};

TEST_F(PropsOnEngine, TheFontAndStyleListsAreReadFromTheEngineOffTheUiThread) {
    ASSERT_NO_FATAL_FAILURE(open("lists.fodt", "<text:p>Styles and fonts.</text:p>"));
    // The two reads finish independently and in either order, so both are awaited. The style lists
    // arrive as one value, so a filled paragraph list means the character and page lists are in
    // place as well.
    ASSERT_TRUE(wait_until([&] { return !props_->fonts().empty() && !props_->styles().paragraph.empty(); },
                           kEngineDeadline));
    const auto& styles = props_->styles();
    const auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(styles.paragraph, "Heading 1"));
    EXPECT_TRUE(has(styles.character, "Emphasis"));
    EXPECT_TRUE(has(styles.page, "Landscape"));
    EXPECT_TRUE(has(props_->fonts(), "Inter"));  // installed by scripts/setup
    EXPECT_TRUE(failures_.empty());
}

TEST_F(PropsOnEngine, TheOtherPanesListReadsAnswerOnARealDocument) {
    // The heading is the only one in the document, as the table's text consists of plain
    // paragraphs; hence exactly one outline entry.
    ASSERT_NO_FATAL_FAILURE(
        open("reads.fodt", std::string("<text:h text:outline-level=\"1\">Intro</text:h>") + kTable));
    // The jobs are called directly on this thread, without start_read, so their results can be
    // checked at once.
    auto navigator = off::navigator_lists_job(*lock_, doc_);
    ASSERT_TRUE(navigator) << navigator.error().message;
    ASSERT_EQ(navigator->outline.size(), 1u);
    EXPECT_EQ(navigator->outline[0].text, "Intro");
    auto review = off::review_lists_job(*lock_, doc_);
    ASSERT_TRUE(review) << review.error().message;
    // The document has no comments or tracked changes, so the expected answer is a successful read
    // with empty lists.
    EXPECT_TRUE(review->comments.empty());
    EXPECT_TRUE(review->redlines.empty());
}

// The first value of the attribute in the flat XML, written in inches, as hmm.
double hmm_of(const std::string& xml, std::string_view attribute) {
    const std::string key = std::string(attribute) + "=\"";
    const auto at = xml.find(key);
    if (at == std::string::npos) return -1;
    // stod stops at the unit after the number, and an inch is 2540 hundredths of a millimetre:
    // "0.7874in" gives about 2000. Files carry rounded inches, so callers allow a difference of 3.
    // An absent attribute gives -1, which fails those comparisons.
    return std::stod(xml.substr(at + key.size())) * 2540;
}

TEST_F(PropsOnEngine, OnThisEngineTheTextParagraphAndListCommandsComeBackAsTheirStates) {
    ASSERT_NO_FATAL_FAILURE(open("text.fodt", "<text:p>Word and more.</text:p>"));
    view_->push_input(input::Key{0, 1027 | 0x1000 | 0x2000});  // shift+ctrl+right: the first word
    // The character commands below work on this selection, so the test waits until the view
    // reports its rectangles.
    ASSERT_TRUE(wait_until([&] { return idle() && !view_->selection_rects.empty(); }, kEngineDeadline));
    struct Case {
        const char* id;
        std::vector<std::string> args;
        const char* key;
        const char* state;
    };
    // Colours are passed as decimal RGB: 16711680 is 0xFF0000, red, and 16776960 is 0xFFFF00,
    // yellow. The commands without arguments are toggles, and "true" is expected because the fresh
    // document starts with them off.
    const Case cases[] = {
        {"format.font", {"Inter"}, ".uno:CharFontName", "Inter"},
        {"format.size", {"14"}, ".uno:FontHeight", "14"},
        {"format.bold", {}, ".uno:Bold", "true"},
        {"format.color", {"16711680"}, ".uno:FontColor", "16711680"},
        {"format.highlight", {"16776960"}, ".uno:CharBackColor", "16776960"},
        {"paragraph.center", {}, ".uno:CenterPara", "true"},
        {"list.bullets", {}, ".uno:DefaultBullet", "true"},
    };
    // The cases run in order on the same document and selection, so their effects add up and the
    // file saved afterwards holds them together.
    for (const auto& c : cases) {
        EXPECT_TRUE(run(c.id, c.args)) << c.id << ": " << (notices_.empty() ? "" : notices_.back());
        EXPECT_TRUE(state_reads(c.key, c.state)) << c.id << ": " << props_->state(c.key).value_or("(none)");
    }
    // 1134 twips are 1134 * 2540 / 1440, or about 2000 hundredths of a millimetre, the position
    // looked for in the saved file.
    EXPECT_TRUE(run("paragraph.tab", {"-1", "1134", "false"}));
    const std::string xml = saved();
    // The element name is part of the search text, so that a style:position on some other element
    // is not picked up.
    EXPECT_NEAR(hmm_of(xml, "<style:tab-stop style:position"), 2000, 3);
    // The space after the name keeps text:list-item and text:list-style from matching.
    EXPECT_NE(xml.find("<text:list "), std::string::npos);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(PropsOnEngine, OnThisEngineTheTableSectionInsertsARowAndMergesCells) {
    const std::string table(kTable);
    // The space in the search text skips table:table-column and the like. With the leading
    // paragraph gone, the document opens with the cursor in the first cell.
    ASSERT_NO_FATAL_FAILURE(
        open("table.fodt", table.substr(table.find("<table:table "))));  // the cursor in A1
    const auto table_failures = [&] {
        // Notices begin with the id of the command they concern, so the prefix picks out those of
        // the table commands.
        return std::count_if(notices_.begin(), notices_.end(),
                             [](const std::string& n) { return n.starts_with("table."); });
    };
    props_->run("table.row_below", {});
    ASSERT_TRUE(wait_until([&] { return idle(); }, kEngineDeadline));
    // Two rows at the start plus the inserted one.
    EXPECT_EQ(count_of(saved(), "<table:table-row>"), 3u);
    // The merge needs the selection made by the first command, so the test relies on the two being
    // run in the order they are queued.
    props_->run_all(std::vector<vorn_lok::commands::CommandCall>{{"table.select", {}}, {"table.merge", {}}});
    ASSERT_TRUE(wait_until([&] { return idle(); }, kEngineDeadline));
    // Only a cell with attributes has a space after its name, and the merged cell is the one that
    // carries spans. The cells it covers are written under another element name and do not match.
    EXPECT_EQ(count_of(saved(), "<table:table-cell "), 1u);
    EXPECT_EQ(table_failures(), 0);
}

TEST_F(PropsOnEngine, OnThisEngineThePageCommandsChangeTheDocumentWhileMostOfTheirStatesStayUnpushed) {
    ASSERT_NO_FATAL_FAILURE(open("page.fodt", kTable));
    // Seeing this state arrive shows that the page's states are being pushed, so the empty page
    // texts below are not just a matter of checking too early.
    ASSERT_TRUE(state_reads(".uno:PageStyleName", "Default Page Style"));
    // No page size or attribute state: the page model has nothing to show or change.
    EXPECT_EQ(props_->page_texts(), (std::pair<std::optional<std::string>, std::optional<std::string>>{}));
    // With no page shown, both calls return before they record a request, so nothing is left
    // pending.
    props_->choose_orientation(true);
    props_->paper_menu("A5");
    EXPECT_FALSE(props_->pending_page());

    // Sent as a raw command, past the page model. The sides are in hundredths of a millimetre: 148
    // by 210 mm, which is A5 upright.
    EXPECT_TRUE(run("page.size", {"14800", "21000"}));
    std::string xml = saved();
    EXPECT_NEAR(hmm_of(xml, "fo:page-width"), 14800, 3);
    EXPECT_NEAR(hmm_of(xml, "fo:page-height"), 21000, 3);
    // The sides are taken, the landscape flag is not.
    EXPECT_TRUE(run("page.orientation", {"21000", "14800", "true", "0", "4"}));
    xml = saved();
    EXPECT_NEAR(hmm_of(xml, "fo:page-width"), 21000, 3);
    EXPECT_NEAR(hmm_of(xml, "fo:page-height"), 14800, 3);
    EXPECT_NE(xml.find("style:print-orientation=\"portrait\""), std::string::npos);

    // The margin commands as the table builds them change nothing, and the worker says so (the engine
    // takes the members only as "PageLRMargin.Left" and so on, in hundredths of a millimetre).
    EXPECT_FALSE(run("page.margins_lr", {"1500", "1600"}));
    EXPECT_EQ(notices_.back(), "page.margins_lr: the undo history did not move");
    EXPECT_FALSE(run("page.margins_ul", {"1700", "1800"}));
    // The left margin still reads 20 mm, not the 15 mm that was asked for.
    EXPECT_NEAR(hmm_of(saved(), "fo:margin-left"), 2000, 3);

    EXPECT_TRUE(run("page.columns", {"2"}));
    EXPECT_TRUE(state_reads(".uno:PageColumnType", "2"));
    EXPECT_NE(saved().find("fo:column-count=\"2\""), std::string::npos);

    // The header is reported under the insert command's name, per page style.
    EXPECT_TRUE(run("header.on", {"true"}));
    EXPECT_TRUE(state_reads(".uno:InsertPageHeader", R"({ "Default Page Style": "true"})"));
    EXPECT_EQ(props_->state(".uno:SwPageHeaderItem"), std::nullopt);
    EXPECT_NE(saved().find("<style:header>"), std::string::npos);

    // Spacing is reported in inches to two decimals with a decimal comma, which no pair field reads.
    EXPECT_TRUE(run("paragraph.spacing", {"423", "212"}));
    EXPECT_TRUE(state_reads(".uno:ULSpacing", R"({"lower":"0,08","unit":"inch","upper":"0,17"})"));
    EXPECT_EQ(props_->pair_value(".uno:ULSpacing"), std::nullopt);
    xml = saved();
    // The file keeps the value more exactly than the state does: 0.17 inch would be about 432 and
    // fall outside the tolerance.
    EXPECT_NEAR(hmm_of(xml, "fo:margin-top"), 423, 3);

    ASSERT_NO_FATAL_FAILURE(key(kKeyDown));  // into the table
    // Success is judged by the saved file, because no state is pushed for this command.
    props_->run("table.repeat_heading", {});
    ASSERT_TRUE(wait_until([&] { return idle(); }, kEngineDeadline));
    EXPECT_NE(saved().find("<table:table-header-rows>"), std::string::npos);
    EXPECT_EQ(props_->state(".uno:HeadingRowsRepeat"), std::nullopt);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(PropsOnEngine, OnThisEngineASelectedImageReportsItsSizeAndTakesSizeAnchorAndWrapButNotCrop) {
    ASSERT_NO_FATAL_FAILURE(open("image.fodt", kImage));
    const auto page = view_->pages.at(0);
    // 1134 twips are the 2 cm page margin. The picture measures 2268 by 1134 twips, so a point 600
    // across and 300 down from its corner lies well inside.
    const std::int32_t x = page.x + 1134 + 600;  // inside the picture at the body's top left corner
    const std::int32_t y = page.y + 1134 + 300;
    // A press and a release at the same point make the click that selects the picture.
    view_->push_input(input::Mouse{0, x, y, 1, 1, 0});
    view_->push_input(input::Mouse{1, x, y, 1, 1, 0});
    ASSERT_TRUE(wait_until([&] { return view_->graphic_selection.has_value() && idle(); }, kEngineDeadline));
    // The engine works in whole twips: 4 cm are 2268 twips, which convert back to 4000.5 and are
    // reported as 4001, while 2 cm are 1134 twips and come back as 2000.
    ASSERT_TRUE(state_reads(".uno:Size", "4001 x 2000"));

    // Only the width is given and the height follows in proportion. 5 cm round to 2835 twips,
    // reported as 5001, and the height becomes 1417 twips, reported as 2499.
    props_->image_size(false, 5);
    EXPECT_TRUE(state_reads(".uno:Size", "5001 x 2499"));
    props_->image_size(false, 5.001);  // the same size in twips: nothing runs
    // Compared at once, without waiting, to show that the call left no command in the queue.
    EXPECT_EQ(view_->inputs_queued, view_->inputs_applied);

    // The anchor is checked in the saved file because none of the three anchor states is pushed.
    EXPECT_TRUE(run("image.anchor_page", {}));
    EXPECT_NE(saved().find("text:anchor-type=\"page\""), std::string::npos);
    for (const char* anchor : {".uno:SetAnchorToPage", ".uno:SetAnchorToPara", ".uno:SetAnchorAtChar"})
        EXPECT_EQ(props_->state(anchor), std::nullopt) << anchor;
    // The wrap states say only that the commands can be used, not which one is on.
    EXPECT_TRUE(run("image.wrap_on", {}));
    EXPECT_TRUE(state_reads(".uno:WrapOn", "enabled"));
    // The command reaches the engine and fails there, so it shows up as a notice while failures_
    // stays empty.
    EXPECT_FALSE(run("image.crop", {}));
    EXPECT_EQ(notices_.back(), "image.crop: the image did not enter crop mode");
    EXPECT_TRUE(failures_.empty());
}

}  // namespace
