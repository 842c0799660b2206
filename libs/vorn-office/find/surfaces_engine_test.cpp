// The find bar and the context menu on the real worker with the installed engine: counting and stepping
// through matches, replacing one and all, the stale note after an edit, and a right click in a table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/view/pointer.hpp"
#include "vorn-office/find/finder.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_office;
using vorn_lok::view::LokView;

namespace {

constexpr auto kSurfacesDeadline = std::chrono::seconds(30);
// The worker's first load starts the engine's document machinery; on a busy machine that alone takes tens of
// seconds.
constexpr auto kLoadDeadline = std::chrono::seconds(120);

// Runs the finder against the real worker, so results arrive in their own time and each check
// polls for a state instead of calling an outcome in.
class SurfacesOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void TearDown() override {
        host_->office().finder.reset();
        // The condition never holds, so this is a plain wait of 300 ms. Work that is still on its
        // way back can arrive while the host exists; the host goes only afterwards, and the base's
        // parts last.
        wait_until([] { return false; }, std::chrono::milliseconds(300));
        host_.reset();
        OfficeOnEngine::TearDown();
    }

    std::uint64_t open_flat(const std::string& name, const std::string& content) {
        const fs::path path = root_ / name;
        vorn_test_support::write_file(path, content);
        // The counter holds the id the next tab will get, so it is read before open_path. The id
        // is returned even if the load fails, which is why callers assert tab(id).
        const std::uint64_t id = host_->office().tab_counter;
        open::open_path(*host_, path, "");
        EXPECT_TRUE(wait_until([&] { return tab(id) && idle(id); }, kLoadDeadline)) << path;
        return id;
    }
    find::FinderState& finder() { return *host_->office().finder; }
    QString status() {
        find::draw_finder(*host_, host_->window());
        return finder().bar->status_text();
    }
    bool shows(const QString& text) {
        // Each poll redraws the bar to get its current text. The finder is checked first because
        // status() dereferences it.
        return wait_until([&] { return host_->office().finder && status() == text; }, kSurfacesDeadline);
    }
    // The document's text as the engine writes it.
    std::string text_of(std::uint64_t id) {
        const fs::path out = root_ / "text.txt";
        // The save runs on the test's own thread while it holds the worker lock. Callers wait for
        // idle first, so that the text includes the edits they made.
        auto done = lock_->with([&](auto& client) {
            return tab(id)->view->handle().save_as(*client, vorn_ipc::file_url(out), "txt");
        });
        EXPECT_TRUE(done) << done.error().message;
        return vorn_test_support::read_file(out);
    }
};

TEST_F(SurfacesOnEngine, FindCountsStepsAndReplacesOnARealDocument) {
    const auto id =
        open_flat("cats.fodt", vorn_office::testing::flat_text("A cat, a second cat and a third cat."));
    ASSERT_TRUE(tab(id));
    host_->office().active_tab = id;
    find::show_finder(*host_);
    finder().query->set_text("cat");
    ASSERT_TRUE(shows("3 found")) << status().toStdString();

    find::step_finder(*host_, true);
    // The first step has to land before the second is sent; from match 1 the second then reaches
    // match 2, which is the "2 of 3" below.
    ASSERT_TRUE(wait_until([&] { return finder().current.has_value(); }, kSurfacesDeadline));
    find::step_finder(*host_, true);
    ASSERT_TRUE(shows("2 of 3")) << status().toStdString();

    find::fold_replace(*host_, true);
    finder().replacement->set_text("dog");
    // A match is already current, so this press replaces at once. It takes the second "cat", and
    // the recount finds the two that are left.
    find::run_replace(*host_, false);
    ASSERT_TRUE(shows("2 found")) << status().toStdString();
    ASSERT_TRUE(wait_until([&] { return idle(id); }, kSurfacesDeadline));
    EXPECT_NE(text_of(id).find("second dog"), std::string::npos) << text_of(id);

    find::run_replace(*host_, true);
    // The new text "dog" contains no "cat", so the recount after replacing all comes back empty.
    ASSERT_TRUE(shows("No results")) << status().toStdString();
    ASSERT_TRUE(wait_until([&] { return idle(id); }, kSurfacesDeadline));
    const std::string text = text_of(id);
    EXPECT_NE(text.find("A dog, a second dog and a third dog."), std::string::npos) << text;
}

