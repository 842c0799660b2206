// Autosave on the real worker: an edited file of its own in ODF text or DOCX is saved at the second tick that
// finds it unchanged, nothing else is, and a tick that is blocked starts the count again.
#include <filesystem>
#include <string>

#include "vorn-office/autosave/autosave.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_office;
using namespace vorn_office::autosave;
using vorn_files::session::SessionStatus;

namespace {

using vorn_office::testing::kEngineDeadline;

// The helpers turn the worker's asynchronous replies into steps: opening and typing return once
// the engine has applied the input, so a tick called next sees a settled tab.
class AutosaveOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void TearDown() override {
        while (!host_->office().tabs.empty()) close::close_tab_now(*host_, host_->office().tabs.front().id);
        host_.reset();
        OfficeOnEngine::TearDown();
    }
    DocumentTab* tab(std::uint64_t id) { return find_tab(host_->office(), id); }
    // A tab that is still loading is not in the list yet and counts as not idle, which lets
    // open_tab wait with the same test.
    bool idle(std::uint64_t id) {
        return tab(id) && tab(id)->view->inputs_applied == tab(id)->view->inputs_queued;
    }
    std::uint64_t open_tab(const fs::path& path) {
        // The counter holds the id the next tab will get, so it has to be read before the open
        // raises it.
        const std::uint64_t id = host_->office().tab_counter;
        open::open_path(*host_, path, "");
        EXPECT_TRUE(wait_until([&] { return idle(id); }, kEngineDeadline)) << path;
        return id;
    }
    void type(std::uint64_t id, std::string_view text) {
        tab(id)->view->type_text(text);
        // Applied input alone is not enough: autosave looks at the session's status, so the helper
        // also waits for Dirty.
        ASSERT_TRUE(wait_until([&] { return idle(id) && tab(id)->session.status() == SessionStatus::Dirty; },
                               kEngineDeadline));
    }
    bool saved(std::uint64_t id) {
        return wait_until(
            [&] { return !tab(id)->saving && tab(id)->session.status() == SessionStatus::Saved; },
            kEngineDeadline);
    }
    // The message is logged before save_tab is called, so it proves that a tick chose the tab, not
    // that the save succeeded.
    bool autosaving_logged(std::uint64_t id) {
        for (const auto& r : vorn_platform::logging::capture_log::records())
            if (r.message == fmt::format("office: autosaving tab {}", id)) return true;
        return false;
    }
};

TEST_F(AutosaveOnEngine, AnEditedDocxIsSavedAtTheSecondTickThatFindsItUnchanged) {
    const fs::path path = make_document("report.docx", "Figures");
    const std::uint64_t id = open_tab(path);
    auto& state = host_->office();
    autosave_tick(*host_, true);
    // The tab is open but not Dirty, so the tick records nothing.
    EXPECT_TRUE(state.autosave_seen.empty());

    type(id, "Autosaved ");
    autosave_tick(*host_, true);
    // The first tick after the edit only notes the revision; the next one finds the same number
    // and starts the save.
    EXPECT_EQ(state.autosave_seen.at(id), tab(id)->view->revision);
    EXPECT_FALSE(tab(id)->saving);
    autosave_tick(*host_, true);
    EXPECT_TRUE(autosaving_logged(id));
    ASSERT_TRUE(saved(id));
    // The text is read back from the file, which proves more than the session's status does.
    EXPECT_NE(text_of(path).find("Autosaved Figures"), std::string::npos) << text_of(path);
}

