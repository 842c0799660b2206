// Mail merge on the real worker: one document per record with that record's values, a value that reads like
// a placeholder kept as typed, a run that never writes over a file, and the window's generate and preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/merge/run/merge_flow.hpp"
#include "vorn-doc/merge/run/records.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc::merge::run;

namespace {

// Calls run_merge_records directly with a hand-built job, leaving out the window's checks and
// toasts.
class MergeRun : public vorn_office::testing::OfficeOnEngine {
  protected:
    void TearDown() override {
        drop_host_and_documents();
        OfficeOnEngine::TearDown();
    }

    // The values are picked to catch a second replacement. Replacing names directly in order would
    // turn record 2 into "Dear Rome of Rome", because its «City» value would be found by the next
    // search. Record 3 is the mirror case and would catch the opposite order. «Missing» is in the
    // text but not among the names, and the spaces around "Bo" show whether values are trimmed.
    MergeJob three_letters(const std::string& format) {
        // The run creates files but no folders, so the output folder has to be there first.
        fs::create_directories(root_ / "out");
        MergeJob job;
        job.names = {"Name", "City"};
        job.records = {{"Ann", "Oslo"}, {"«City»", "Rome"}, {" Bo ", "«Name»"}};
        job.outputs = merge_output_paths(root_ / "out", "letter", 3, format);
        job.snapshot = make_document("merge.odt", "Dear «Name» of «City», «Missing».");
        job.worker = lock_;
        job.format = format;
        return job;
    }
};

TEST_F(MergeRun, EachRecordGetsItsOwnDocumentWithItsValuesAndPlaceholderTextStaysAsTyped) {
    MergeJob job = three_letters("docx");
    auto result = run_merge_records(job);
    ASSERT_TRUE(result) << result.error().error.message;
    EXPECT_EQ(*result, 3u);
    EXPECT_NE(text_of(job.outputs[0]).find("Dear Ann of Oslo, «Missing»."), std::string::npos);
    EXPECT_NE(text_of(job.outputs[1]).find("Dear «City» of Rome, «Missing»."), std::string::npos);
    // The double spaces are expected: one of each pair comes from the template and one from the
    // value " Bo ".
    EXPECT_NE(text_of(job.outputs[2]).find("Dear  Bo  of «Name», «Missing»."), std::string::npos);
    // The template itself is untouched.
    EXPECT_NE(text_of(job.snapshot).find("Dear «Name» of «City»"), std::string::npos);
}

TEST_F(MergeRun, AFileThatAppearsDuringTheRunStopsItAtThatRecordAndIsKept) {
    MergeJob job = three_letters("pdf");
    // Put in place before the run, this stands for a file that appeared after the window's check,
    // since run_merge_records does not look for existing outputs beforehand.
    vorn_test_support::write_file(job.outputs[1], "someone else's");
    auto result = run_merge_records(job);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().record, 2u);
    // The code comes from the exclusive create of the second output, after that record was filled
    // and saved to the temporary.
    EXPECT_EQ(result.error().error.os_code, EEXIST);
    EXPECT_TRUE(vorn_test_support::read_file(job.outputs[0]).starts_with("%PDF-"));
    EXPECT_EQ(vorn_test_support::read_file(job.outputs[1]), "someone else's");
    // The run returned at record 2, so the third output was not created, while the first one
    // stays.
    EXPECT_FALSE(fs::exists(job.outputs[2]));
}

// The window's flows over the run: a Docs whose toasts are read back.
class MergeFlow : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        fs::create_directories(root_ / "docs-work");
        // The Docs under test has its own work folder but shares the engine lock with the base
        // fixture's host.
        docs_ = std::make_unique<vorn_doc::docs::Docs>(
            vorn_office::setup_office_for_app(lock_, root_ / "docs-work"));
        // Binding to the host's toaster is what lets toasted() find this Docs' messages in
        // host_->toasts().
        vorn_office::bind_window(docs_->office(), host_->toaster(), host_->window());
    }
    void TearDown() override {
        // The documents are closed while the Docs that holds them still exists; the Docs goes
        // next, and the base fixture's host and engine side last.
        close_documents(docs_->office());
        docs_.reset();
        drop_host_and_documents();
        OfficeOnEngine::TearDown();
    }
    std::uint64_t open_template() {
        const fs::path path = make_document("letter.odt", "Dear «Name» of «City».");
        vorn_office::open::open_path(*docs_, path, "");
        // The tab is added some time after open_path returns, so its id can be read once the list
        // is no longer empty.
        EXPECT_TRUE(wait_until([&] { return !docs_->office().tabs.empty(); }, std::chrono::seconds(60)));
        return docs_->office().tabs.front().id;
    }
    bool toasted(const QString& text) {
        return wait_until(
            [&] {
                // The whole message has to match, and the list is read again on each poll because
                // toasts arrive from background work.
                for (const auto& t : host_->toasts())
                    if (t.message == text) return true;
                return false;
            },
            std::chrono::seconds(60));
    }
    // Looks once without waiting, so call it after something that follows the log line, such as
    // the final toast, has been seen.
    static bool logged_text(std::string_view part) {
        for (const auto& r : vorn_platform::logging::capture_log::records())
            if (r.message.find(part) != std::string::npos) return true;
        return false;
    }
    // Every engine job of the window's pool so far has come back.
    bool jobs_done_in(std::uint64_t id) {
        bool back = false;
        // The job does nothing itself; its callback arriving is the signal that is waited for.
        vorn_office::spawn_tab_job(
            *docs_, id, [](auto&, const auto&) { return true; },
            [&back](vorn_office::OfficeHost&, bool) { back = true; });
        return wait_until([&] { return back; }, std::chrono::seconds(60));
    }
    // The second row's name reads like the other column's placeholder, so both flows also check
    // that such a value is kept.
    MergeData data{{"Name", "City"}, {{"Ann", "Oslo"}, {"«City»", "Rome"}, {"Bo", "Lima"}}, "people.csv"};
    std::unique_ptr<vorn_doc::docs::Docs> docs_;
};

