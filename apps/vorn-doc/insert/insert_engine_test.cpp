// The insert dialogs and the reads behind them on the real worker: each dialog's submit puts into the
// document what it says, read back from the engine's flat ODF of the document; answers that come back
// after the window moved on open nothing.
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "vorn-doc/actions/command_runner.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/insert/dialog_test_window.hpp"
#include "vorn-doc/insert/insert_dialogs.hpp"
#include "vorn-doc/props/layout.hpp"
#include "vorn-doc/props/props_pane.hpp"
#include "vorn-doc/refs/dialog_reads.hpp"
#include "vorn-doc/templates/templates.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc;
using vorn_qt::testing::logged;

namespace {

using vorn_doc::testing::count_of;
using vorn_doc::testing::holds;
using vorn_doc::testing::kEngineDeadline;

// Fixture that runs the same dialogs against a real worker, reached through `lock_`. A test opens
// a document as a tab, submits a dialog, and then reads the document back with `flat()`, which
// first waits until the queued work is done. Reads that open a dialog answer later, so the tests
// wait for the slot to change instead of checking it right after the call.
class InsertOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        // The base comes first, as `lock_` and `root_` are used right below. The window's
        // directory is made before the office is set up on it.
        OfficeOnEngine::SetUp();
        vorn_ui::i18n::install_catalogs("en-US");
        fs::create_directories(root_ / "window");
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(lock_, root_ / "window"));
        window_ = std::make_unique<insert::testing::DialogTestWindow>(*docs_);
    }
    // The order matters: the log is printed first, the documents are closed while their tabs still
    // hold the views, then tabs, window and Docs go, and only after them the host.
    void TearDown() override {
        // What the window said, for a failure's reader.
        if (HasFailure())
            for (const auto& r : vorn_platform::logging::capture_log::records())
                if (!r.target.starts_with("vorn_lok::view") && !r.target.starts_with("vorn_widgets"))
                    std::fprintf(stderr, "log %s: %s\n", r.target.c_str(), r.message.c_str());
        auto& tabs = docs_->office().tabs;
        // Closing needs the client, which is reached only under the lock. The result of each close
        // is discarded, so one that fails does not stop the others.
        lock_->with([&](auto& client) {
            for (auto& tab : tabs) (void)tab.view->handle().close(*client);
            return 0;
        });
        tabs.clear();
        window_.reset();
        docs_.reset();
        drop_host_and_documents();
        vorn_widgets::i18n::uninstall();
        OfficeOnEngine::TearDown();
    }

    // A new report (a title and two headings) as the active tab.
    std::uint64_t open_report() {
        // The document opens asynchronously: the tab is there once `pending_opens` has emptied,
        // and as the newest it stands at the back of the list.
        templates::new_document_from_template(*docs_, 1);
        EXPECT_TRUE(wait_until([&] { return docs_->office().pending_opens.empty(); }, kEngineDeadline));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_FALSE(docs_->office().tabs.empty());
        return docs_->office().tabs.back().id;
    }
    // The result of the lookup is dereferenced directly, so `id` must belong to a tab that is
    // still open.
    vorn_office::DocumentTab& tab(std::uint64_t id) { return *vorn_office::find_tab(docs_->office(), id); }
    // Every queued input of the tab applied and every engine job queued so far back.
    void settle(std::uint64_t id) {
        bool back = false;
        // An empty job is queued behind the tab's earlier ones. When its continuation sets `back`,
        // the jobs ahead of it have had their turn.
        vorn_office::spawn_tab_job(
            *docs_, id, [](auto&, const auto&) { return true; },
            [&back](vorn_office::OfficeHost&, bool) { back = true; });
        ASSERT_TRUE(wait_until([&] { return back; }, kEngineDeadline));
        // A job that is already done when its continuation is attached comes back at once, ahead of the
        // answers of earlier jobs still queued for the UI thread: those are delivered now.
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
        // Inputs are counted apart from jobs, so a returned job does not prove that typed or
        // dispatched input has arrived. Equal counters mean that none is outstanding.
        ASSERT_TRUE(wait_until([&] { return tab(id).view->inputs_applied == tab(id).view->inputs_queued; },
                               kEngineDeadline));
    }
    // The document as the engine writes it in flat ODF.
    std::string flat(std::uint64_t id) {
        // Without this the copy could be written before the edit under test has reached the
        // engine.
        settle(id);
        auto bytes = lock_->with([&](auto& client) {
            return vorn_office::files::files_copy_write(*client, tab(id).view->handle(), root_, "fodt");
        });
        EXPECT_TRUE(bytes) << bytes.error().message;
        // A failed write has already been recorded above. The empty string lets the caller go on,
        // where its searches for expected text simply find nothing.
        return bytes ? *bytes : std::string();
    }
    std::vector<std::string> toasts() const { return window_->toasts(); }
    template <class T>
    T* widget(const char* id) {
        // A widget that is missing comes back as null with no failure recorded here, so tests
        // check the pointer where they use it.
        return window_->find<T>(id);
    }
    void type_into(vorn_widgets::forms::text::TextInput* input, std::string_view text) {
        ASSERT_NE(input, nullptr);
        input->set_text(text);
    }
    // Runs `f` while this test holds "the worker lock", so a read it starts cannot answer before `f` is done.
    template <class F>
    void while_engine_busy(F f) {
        // The callback runs on the calling thread with the lock held. Whatever `f` does after
        // starting a read is therefore in place before the answer to that read can arrive.
        lock_->with([&](auto&) {
            f();
            return 0;
        });
    }
    bool slot_is(std::uint8_t tag) { return docs::dialog_tag(docs_->dialog) == tag; }

    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<insert::testing::DialogTestWindow> window_;
};