TEST_F(AutosaveOnEngine, ABlockedTickEmptiesTheTableSoTheCountStartsAgain) {
    const std::uint64_t id = open_tab(make_document("notes.odt", "Notes"));
    auto& state = host_->office();
    type(id, "More ");
    // A block is switched on before one tick and off after it. The setting is an argument of the
    // tick and not part of the state, so it has its own field.
    struct Block {
        const char* why;
        std::function<void()> on, off;
        bool enabled = true;
    };
    const Block blocks[] = {
        {"setting off", [] {}, [] {}, false},
        {"dialog",
         [&] {
             state.dialog = dialogs::Unsaved{id, CloseScope::Tab};
         },
         [&] { state.dialog = {}; }},
        {"engine stopped", [&] { state.engine_stopped = "signal 9"; }, [&] { state.engine_stopped.reset(); }},
    };
    for (const Block& block : blocks) {
        // Each round begins with a free tick that enters the tab, so the empty table afterwards
        // can only come from the blocked tick.
        autosave_tick(*host_, true);
        ASSERT_EQ(state.autosave_seen.size(), 1u) << block.why;
        block.on();
        autosave_tick(*host_, block.enabled);
        EXPECT_TRUE(state.autosave_seen.empty()) << block.why;
        block.off();
    }
    // Three free ticks have seen the same revision by now, but no two of them in a row.
    EXPECT_FALSE(autosaving_logged(id));
    EXPECT_FALSE(tab(id)->saving);
    autosave_tick(*host_, true);
    autosave_tick(*host_, true);
    ASSERT_TRUE(saved(id));
}

TEST_F(AutosaveOnEngine, OnlyPlainlyOpenedOdtAndDocxFilesOfTheirOwnAreCandidates) {
    const std::uint64_t upper = open_tab(make_document("LOUD.ODT", "Loud"));
    const std::uint64_t rtf = open_tab(make_document("old.rtf", "Old"));
    const std::uint64_t fodt = open_tab(make_document("flat.fodt", "Flat"));
    const std::uint64_t risky = open_tab(make_document("risky.docx", "Risky"));
    open::open_copy_of(*host_, make_document("copy.docx", "Copy"));
    // open_copy_of is not asked for an id here; the copy's is one below the counter after the
    // call.
    const std::uint64_t copy = host_->office().tab_counter - 1;
    ASSERT_TRUE(wait_until([&] { return idle(copy); }, kEngineDeadline));
    // All four are edited, so only the extension or the open mode can rule one of them out.
    for (std::uint64_t id : {upper, rtf, fodt, risky}) type(id, "x");
    // A work copy has no file of its own; its session never turns edited.
    tab(copy)->view->type_text("x");
    // The type helper would wait in vain for Dirty on the copy, so the engine's modified flag
    // shows that the text arrived.
    ASSERT_TRUE(wait_until([&] { return idle(copy) && tab(copy)->engine_modified; }, kEngineDeadline));
    tab(risky)->open_mode = OpenMode::Macros;

    auto candidates = autosave_candidates(host_->office());
    // Of the five tabs, the .rtf and .fodt files fail on their extension, the risky one on its
    // open mode and the copy on its session; "LOUD.ODT" passes because case is ignored.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].first, upper);
    // Each flag is set alone on the one remaining candidate, so an empty list can be put down to
    // that flag.
    tab(upper)->saving = true;
    EXPECT_TRUE(autosave_candidates(host_->office()).empty());
    tab(upper)->saving = false;
    // A password-opened tab cannot save in place, so autosave leaves it to the recovery points.
    tab(upper)->sealed = true;
    EXPECT_TRUE(autosave_candidates(host_->office()).empty());
}

TEST_F(AutosaveOnEngine, TheTimerSavesAnEditedFileWithinAFewSeconds) {
    const fs::path path = make_document("timed.docx", "Body");
    const std::uint64_t id = open_tab(path);
    start_autosave_timer(*host_, [] { return true; });
    type(id, "Timer ");
    // With ticks 2 s apart the save is due at the second tick after the edit has settled; the 90 s
    // only bound the wait.
    ASSERT_TRUE(wait_until([&] { return autosaving_logged(id); }, std::chrono::seconds(90)));
    ASSERT_TRUE(saved(id));
    EXPECT_NE(text_of(path).find("Timer Body"), std::string::npos);
}

}  // namespace
