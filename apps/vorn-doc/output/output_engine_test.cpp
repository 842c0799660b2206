// Print, export and comparison of the word processor's window on the real worker: the PDF holds the pages
// asked for and the document's text, the export toast's Open runs the desktop opener, the print portal on a
// private bus receives the pages and copies asked for, and a compared copy carries the changes as tracked
// changes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QProcess>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>

#include "support/bus.hpp"
#include "vorn-doc/compare/compare.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/output/output_checks.hpp"
#include "vorn-doc/output/output_flow.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/save/save_as.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-ui/commands/file_commands.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/shell/root.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc;
using output::testing::pdf_pages;
using output::testing::pdf_text;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

// Upper bound for each wait on work that finishes later: loading, exporting, printing, comparing
// and the started opener.
constexpr auto kDeadline = std::chrono::seconds(60);

// A flat ODF text whose paragraphs each start a page.
std::string pages_text(const std::vector<std::string>& pages) {
    std::string body;
    // The text goes into the XML unescaped, so a page's text must not contain characters such as <
    // or &. The style P1, defined below with a page break before the paragraph, is what puts each
    // entry on its own page.
    for (const auto& page : pages) body += "<text:p text:style-name=\"P1\">" + page + "</text:p>";
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
           R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
           R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
           R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
           R"(<office:automatic-styles><style:style style:name="P1" style:family="paragraph">)"
           R"(<style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>)"
           R"(<office:body><office:text>)" +
           body + "</office:text></office:body></office:document>";
}

// Gives each test a window with a toaster and a Docs bound to the engine. Tests drive the output
// and compare flows directly, with the file panels replaced by functions that answer at once, and
// judge the outcome by toasts, log records and the files written.
class OutputOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    static void SetUpTestSuite() {
        // The private bus comes before the base class and the settings, so whatever they start
        // already runs with it.
        vorn_test_support::private_bus();
        OfficeOnEngine::SetUpTestSuite();
        vorn_ui::settings::load_settings(vorn::AppKind::Doc);
    }
    void SetUp() override {
        OfficeOnEngine::SetUp();
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 700);
        vorn_ui::shell::root::RootOptions options;
        options.has_document = true;
        options.commands = vorn_ui::commands::doc_file_commands();
        // The window is the parent and owns the Root; the raw pointer is valid only until window_
        // is reset.
        root_view_ = new vorn_ui::shell::root::Root(std::move(options), window_.get());
        (new QVBoxLayout(window_.get()))->addWidget(root_view_);
        // The work folder has to exist before Docs is given it.
        fs::create_directories(root_ / "docs-work");
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(lock_, root_ / "docs-work"));
        // Connects the office to this window's toaster, which is where toasts and toasted look for
        // messages.
        vorn_office::bind_window(docs_->office(), root_view_->toaster(), window_.get());
    }
    void TearDown() override {
        // Both panel functions are set process-wide, so they are taken out again before another
        // test can be answered by them.
        vorn_office::save::set_save_panel(nullptr);
        vorn_office::close::set_open_panel(nullptr);
        vorn_test_support::stop_peer(portal_);
        // Documents are closed while Docs and the engine still exist. Docs then goes before the
        // window whose toaster it is bound to, and the host is dropped after both.
        close_documents(docs_->office());
        docs_.reset();
        window_.reset();
        drop_host_and_documents();
        OfficeOnEngine::TearDown();
    }

    // Opens a file as a tab of the window and waits until its view knows its pages.
    std::uint64_t open(const fs::path& path, std::size_t pages) {
        // Opening finishes later, so the new tab is recognised by the count growing past this one,
        // and its id is read from the end of the list.
        const std::size_t before = docs_->office().tabs.size();
        vorn_office::open::open_path(*docs_, path, "");
        EXPECT_TRUE(wait_until([&] { return docs_->office().tabs.size() > before; }, kDeadline));
        const std::uint64_t id = docs_->office().tabs.back().id;
        EXPECT_TRUE(wait_until(
            [&] {
                // Looked up by id on every poll instead of keeping a pointer, which a change to
                // the tab list could leave dangling.
                auto* t = vorn_office::find_tab(docs_->office(), id);
                // Waiting for the exact page count matters because the output dialog takes its
                // default range from the pages, as the export test checks with 1 to 3.
                return t && t->view->pages.size() == pages;
            },
            kDeadline));
        return id;
    }
    // Each page carries a word found on no other page, so the text of a PDF tells which pages went
    // into it.
    fs::path three_pages() {
        const fs::path path = root_ / "report.fodt";
        vorn_test_support::write_file(path, pages_text({"Alpha page", "Bravo page", "Charlie page"}));
        return path;
    }
    // The save panel answers with this path.
    void save_panel_answers(const fs::path& path) {
        // The path is captured by value because the panel runs after this method has returned. The
        // folder and the suggested name it was offered are kept for the test to check.
        vorn_office::save::set_save_panel(
            [path](auto&, const fs::path& folder, const std::string& suggested, auto answer) {
                panel_folder = folder;
                panel_name = suggested;
                answer(path);
            });
    }
    std::vector<QString> toasts() const {
        std::vector<QString> out;
        for (const auto& entry : root_view_->toaster()->toasts()) out.push_back(entry.toast.message);
        return out;
    }
    // Polls until some toast has exactly this text, and returns false if none has appeared by the
    // deadline.
    bool toasted(const QString& text) {
        return wait_until(
            [&] {
                for (const auto& t : toasts())
                    if (t == text) return true;
                return false;
            },
            kDeadline);
    }
    // Looks for a part of any recorded message and does not wait, so call it once the step that
    // logs has run, or from within a wait.
    static bool logged_text(std::string_view part) {
        for (const auto& r : capture_log::records())
            if (r.message.find(part) != std::string::npos) return true;
        return false;
    }
    // Throws when the slot holds something else, so a test may use it only between opening the
    // dialog and the run that empties it.
    docs::dialog::Output& output_slot() { return std::get<docs::dialog::Output>(docs_->dialog); }

    // Static so that the panel function, which captures only its path, can write them. They keep
    // their values from one test to the next.
    static inline fs::path panel_folder;
    static inline std::string panel_name;
    std::unique_ptr<QWidget> window_;
    vorn_ui::shell::root::Root* root_view_ = nullptr;
    // Declared after the window, so Docs is also destroyed first if TearDown has not reset it.
    std::unique_ptr<docs::Docs> docs_;
    // Started only by the print test, though TearDown stops it after each test.
    QProcess portal_;
};