TEST_F(InsertOnEngine, TheTableDialogInsertsTheColumnsAndRowsItHolds) {
    const auto id = open_report();
    insert::open_table_dialog(*docs_);
    auto& table = std::get<docs::dialog::Table>(docs_->dialog);
    // The numbers are written straight into the slot, past the fields, to show that the insert
    // button takes its values from there.
    table.columns = 3;
    table.rows = 4;
    vorn_qt::testing::click(widget<QWidget>("doc-insert-table-go"));
    EXPECT_TRUE(slot_is(docs::kNoDialog));
    const std::string doc = flat(id);
    // Flat ODF folds equal columns into one element with a repeat count, so three columns show as
    // the attribute "3", while each of the four rows is an element of its own.
    EXPECT_TRUE(holds(doc, "table:number-columns-repeated=\"3\"")) << doc;
    EXPECT_EQ(count_of(doc, "<table:table-row>"), 4u);
}

TEST_F(InsertOnEngine, ASectionBreakStartsAPageOfANewPageStyleCopiedFromThisOne) {
    const auto id = open_report();
    // The properties pane shown beside the document lists the new page style once the engine made it.
    std::unique_ptr<QWidget> pane(props::draw_props_pane(*docs_));
    auto& model = static_cast<props::PropsPane*>(pane.get())->props();
    // Waits for the pane's first list of styles, so that the new name can appear later only
    // through a refresh.
    ASSERT_TRUE(wait_until([&] { return !model.styles().page.empty(); }, kEngineDeadline));
    insert::open_section_dialog(*docs_);
    insert::insert_section_break(*docs_);
    EXPECT_TRUE(slot_is(docs::kNoDialog));
    // The dialog closes at once, but making the style and the break goes on in the engine; this
    // log line marks its end.
    ASSERT_TRUE(wait_until([&] { return !logged("doc: a new section", "vorn_doc::insert").empty(); },
                           kEngineDeadline));
    const std::string doc = flat(id);
    EXPECT_TRUE(holds(doc, "style:display-name=\"Section 2\"")) << doc;
    // ODF style names cannot hold a space, so it is written as its hex code between underscores:
    // "Section 2" becomes "Section_20_2". The display name above keeps the space.
    EXPECT_TRUE(holds(doc, "style:master-page-name=\"Section_20_2\"")) << doc;
    EXPECT_TRUE(toasts().empty()) << toasts().front();
    // A reference into the pane's model, so each round of the wait sees the current list. A count
    // of exactly 1 also rules out a style listed twice.
    const auto& pages = model.styles().page;
    EXPECT_TRUE(
        wait_until([&] { return std::ranges::count(pages, std::string("Section 2")) == 1; }, kEngineDeadline))
        << pages.size();
}

