// The office state: tab labels from open mode, saving flag, file session and the view's queued edits; tab
// lookup and ids.
#include <gtest/gtest.h>

#include <memory>

#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-office/lib/office_state.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

using namespace vorn_office;
using vorn_files::session::FileSession;
using vorn_files::session::SessionStatus;

// A session in the given status, reached through the session's own operations.
FileSession session_in(SessionStatus status) {
    FileSession session = FileSession::untitled();
    // Every recipe starts from an untitled session, which already reads as Saved, so that case has
    // nothing to do.
    switch (status) {
        case SessionStatus::Saved:
            break;
        case SessionStatus::Dirty:
            session.note_edit();
            break;
        case SessionStatus::Saving:
            session.note_edit();
            // The call stays inside the expectation because it is also the step that moves the
            // session to Saving; the save is left open on purpose.
            EXPECT_TRUE(session.begin_save(false));
            break;
        case SessionStatus::ReadOnly:
            session.set_read_only();
            break;
        case SessionStatus::ExternalModified:
            session.note_external_change();
            break;
        case SessionStatus::SaveFailed: {
            // The ticket ties the failure to the save it belongs to, so a save has to begin before
            // one can fail. No edit is noted first, unlike the Saving recipe, and `true` is passed
            // here.
            auto ticket = session.begin_save(true);
            EXPECT_TRUE(ticket);
            session.save_failed(*ticket);
            break;
        }
        default:
            // A status added to a test table without a recipe fails here with its own message.
            ADD_FAILURE() << "no recipe";
    }
    // Checks the recipe itself, so a change in how the session moves between states shows up here
    // and not as a puzzling label mismatch in the tests below.
    EXPECT_EQ(session.status(), status);
    return session;
}

class TabLabel : public vorn_widgets::test::KitTest {
  protected:
    // Sets the four inputs of the label that need no view. The tab has none, so the queued-edit
    // rule plays no part unless a test adds one.
    DocumentTab tab_in(OpenMode mode, SessionStatus status, bool saving = false, bool modified = false) {
        DocumentTab tab;
        tab.open_mode = mode;
        tab.session = session_in(status);
        tab.saving = saving;
        tab.engine_modified = modified;
        return tab;
    }
};

TEST_F(TabLabel, OpenModeWinsOverEverySaveState) {
    struct Case {
        OpenMode mode;
        std::string_view label;
    };
    // Three modes, five session states and both saving flags give 30 combinations. The engine's
    // modified flag is true in all of them, so each other reason for a label is present and still
    // has to lose.
    for (Case c : {Case{OpenMode::Macros, "office.state.risk"}, Case{OpenMode::Signed, "office.state.signed"},
                   Case{OpenMode::Repaired, "office.state.repaired"}}) {
        for (SessionStatus status : {SessionStatus::Saved, SessionStatus::Dirty, SessionStatus::Saving,
                                     SessionStatus::ExternalModified, SessionStatus::SaveFailed})
            for (bool saving : {false, true})
                EXPECT_EQ(tab_state_label(tab_in(c.mode, status, saving, true)), c.label)
                    << static_cast<int>(status) << " saving " << saving;
    }
}