TEST_F(OutputOnEngine, WithNoDocumentPrintAndExportOpenNoDialog) {
    for (auto mode : {output::kExport, output::kPrint}) {
        output::open_output_dialog(*docs_, mode);
        // Without a tab the slot has to stay empty in both modes; the toast is then the only
        // answer the user gets.
        EXPECT_TRUE(std::holds_alternative<docs::dialog::None>(docs_->dialog));
    }
    EXPECT_TRUE(toasted("No open document"));
}

TEST_F(OutputOnEngine, ExportWritesEveryPageOrExactlyTheRangeAndItsToastOpensTheFile) {
    const std::uint64_t id = open(three_pages(), 3);
    output::open_output_dialog(*docs_, output::kExport);
    {
        // The reference lives only in this block, since run_output below replaces what the slot
        // holds.
        auto& slot = output_slot();
        EXPECT_TRUE(slot.all);
        EXPECT_EQ(slot.tab, id);
        EXPECT_EQ(slot.pdf.pages, (std::pair{1u, 3u}));
        EXPECT_FALSE(slot.pdf.comments);
        EXPECT_TRUE(slot.pdf.changes);
        // "All" sends no range whatever the inputs hold.
        slot.pdf.pages = std::pair{2u, 2u};
    }
    const fs::path all = root_ / "out" / "all.pdf";
    fs::create_directories(all.parent_path());
    save_panel_answers(all);
    output::run_output(*docs_);
    // The slot is empty as soon as run_output returns, before the wait for the export's toast.
    EXPECT_TRUE(std::holds_alternative<docs::dialog::None>(docs_->dialog));
    ASSERT_TRUE(toasted("Exported all.pdf"));
    // The panel is offered the source document's folder and its name with the extension changed
    // from fodt to pdf.
    EXPECT_EQ(panel_folder, root_);
    EXPECT_EQ(panel_name, "report.pdf");
    // Three pages although the slot held 2 to 2, which shows that the choice of all pages
    // overrides the stored range. The log record below shows the same as no page range.
    EXPECT_EQ(pdf_pages(all), 3);
    const std::string every = pdf_text(all);
    for (const char* page : {"Alpha page", "Bravo page", "Charlie page"})
        EXPECT_NE(every.find(page), std::string::npos) << page;
    EXPECT_TRUE(
        logged_text("doc: writing a PDF of report.fodt (Pdf { pages: None, comments: false, changes: true, "
                    "handouts: false })"));

    output::open_output_dialog(*docs_, output::kExport);
    output_slot().all = false;
    // Both ends are included: 2 to 3 gives two pages, without Alpha and with Charlie.
    output_slot().pdf.pages = std::pair{2u, 3u};
    const fs::path range = root_ / "out" / "range.pdf";
    save_panel_answers(range);
    output::run_output(*docs_);
    ASSERT_TRUE(toasted("Exported range.pdf"));
    EXPECT_EQ(pdf_pages(range), 2);
    const std::string two = pdf_text(range);
    EXPECT_EQ(two.find("Alpha page"), std::string::npos);
    EXPECT_NE(two.find("Charlie page"), std::string::npos);

    // Open hands the file to the desktop's opener.
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    // Stands in for the desktop's opener and writes its arguments to a file the test can read.
    vorn_test_support::write_file(bin / "xdg-open",
                                  "#!/bin/sh\necho \"$@\" > '" + (root_ / "opened").string() + "'\n");
    ::chmod((bin / "xdg-open").c_str(), 0755);
    // Kept for restoring. The stub's folder is put in front, so it is found before an installed
    // opener of the same name.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    // The newest toast is the one for range.pdf, and its action carries the Open handler.
    const auto& toast = root_view_->toaster()->toasts().back().toast;
    ASSERT_TRUE(toast.action);
    toast.action->handler();
    // The shell creates the file before echo fills it, so the test waits for the final newline
    // rather than for the file to exist.
    const bool opened =
        wait_until([&] { return vorn_test_support::read_file(root_ / "opened").ends_with("\n"); }, kDeadline);
    ::setenv("PATH", path.c_str(), 1);
    // Checked only after PATH has been restored, because a failed ASSERT leaves the test at once.
    ASSERT_TRUE(opened);
    EXPECT_EQ(vorn_test_support::read_file(root_ / "opened"), range.string() + "\n");
}