TEST_F(InsertOnEngine, ABookmarkIsInsertedTrimmedAndItsNameIsThenTaken) {
    const auto id = open_report();
    refs::insert_bookmark(*docs_);
    // The names already in use are read from the engine first, so the dialog appears only when
    // that answer is back.
    ASSERT_TRUE(wait_until([&] { return slot_is(3); }, kEngineDeadline));
    auto& ask = std::get<docs::dialog::Ask>(docs_->dialog);
    EXPECT_TRUE(std::get<docs::AskBookmark>(ask.kind).taken.empty());
    type_into(ask.input.get(), "  Intro  ");
    // The text is handed over with its spaces; the document shows that the submit trims it.
    insert::submit_ask_dialog(*docs_, ask.kind, ask.input.get()->text());
    EXPECT_TRUE(holds(flat(id), "<text:bookmark text:name=\"Intro\"/>"));

    refs::insert_bookmark(*docs_);
    ASSERT_TRUE(wait_until([&] { return slot_is(3); }, kEngineDeadline));
    // The second dialog is a new value in the slot, so its kind is fetched again. It now carries
    // the name inserted above, and that list is what `ask_reason` checks against.
    const auto& kind = std::get<docs::dialog::Ask>(docs_->dialog).kind;
    EXPECT_EQ(std::get<docs::AskBookmark>(kind).taken, std::vector<std::string>{"Intro"});
    EXPECT_EQ(insert::ask_reason(kind, " Intro "), "doc.bookmark.taken");
}

TEST_F(InsertOnEngine, AHyperlinkWithoutTextShowsItsAddress) {
    const auto id = open_report();
    insert::open_link_dialog(*docs_);
    auto* go = widget<vorn_widgets::buttons::Pressable>("doc-insert-link-go");
    ASSERT_NE(go, nullptr);
    auto& link = std::get<docs::dialog::Link>(docs_->dialog);
    // Only the address is typed in this test; the text stays empty. A blank address disables the
    // button, and a real one enables it again even with spaces around it.
    type_into(link.address.get(), "   ");
    EXPECT_EQ(go->mode(), vorn_widgets::buttons::Pressable::Mode::Disabled);
    type_into(link.address.get(), " https://example.com/a ");
    EXPECT_EQ(go->mode(), vorn_widgets::buttons::Pressable::Mode::Active);
    vorn_qt::testing::click(go);
    EXPECT_TRUE(slot_is(docs::kNoDialog));
    const std::string doc = flat(id);
    EXPECT_TRUE(holds(doc, "xlink:href=\"https://example.com/a\"")) << doc;
    // The address must also be the link's visible text, without the typed spaces, since the
    // closing tag follows it directly.
    EXPECT_TRUE(holds(doc, ">https://example.com/a</")) << doc;
}

TEST_F(InsertOnEngine, ACrossReferenceShowsTheBookmarkAsPageAndAsText) {
    open_report();
    refs::insert_reference(*docs_);
    // The new report has no bookmark, which is known only after the engine has been asked. The
    // refusal is therefore waited for, and no dialog follows it.
    ASSERT_TRUE(wait_until([&] { return !toasts().empty(); }, kEngineDeadline));
    EXPECT_EQ(toasts().back(), "Cross-references point to bookmarks. Insert a bookmark first.");
    EXPECT_TRUE(slot_is(docs::kNoDialog));

    // A document whose bookmark spans a word; the references go in before it, where the cursor stands.
    const fs::path marked = root_ / "marked.fodt";
    // The bookmark needs a start and an end around "Findings", because a bookmark at a single
    // point would have no text for a reference to show.
    vorn_test_support::write_file(
        marked,
        vorn_office::testing::flat_text(
            R"(<text:bookmark-start text:name="Summary"/>Findings<text:bookmark-end text:name="Summary"/>)"));
    vorn_office::open::open_copy_of(*docs_, marked);
    ASSERT_TRUE(wait_until([&] { return docs_->office().pending_opens.empty(); }, kEngineDeadline));
    const auto marked_id = docs_->office().tabs.back().id;
    // The reference is meant for the active tab, so the test stops here if the opened copy did not
    // become it.
    ASSERT_EQ(docs_->office().active_tab, marked_id);
    // The codes of `show_as`: "0" shows the bookmark's page and "2" its text.
    for (std::string_view show : {"0", "2"}) {
        refs::insert_reference(*docs_);
        ASSERT_TRUE(wait_until([&] { return slot_is(5); }, kEngineDeadline));
        auto& reference = std::get<docs::dialog::Reference>(docs_->dialog);
        EXPECT_EQ(reference.targets, std::vector<std::string>{"Summary"});
        EXPECT_EQ(reference.selected, "Summary");
        // Every opening starts at "2" again; the "0" chosen in the first round is not carried into
        // the second.
        EXPECT_EQ(reference.show_as, "2");
        reference.show_as = std::string(show);
        vorn_qt::testing::click(widget<QWidget>("doc-insert-reference-go"));
        EXPECT_TRUE(slot_is(docs::kNoDialog));
    }
    const std::string doc = flat(marked_id);
    // The page form shows 1, the page the bookmark is on, and the text form below shows the word
    // it spans.
    EXPECT_TRUE(holds(doc, "text:reference-format=\"page\" text:ref-name=\"Summary\">1<")) << doc;
    EXPECT_TRUE(holds(doc, "text:reference-format=\"text\" text:ref-name=\"Summary\">Findings<")) << doc;
}