TEST_F(SurfacesOnEngine, AnEditMarksTheCountStaleAndEnterCountsAgain) {
    const auto id = open_flat("edit.fodt", vorn_office::testing::flat_text("one cat and another cat"));
    ASSERT_TRUE(tab(id));
    host_->office().active_tab = id;
    find::show_finder(*host_);
    finder().query->set_text("cat");
    ASSERT_TRUE(shows("2 found"));
    // The count's own read of the undo list is queued by now; let it come back before the edit, or it would
    // read the edit already and leave nothing to compare against.
    ASSERT_TRUE(jobs_done(id));
    ASSERT_TRUE(finder().fingerprint.has_value());

    // Typing adds to the undo list, which then differs from the fingerprint taken after the count,
    // and that difference brings up the note.
    tab(id)->view->type_text("cat ");
    ASSERT_TRUE(shows("Edited. Enter counts again.")) << status().toStdString();
    EXPECT_FALSE(
        vorn_qt::testing::logged("vorn-doc: the text changed under the finder", "vorn_office::find").empty());

    // The count had selected every match, so the typing replaced them: count what the document holds now.
    ASSERT_TRUE(wait_until([&] { return idle(id); }, kSurfacesDeadline));
    const std::string text = text_of(id);
    std::size_t cats = 0;
    // Counts the hits in the saved text, so the number expected from the engine comes from the
    // document and not from a guess about what the typing replaced.
    for (auto at = text.find("cat"); at != std::string::npos; at = text.find("cat", at + 1)) ++cats;
    // With no hits the bar would say "No results", and the wait for "0 found" could not succeed.
    ASSERT_GT(cats, 0u) << text;
    finder().query->submit();
    ASSERT_TRUE(shows(QString("%1 found").arg(cats))) << status().toStdString() << " in " << text;
    EXPECT_FALSE(finder().stale);
}

// Follows a right click from the view to the host's context menu slot. The document starts with a
// table of one row and two cells, and the click has to land in it for the menu to be the table's.
TEST_F(SurfacesOnEngine, ARightClickInATableOffersTheTableMenu) {
    const std::string table =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.3")"
        R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
        R"(<office:body><office:text><table:table table:name="T">)"
        R"(<table:table-column table:number-columns-repeated="2"/><table:table-row>)"
        R"(<table:table-cell><text:p>left</text:p></table:table-cell>)"
        R"(<table:table-cell><text:p>right</text:p></table:table-cell>)"
        R"(</table:table-row></table:table><text:p>after</text:p>)"
        R"(</office:text></office:body></office:document>)";
    const auto id = open_flat("table.fodt", table);
    ASSERT_TRUE(tab(id));
    host_->office().active_tab = id;
    LokView& view = *tab(id)->view;
    ASSERT_TRUE(wait_until([&] { return view.cursor.has_value(); }, kSurfacesDeadline));
    // The point is worked out from the cursor, 200 units to its right and half its height down, so
    // it follows the page's real layout and stays on the cursor's line.
    const auto at = view.window_point_of(view.cursor->x + 200, view.cursor->y + view.cursor->height / 2);
    vorn_lok::view::on_mouse_down(view, at, Qt::RightButton, 1, {});
    vorn_lok::view::on_mouse_up(view, at, Qt::RightButton, 1, {});
    // The menu is filled in only after the engine has answered the click.
    ASSERT_TRUE(wait_until([&] { return host_->office().context_menu.menu.has_value(); }, kSurfacesDeadline));
    const auto& slot = host_->office().context_menu;
    EXPECT_EQ(slot.menu->menu.kind, vorn_lok::values::MenuKind::Table);
    EXPECT_EQ(slot.menu->anchor, at);
    EXPECT_EQ(slot.view, id);
    // The first menu of this host, so the slot's counter stands at 1.
    EXPECT_EQ(slot.generation, 1u);
}

}  // namespace