TEST_F(OutputOnEngine, ExportOverAnOpenDocumentIsRefusedAndWritesNothing) {
    const fs::path open_doc = three_pages();
    open(open_doc, 3);
    // Taken before the run, so the comparison at the end shows whether the refused export touched
    // the file.
    const std::string before = vorn_test_support::read_file(open_doc);
    output::open_output_dialog(*docs_, output::kExport);
    // The panel answers with the path of the document that is open in the tab, which the export
    // has to refuse.
    save_panel_answers(open_doc);
    output::run_output(*docs_);
    EXPECT_TRUE(toasted("report.fodt is an open document; pick another name"));
    EXPECT_TRUE(logged_text("doc: the export target is an open document"));
    EXPECT_EQ(vorn_test_support::read_file(open_doc), before);
}

TEST_F(OutputOnEngine, ACancelledExportPanelOnlyLogs) {
    open(three_pages(), 3);
    // The panel's answer is either a path or PanelCancelled; this one always cancels.
    vorn_office::save::set_save_panel([](auto&, const fs::path&, const std::string&, auto answer) {
        answer(vorn_office::save::PanelCancelled{});
    });
    output::open_output_dialog(*docs_, output::kExport);
    output::run_output(*docs_);
    EXPECT_TRUE(logged_text("doc: the export panel was cancelled"));
    // Cancelling is the user's own choice, so it must not raise a toast.
    EXPECT_TRUE(toasts().empty());
}

TEST_F(OutputOnEngine, ARunDeferredForQueuedInputKeepsADialogOpenedMeanwhile) {
    const std::uint64_t id = open(three_pages(), 3);
    auto* view = vorn_office::find_tab(docs_->office(), id)->view.get();
    output::open_output_dialog(*docs_, output::kPrint);
    output_slot().all = false;
    output_slot().pdf.pages = std::pair{2u, 3u};
    ++view->inputs_queued;  // typed input the view has not applied yet
    // Because the view's count of queued inputs is not zero, the run puts itself on input_waits
    // and returns without printing.
    output::run_output(*docs_);
    EXPECT_TRUE(logged_text("vorn-doc: tab " + std::to_string(id) + " waits for queued input"));
    // The dialog and its range have to survive the deferral; the go button keeps the dialog on
    // screen exactly while the slot still holds it.
    ASSERT_TRUE(std::holds_alternative<docs::dialog::Output>(docs_->dialog));
    EXPECT_EQ(output_slot().pdf.pages, (std::pair{2u, 3u}));

    docs_->dialog = docs::dialog::Table{};  // the user opens the table dialog meanwhile
    --view->inputs_queued;
    // The test takes the waiting run out and calls it by hand, with the queued count already back
    // at zero. The list is cleared as well, since a moved-from container has no guaranteed
    // content.
    auto waits = std::move(docs_->office().input_waits);
    docs_->office().input_waits.clear();
    ASSERT_EQ(waits.size(), 1u);
    waits.front().run(*docs_);
    // The resumed run must leave the slot alone when another dialog took it, or the table dialog
    // would vanish under the user.
    EXPECT_TRUE(std::holds_alternative<docs::dialog::Table>(docs_->dialog));
    EXPECT_TRUE(toasted("The PDF was not written: another dialog was opened meanwhile"));
}