TEST_F(InsertOnEngine, ACommentGoesIntoTheDocumentAndTheReviewPaneShows) {
    const auto id = open_report();
    insert::open_ask_dialog(*docs_, docs::AskComment{}, "");
    insert::submit_ask_dialog(*docs_, docs::AskComment{}, " Check the figures ");
    EXPECT_EQ(docs_->side_pane, docs::SidePane::Review);
    // The comment was passed with a space at each end and has to arrive without them.
    EXPECT_TRUE(holds(flat(id), "<text:p text:style-name=\"Comment\">Check the figures</text:p>"));
}

TEST_F(InsertOnEngine, ContentsAndFormulasAreRefusedWithTheirReasonAndChangeNothing) {
    const auto id = open_report();
    insert::insert_contents(*docs_);
    refs::insert_formula(*docs_);
    // The toasts are read with no wait in between, so both refusals must be decided before the
    // calls return, and in the order of the calls.
    EXPECT_EQ(toasts(),
              (std::vector<std::string>{
                  "A table of contents cannot be inserted with LibreOffice 25.2",
                  "Formulas cannot be inserted with LibreOffice 25.2: its formula module is not installed"}));
    EXPECT_TRUE(slot_is(docs::kNoDialog));
    EXPECT_FALSE(holds(flat(id), "text:table-of-content"));
}

// The document's text without its markup, so a caption reads as it shows: "Figure 1: A dot".
std::string shown_text(const std::string& xml) {
    std::string text;
    bool in_tag = false;
    for (char c : xml) {
        // The flag is set before the character is copied and cleared after it, so neither bracket
        // gets into the text. "Figure <text:sequence>1</text:sequence>: A dot" becomes "Figure 1:
        // A dot". Entities stay encoded.
        if (c == '<') in_tag = true;
        if (!in_tag) text.push_back(c);
        if (c == '>') in_tag = false;
    }
    return text;
}

TEST_F(InsertOnEngine, ACaptionGoesBelowTheImageOrIntoTheTableAndIsNumberedPerCategory) {
    const auto id = open_report();
    vorn_office::DocumentTab& report = tab(id);
    // An image in a paragraph of its own below the title, selected once inserted.
    const fs::path png = root_ / "dot.png";
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
    // Moves to the end of the title and starts a new paragraph, so the image is not anchored in
    // the title itself.
    actions::run_doc_command(*docs_, "paragraph.end", {});
    actions::run_doc_command(*docs_, "paragraph.new", {});
    const std::string image_args[] = {vorn_ipc::file_url(png)};
    actions::run_doc_command(*docs_, "image.insert", image_args);
    // The caption's category follows the selection, so `insert_caption` may run only once the view
    // knows that a graphic is selected. It then opens the dialog at once, with no read to wait
    // for.
    ASSERT_TRUE(wait_until([&] { return report.view->graphic_selection.has_value(); }, kEngineDeadline));
    insert::insert_caption(*docs_);
    ASSERT_TRUE(slot_is(3));
    auto& ask = std::get<docs::dialog::Ask>(docs_->dialog);
    EXPECT_EQ(std::get<docs::AskCaption>(ask.kind).category, "Figure");
    type_into(ask.input.get(), "  A dot ");
    insert::submit_ask_dialog(*docs_, ask.kind, ask.input.get()->text());
    EXPECT_TRUE(slot_is(docs::kNoDialog));
    std::string doc = flat(id);
    // On its own line in the image's paragraph: a split at the anchor would carry the image along.
    EXPECT_TRUE(holds(doc, "</draw:frame><text:line-break/>")) << doc;
    // The caption's number sits in a field element of its own, so the raw XML does not hold the
    // sentence in one piece.
    EXPECT_TRUE(holds(shown_text(doc), "Figure 1: A dot")) << doc;
    // The number comes from a sequence named after the category, each caption adding one to it.
    // That is why figures and tables count separately.
    EXPECT_TRUE(holds(doc, "text:name=\"Figure\" text:formula=\"ooow:Figure+1\"")) << doc;

    // A table below it: its caption is numbered apart from the figures.
    actions::run_doc_command(*docs_, "paragraph.new", {});
    const std::string table_args[] = {"2", "2"};
    actions::run_doc_command(*docs_, "table.insert", table_args);
    ASSERT_TRUE(wait_until(
        [&] {
            // Deleting a table is possible only with the cursor inside one, so this state tells
            // that the cursor has arrived there. The pointer is null as long as no state is known
            // for the command.
            const std::string* in_table = report.view->command_state(".uno:DeleteTable");
            return in_table && *in_table == "enabled";
        },
        kEngineDeadline));
    insert::insert_caption(*docs_);
    ASSERT_TRUE(slot_is(3));
    EXPECT_EQ(std::get<docs::AskCaption>(std::get<docs::dialog::Ask>(docs_->dialog).kind).category, "Table");
    insert::submit_ask_dialog(*docs_, std::get<docs::dialog::Ask>(docs_->dialog).kind, "Totals");
    doc = flat(id);
    EXPECT_TRUE(holds(shown_text(doc), "Table 1: Totals")) << doc;
    EXPECT_TRUE(holds(shown_text(doc), "Figure 1: A dot")) << doc;
    // Two sequence fields in all, and both read 1: the table started its own count and left the
    // figure's number alone.
    EXPECT_EQ(count_of(doc, "<text:sequence "), 2u) << doc;
    EXPECT_TRUE(toasts().empty()) << toasts().front();
}