TEST_F(MergeFlow, GeneratingWritesOneFilePerRecordAndASecondRunIntoTheFolderWritesNothing) {
    const std::uint64_t id = open_template();
    const fs::path folder = root_ / "letters";
    fs::create_directories(folder);
    write_merge_output(*docs_, id, data, MergeFormat::Docx, folder);
    // The success toast comes after the last record was copied, so the files can be read without
    // further waiting.
    ASSERT_TRUE(toasted(QString::fromStdString("Wrote 3 files to " + folder.string())));
    EXPECT_NE(text_of(folder / "letter 1.docx").find("Dear Ann of Oslo."), std::string::npos);
    EXPECT_NE(text_of(folder / "letter 2.docx").find("Dear «City» of Rome."), std::string::npos);
    EXPECT_NE(text_of(folder / "letter 3.docx").find("Dear Bo of Lima."), std::string::npos);
    EXPECT_TRUE(logged_text("doc: merging 3 records"));

    // An unchanged write time shows that the second call left the file alone, which comparing text
    // could not, as a rewrite would give the same words.
    const auto first = fs::last_write_time(folder / "letter 1.docx");
    write_merge_output(*docs_, id, data, MergeFormat::Docx, folder);
    // The paths are checked in record order, so the file named is that of record 1.
    EXPECT_TRUE(toasted("letter 1.docx exists. Nothing was written."));
    EXPECT_EQ(fs::last_write_time(folder / "letter 1.docx"), first);
}

TEST_F(MergeFlow, OneRecordSaysOneFile) {
    const std::uint64_t id = open_template();
    const fs::path folder = root_ / "one";
    fs::create_directories(folder);
    // A single row selects the singular message, and this test also takes the PDF branch of the
    // flow.
    MergeData one{data.names, {data.rows[0]}, data.display_name};
    write_merge_output(*docs_, id, one, MergeFormat::Pdf, folder);
    ASSERT_TRUE(toasted(QString::fromStdString("Wrote 1 file to " + folder.string())));
    EXPECT_TRUE(vorn_test_support::read_file(folder / "letter 1.pdf").starts_with("%PDF-"));
}

TEST_F(MergeFlow, APreviewOpensARecordInANewTabAndLeavesTheTemplateAlone) {
    const std::uint64_t id = open_template();
    std::optional<std::uint64_t> preview;
    // Index 1 is the second row, {"«City»", "Rome"}, which is why the title and the log line below
    // say record 2.
    start_merge_preview(*docs_, id, data, 1, [&](std::uint64_t tab) { preview = tab; });
    vorn_office::DocumentTab* tab = nullptr;
    ASSERT_TRUE(wait_until(
        [&] {
            tab = preview ? vorn_office::find_tab(docs_->office(), *preview) : nullptr;
            // fill_preview sets this title in the same call that starts the fill job, so seeing it
            // means the tab was ready and the fill is on its way.
            return tab && tab->display_name == "letter.odt record 2";
        },
        std::chrono::seconds(60)));
    EXPECT_TRUE(logged_text("doc: previewing merge record 2"));
    // Without this wait the copy saved below could still hold placeholders, as the title changes
    // before the fill has run.
    ASSERT_TRUE(jobs_done_in(*preview));
    const fs::path copy = root_ / "preview.odt";
    // The engine client is reached through the worker lock, and saving to a separate file lets the
    // test read the live preview's text.
    auto saved = lock_->with(
        [&](auto& client) { return tab->view->handle().save_as(*client, vorn_ipc::file_url(copy), "odt"); });
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_NE(text_of(copy).find("Dear «City» of Rome."), std::string::npos) << text_of(copy);
    // Reads the template from disk, where both placeholders must still stand.
    EXPECT_NE(text_of(root_ / "letter.odt").find("Dear «Name» of «City»."), std::string::npos);

    // The filled record is no edit of the person's: the preview closes without asking to save it.
    ASSERT_TRUE(wait_until([&] { return vorn_office::close::looks_saved(*tab); }, std::chrono::seconds(60)));
    vorn_office::close::request_close_tab(*docs_, *preview, vorn_office::CloseScope::Tab);
    // std::monostate is the dialog's empty state, so closing raised no question about saving.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(docs_->office().dialog));
    EXPECT_TRUE(wait_until([&] { return !vorn_office::find_tab(docs_->office(), *preview); },
                           std::chrono::seconds(60)));
}

}  // namespace
