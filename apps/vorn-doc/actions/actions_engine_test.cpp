// The command runner and the context picks on a real document in the real worker: what they queue reaches
// the engine and shows in the saved file.
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "vorn-doc/actions/command_runner.hpp"
#include "vorn-doc/actions/doc_actions.hpp"
#include "vorn-doc/tests/docs_on_engine.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-ui/i18n/i18n.hpp"

namespace vorn_doc::actions {
namespace {

using vorn_doc::testing::count_of;
using vorn_doc::testing::kEngineDeadline;

// Opens documents in the running engine and gives the tests three ways to wait and look: inputs
// applied, window jobs done, and the document written out as flat XML. The tests call both waits
// before flat_of, so that the text they search holds the queued changes.
class RunnerOnEngine : public vorn_doc::testing::DocsOnEngine {
  protected:
    // Expects exactly one tab afterwards, so a test opens one document. The result refers to the
    // entry in the office's own tab list, not to a copy.
    vorn_office::DocumentTab& open(const std::string& name, std::string_view text) {
        vorn_office::open::open_path(*docs_, make_document(name, text), "");
        EXPECT_TRUE(wait_until([&] { return docs_->office().pending_opens.empty(); }, kEngineDeadline));
        EXPECT_EQ(docs_->office().tabs.size(), 1u);
        return docs_->office().tabs.front();
    }
    // Every queued input of the tab has been applied in the engine.
    bool applied(vorn_office::DocumentTab& tab) {
        return wait_until([&] { return tab.view->inputs_applied == tab.view->inputs_queued; },
                          kEngineDeadline);
    }
    // The window's engine jobs so far have come back: its pool runs them in order.
    bool window_jobs_done(std::uint64_t id) {
        bool back = false;
        // The job does no work; only its completion matters. Since the pool runs jobs in order,
        // every job queued earlier has come back once this one sets the flag.
        vorn_office::spawn_tab_job(
            *docs_, id, [](auto&, const auto&) { return true; },
            [&back](vorn_office::OfficeHost&, bool) { back = true; });
        return wait_until([&] { return back; }, kEngineDeadline);
    }
    std::string flat_of(vorn_office::DocumentTab& tab) {
        auto bytes = lock_->with([&](auto& client) {
            return vorn_office::files::files_copy_write(*client, tab.view->handle(), tab.work_folder, "fodt");
        });
        EXPECT_TRUE(bytes) << bytes.error().message;
        return bytes ? *bytes : std::string();
    }
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> texts;
        for (const auto& entry : toaster_->toasts()) texts.push_back(entry.toast.message.toStdString());
        return texts;
    }
};

TEST_F(RunnerOnEngine, ATableInsertedAndGrownByPicksIsInTheDocument) {
    auto& tab = open("table.odt", "Before the table");
    insert_table(*docs_, 2.5, 1.6);  // three columns, two rows
    ASSERT_TRUE(applied(tab));
    run_context_command(*docs_, ContextPick::RowBelow);
    run_context_command(*docs_, ContextPick::ColumnRight);
    ASSERT_TRUE(applied(tab));
    ASSERT_TRUE(window_jobs_done(tab.id));
    const std::string flat = flat_of(tab);
    // The space after the tag name keeps rows, columns and cells out of this count.
    EXPECT_EQ(count_of(flat, "<table:table "), 1u) << flat;
    EXPECT_EQ(count_of(flat, "<table:table-row"), 3u);
    // Two rows of three columns grow to three rows of four columns, hence 3 * 4 = 12 cells.
    EXPECT_EQ(count_of(flat, "<table:table-cell"), 12u);
}

TEST_F(RunnerOnEngine, CommandActionsBreakThePageAndTrackTheTypedChange) {
    auto& tab = open("review.odt", "Start");
    // Tracking is switched on last, so the text typed next is the change made under it.
    for (auto action : {kInsertPageBreak, kInsertPageNumber, kTrackChanges})
        ASSERT_TRUE(run_doc_action(*docs_, action));
    tab.view->type_text("Tracked");
    ASSERT_TRUE(applied(tab));
    ASSERT_TRUE(window_jobs_done(tab.id));
    const std::string flat = flat_of(tab);
    EXPECT_NE(flat.find("fo:break-before=\"page\""), std::string::npos);
    EXPECT_NE(flat.find("<text:page-number"), std::string::npos);
    EXPECT_NE(flat.find("<text:changed-region"), std::string::npos);

    ASSERT_TRUE(run_doc_action(*docs_, kAcceptAll));
    ASSERT_TRUE(applied(tab));
    ASSERT_TRUE(window_jobs_done(tab.id));
    EXPECT_EQ(flat_of(tab).find("<text:changed-region"), std::string::npos);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(toast_texts().empty()) << toast_texts().front();
}

}  // namespace
}  // namespace vorn_doc::actions