TEST_F(TabLabel, PlainTabsReadTheirSavingFlagThenTheirSession) {
    struct Case {
        SessionStatus status;
        bool saving;
        bool modified;
        std::string_view label;
    };
    // The rows follow the order of the checks: saving beats the session's status, as in the
    // ExternalModified pair, and `modified` matters only while the session reads Saved. ReadOnly
    // with `modified` set shows that the flag does not leak into other states.
    const Case cases[] = {
        {SessionStatus::Saved, true, false, "office.state.saving"},  // the session still reads clean
        {SessionStatus::Saved, false, false, "office.state.saved"},
        {SessionStatus::Saved, false, true, "office.state.dirty"},
        {SessionStatus::Saving, false, false, "office.state.saving"},
        {SessionStatus::ExternalModified, false, false, "office.state.external"},
        {SessionStatus::ExternalModified, true, false, "office.state.saving"},
        {SessionStatus::SaveFailed, false, false, "office.state.failed"},
        {SessionStatus::Dirty, false, false, "office.state.dirty"},
        // A file no save may reach says so, edited or not.
        {SessionStatus::ReadOnly, false, false, "office.state.read_only"},
        {SessionStatus::ReadOnly, false, true, "office.state.read_only"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tab_state_label(tab_in(OpenMode::Plain, c.status, c.saving, c.modified)), c.label)
            << static_cast<int>(c.status) << " saving " << c.saving << " modified " << c.modified;
}

TEST_F(TabLabel, AnEditStillQueuedInTheViewReadsEditedUntilItIsHandled) {
    // Session, saving flag and modified flag all say saved, so only the view's counters can change
    // the label in this test.
    DocumentTab tab = tab_in(OpenMode::Plain, SessionStatus::Saved);
    auto engine = std::make_shared<vorn_lok::view::testing::ScriptedEngine>();
    // The handle takes ownership of the raw pointer and releases it with `deleteLater`, so the
    // view must be made with plain `new` and not be deleted by the test.
    tab.view = make_view_handle(new vorn_lok::view::LokView(engine, {}));
    // Three inputs were queued, the third one edits, and two have been applied: 2 < 3, so the edit
    // is still waiting.
    tab.view->inputs_queued = 3;
    tab.view->last_editing_input = 3;
    tab.view->inputs_applied = 2;
    EXPECT_EQ(tab_state_label(tab), "office.state.dirty");
    // The counters are now equal, and 3 < 3 is false, so the edit no longer counts as queued.
    tab.view->inputs_applied = 3;
    EXPECT_EQ(tab_state_label(tab), "office.state.saved");
    // Input that edits nothing (a caret move) leaves the tab saved while it waits.
    tab.view->inputs_queued = 4;
    // The fourth input is not an edit, so `last_editing_input` stays at 3. The label compares
    // against that number and not against `inputs_queued`.
    EXPECT_EQ(tab_state_label(tab), "office.state.saved");
}

TEST(OfficeState, StartsEmptyAndUnboundAndFindsOnlyOpenTabs) {
    // Setup only stores the worker and the path, so a null worker and a folder that need not exist
    // are enough here.
    OfficeState state = setup_office_for_app(nullptr, "/tmp/work");
    EXPECT_EQ(state.work_folder, "/tmp/work");
    EXPECT_TRUE(state.tabs.empty());
    EXPECT_FALSE(state.active_tab);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(state.dialog));
    EXPECT_FALSE(state.window_bound);
    EXPECT_EQ(state.tab_counter, 0u);
    ASSERT_TRUE(state.engine_pool);
    // One thread is what makes the engine jobs of a window run one after another.
    EXPECT_EQ(state.engine_pool->maxThreadCount(), 1);

    // Id 0 is included on purpose: it is an ordinary id to the lookup and not a mark for "no tab".
    for (std::uint64_t id : {0u, 1u, 2u}) {
        DocumentTab tab;
        tab.id = id;
        state.tabs.push_back(std::move(tab));
    }
    // Removes the tab with id 1 from the middle. The tab with id 2 moves to index 1, so a lookup
    // by position would find the wrong tab for id 1 and none for id 2.
    state.tabs.erase(state.tabs.begin() + 1);
    EXPECT_EQ(find_tab(state, 1), nullptr);
    ASSERT_NE(find_tab(state, 2), nullptr);
    EXPECT_EQ(find_tab(state, 2)->id, 2u);
    // An active id whose tab closed reads as no active tab.
    state.active_tab = 1;
    EXPECT_EQ(active_tab(state), nullptr);
    // The optional holds a value that is itself zero. `active_tab` must test whether an id is
    // present and not whether it is non-zero.
    state.active_tab = 0;
    ASSERT_NE(active_tab(state), nullptr);
    EXPECT_EQ(active_tab(state)->id, 0u);
}

}  // namespace