TEST_F(OutputOnEngine, PrintHandsThePortalTheRangeInTheCopiesAsked) {
    const std::uint64_t id = open(three_pages(), 3);
    const QString config = output::testing::portal_config(root_, 2);
    // Started before run_output, so the portal is on the private bus when the print asks for it.
    vorn_test_support::start_peer(portal_, "/usr/bin/python3", {FAKE_PORTAL, config});

    output::open_output_dialog(*docs_, output::kPrint);
    output_slot().all = false;
    output_slot().pdf.pages = std::pair{2u, 3u};
    output::run_output(*docs_);
    // A toast also ends the wait, so a failed print is reported at once with its message instead
    // of after the full deadline.
    ASSERT_TRUE(wait_until(
        [&] { return logged_text("office: print done, printed true") || !toasts().empty(); }, kDeadline));
    ASSERT_TRUE(toasts().empty()) << toasts().front().toStdString();
    EXPECT_TRUE(logged_text("print: 2 copies, 100%, 1 up"));
    // Pages 2 to 3 in two copies make 4 pages: the copies are already in the PDF that the portal
    // receives.
    EXPECT_EQ(pdf_pages(root_ / "received.pdf"), 4);
    const std::string text = pdf_text(root_ / "received.pdf");
    EXPECT_EQ(text.find("Alpha page"), std::string::npos);
    EXPECT_NE(text.find("Bravo page"), std::string::npos);
    (void)id;
}

TEST_F(OutputOnEngine, TheComparedCopyShowsTheChangesAsTrackedChangesAndTheSourceStaysAsItWas) {
    const fs::path older = root_ / "older.fodt";
    vorn_test_support::write_file(older, vorn_office::testing::flat_text("The quick brown fox"));
    const fs::path newer = root_ / "newer.fodt";
    // Replacing brown with red and adding jumps gives the comparison both something deleted and
    // something inserted to record.
    vorn_test_support::write_file(newer, vorn_office::testing::flat_text("The quick red fox jumps"));
    const std::string newer_bytes = vorn_test_support::read_file(newer);
    const std::uint64_t source = open(older, 1);
    // Answers the open panel with the newer file, the one the open tab is compared with.
    vorn_office::close::set_open_panel(
        [newer](auto&, bool, auto answer) { answer(std::vector<fs::path>{newer}); });

    compare::compare_with(*docs_);
    vorn_office::DocumentTab* copy = nullptr;
    ASSERT_TRUE(wait_until(
        [&] {
            // The result arrives as a new tab, recognised by its display name; the pointer found
            // here is used for the checks below.
            for (auto& tab : docs_->office().tabs)
                if (tab.display_name == "older.fodt compared") copy = &tab;
            return copy != nullptr;
        },
        kDeadline));
    EXPECT_TRUE(logged_text("doc: comparing tab " + std::to_string(source) + " with newer.fodt"));
    EXPECT_TRUE(fs::exists(copy->work_folder / "compared.odt"));
    const auto handle = copy->view->handle();
    std::string redlines;
    ASSERT_TRUE(wait_until(
        [&] {
            // The engine client is reached only through the lock. The query is repeated because
            // the tracked changes may not be listed yet on the first poll, and a reply without a
            // value counts as an empty list.
            auto values = lock_->with(
                [&](auto& client) { return handle.command_values(*client, ".uno:AcceptTrackedChanges"); });
            redlines = values ? *values : std::string();
            // An entry in the reply has a "type" key, so its presence means that at least one
            // change is listed.
            return redlines.find("\"type\"") != std::string::npos;
        },
        kDeadline))
        << redlines;
    EXPECT_NE(redlines.find("Insert"), std::string::npos) << redlines;
    EXPECT_NE(redlines.find("Delete"), std::string::npos) << redlines;
    // The right pane shows the changes.
    EXPECT_EQ(docs_->side_pane, docs::SidePane::Review);

    // Neither the source tab nor the other file changed.
    auto* original = vorn_office::find_tab(docs_->office(), source);
    auto source_values = lock_->with([&](auto& client) {
        return original->view->handle().command_values(*client, ".uno:AcceptTrackedChanges");
    });
    // Asserted before the reply is read, so that a query without an answer is not taken for a
    // document without changes.
    ASSERT_TRUE(source_values);
    EXPECT_EQ(source_values->find("\"type\""), std::string::npos) << *source_values;
    // The newer file was only read for the comparison, so its bytes have to equal those taken
    // before it.
    EXPECT_EQ(vorn_test_support::read_file(newer), newer_bytes);
}

}  // namespace