TEST_F(InsertOnEngine, LateAnswersOpenNoDialog) {
    const auto first = open_report();
    // The line logged when an answer comes too late to be used. Each part below counts it to prove
    // that a read was dropped and not merely slow.
    const std::string lapsed = "doc: a dialog read for tab " + std::to_string(first) + " lapsed";

    // A second read overtakes the first: one dialog opens.
    while_engine_busy([&] {
        refs::insert_bookmark(*docs_);
        refs::insert_bookmark(*docs_);
    });
    ASSERT_TRUE(wait_until([&] { return slot_is(3); }, kEngineDeadline));
    // The dialog may be open before the other answer is dealt with, so the queue is drained before
    // the lapsed reads are counted.
    settle(first);
    EXPECT_EQ(logged(lapsed, "vorn_doc::refs").size(), 1u);
    insert::close_doc_dialog(*docs_);

    // A dialog opened meanwhile stays.
    vorn_platform::logging::capture_log::clear();
    while_engine_busy([&] {
        refs::insert_bookmark(*docs_);
        insert::open_table_dialog(*docs_);
    });
    settle(first);
    EXPECT_TRUE(slot_is(1));
    EXPECT_EQ(logged(lapsed, "vorn_doc::refs").size(), 1u);
    insert::close_doc_dialog(*docs_);

    // An office prompt shown meanwhile.
    vorn_platform::logging::capture_log::clear();
    while_engine_busy([&] {
        refs::insert_reference(*docs_);
        // The prompt is put straight into the office's own dialog slot, which is separate from
        // `docs_->dialog`; `notify` then announces the change.
        docs_->office().dialog = vorn_office::dialogs::Unsaved{first, vorn_office::CloseScope::Tab};
        docs_->notify();
    });
    settle(first);
    EXPECT_EQ(logged(lapsed, "vorn_doc::refs").size(), 1u);
    // The report has no bookmarks, so a read that was acted on would have raised the "Insert a
    // bookmark first" toast. An empty list shows that its answer was ignored.
    EXPECT_TRUE(toasts().empty());
    docs_->office().dialog = std::monostate{};
    docs_->notify();

    // Another tab became active meanwhile.
    const auto second = open_report();
    // Opening the second report moved on from the first, so the first is made active again for the
    // read to start there.
    docs_->office().active_tab = first;
    vorn_platform::logging::capture_log::clear();
    while_engine_busy([&] {
        refs::insert_reference(*docs_);
        docs_->office().active_tab = second;
        docs_->notify();
    });
    settle(first);
    // Leaving the tab is handled by the office, which logs a line of its own under its own target,
    // so the `lapsed` text is not what is counted here.
    EXPECT_EQ(logged("vorn-doc: tab " + std::to_string(first) + " left; its dialog is dropped", "vorn_office")
                  .size(),
              1u);
    EXPECT_TRUE(slot_is(docs::kNoDialog));
    EXPECT_TRUE(toasts().empty());
}

}  // namespace
