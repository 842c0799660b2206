#pragma once
// The office layer's state of one app window and its open documents. The window owns one `OfficeState`;
// every flow reads and writes it on the UI thread only. Background jobs get copies (paths, the view's
// DocHandle, the shared worker lock) and never touch it (jobs.hpp).
//
//   auto state = vorn_office::setup_office_for_app(engine.worker, engine.work_folder);
//   state.tabs.push_back(std::move(tab));          // the open flow
//   if (auto* tab = find_tab(state, id)) ...       // no match: the tab has closed
//   ui_label(tr(tab_state_label(*tab)));
#include <sys/types.h>
#include <QPointer>
#include <QWidget>

#include <atomic>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vorn-files/save.hpp"
#include "vorn-files/session/registry.hpp"
#include "vorn-files/session/session.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-office/dialogs/office_dialog.hpp"
#include "vorn-office/find/finder_state.hpp"
#include "vorn-office/menu/menu_slot.hpp"
#include "vorn-office/recovery/store.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_office {

class OfficeHost;

// How a document was opened. The word processor sets only Macros and Plain; the other two are shown when set.
enum class OpenMode : std::uint8_t { Macros = 0, Signed = 1, Repaired = 2, Plain = 3 };

// The close a save or a question belongs to; None for a save of its own.
enum class CloseScope : std::uint8_t { Tab = 0, Window = 1, Quit = 2, None = 3 };

// The status-bar counts of a tab (words, characters, and the same for the selection).
struct WordCounts {
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
    std::uint64_t selected_words = 0;
    std::uint64_t selected_characters = 0;
    bool operator==(const WordCounts&) const = default;
};

// The view is a QObject of the UI thread; a tab's handle deletes it through the event loop, so a signal of
// the view that is being delivered when the tab closes finishes first.
struct LaterDelete {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};
using ViewHandle = std::shared_ptr<vorn_lok::view::LokView>;
ViewHandle make_view_handle(vorn_lok::view::LokView* view);

// One open document, in tab-strip order inside OfficeState::tabs.
struct DocumentTab {
    vorn_files::session::FileSession session = vorn_files::session::FileSession::untitled();
    std::optional<std::uint64_t> registry_id;  // absent for a work copy
    std::optional<WordCounts> counts;
    std::optional<std::string> count_state_text;  // the ".uno:StateWordCount" text the counts were read for
    bool counted = false;  // a count has begun; until then an absent state text is not a match
    bool count_running = false;
    std::string undo_history;           // ".uno:Undo" command values, read after the load and after each save
    std::filesystem::path work_folder;  // "doc-{}" inside the window's work folder
    std::string display_name;
    ViewHandle view;  // holds the document's DocHandle and the input counters
    std::uint64_t id = 0;
    vorn_lok::view::DocumentInfo info;
    bool engine_modified = false;  // the engine's last ".uno:ModifiedStatus"
    bool saving = false;
    bool reopen_after_save = false;
    OpenMode open_mode = OpenMode::Plain;
    // Why the tab's session is read-only: its file, or its file's folder, refuses writing.
    vorn_files::save::WriteAccess access = vorn_files::save::WriteAccess::Writable;
    // A password opened the document: the engine's copies of it leave the work folder once read, and a save
    // in place, which would write the file without its password, is refused.
    bool sealed = false;
    // The file that holds the document as it was before the input in `view->sent`: the file it opened from
    // (the work copy for a tab without a file) or was last saved to. None once a recovery point is newer.
    std::optional<std::filesystem::path> replay_base;
    // Another program had the file open when it opened (who, as a person reads it): it opened read-only.
    std::optional<std::string> held_by;
};

// What a load tells the window while the engine runs it: the worker it runs in (0 until its turn comes),
// and whether the window has given it up.
struct LoadWatch {
    std::atomic<pid_t> worker{0};
    std::atomic<bool> given_up{false};
};

// A load still running, drawn as a placeholder tab.
struct PendingOpen {
    std::uint64_t tab_id = 0;
    std::string display_name;
    // What the window showed when the open started; it shows that again when the open fails.
    std::optional<std::uint64_t> shown_before;
    std::shared_ptr<LoadWatch> load = std::make_shared<LoadWatch>();
};

// An action that waits for a tab: queued view input to drain, or the tab's running save to end. Entries of
// one tab run in their order.
struct TabWait {
    std::uint64_t tab_id = 0;
    std::function<void(OfficeHost&)> run;
};

struct OfficeState {
    std::optional<std::uint64_t> active_tab;  // may name a tab that has closed: look it up
    vorn_files::session::registry::SessionRegistry sessions;
    std::vector<DocumentTab> tabs;
    std::vector<PendingOpen> pending_opens;
    std::filesystem::path work_folder;
    std::deque<dialogs::QueuedPrompt> password_queue;
    std::vector<TabWait> input_waits;
    std::vector<TabWait> save_waits;
    dialogs::OfficeDialog dialog;
    std::shared_ptr<vorn_lok::client::WorkerLock> worker;
    // The one-thread pool every engine job of the window runs on; shared so a job keeps it alive.
    std::shared_ptr<vorn_qt::SerialPool> engine_pool;
    // The window binding: unset until the window exists, and never kept alive by the state.
    QPointer<vorn_widgets::feedback::Toaster> toaster;
    QPointer<QWidget> window;
    bool window_bound = false;  // tells a window that closed from one never bound
    std::uint64_t tab_counter = 0;
    std::uint32_t untitled_counter = 0;
    // The find bar's state while it is open (find/finder.hpp).
    std::optional<find::FinderState> finder;
    // The word processor's context-menu slot (menu/context_menu.hpp).
    menu::MenuSlot context_menu;
    // The engine-stopped state: the reason the banner shows while the worker is known to have ended (its exit
    // text, or a failed restart's error), and whether the user asked for the restart since.
    std::optional<std::string> engine_stopped;
    bool restart_asked = false;
    // The window stopped the worker itself (a given-up load held it): the restart follows the stop.
    bool restart_when_stopped = false;
    // Tabs whose load was given up and has not come back yet (open/cancel.hpp).
    std::vector<std::uint64_t> cancelled_opens;
    // A quit that gave up the running opens, to go on once they are gone.
    bool quit_after_opens = false;
    // The run's recovery store; when it did not open, the reason waits here for the first tick to show it.
    std::optional<recover::RecoveryStore> recovery;
    std::optional<std::string> recovery_off_notice;
    // A start without files that has documents of the last run to bring back: the blank document waits for
    // them, and is made only when none comes back.
    bool blank_after_reopen = false;
    // Autosave's candidates at the previous tick: tab id to the view's revision then.
    std::unordered_map<std::uint64_t, std::uint64_t> autosave_seen;
    // After an engine restart, by the id of the tab still to open: what the ended engine's tab was sent
    // after the state that tab opens from (recovery/replay.hpp).
    std::map<std::uint64_t, std::deque<vorn_lok::view::SentInput>> replays;
};

// A fresh state over the started engine: nothing open, nothing bound, no task started.
OfficeState setup_office_for_app(std::shared_ptr<vorn_lok::client::WorkerLock> worker,
                                 std::filesystem::path work_folder);

// The window binding, once the window and its toaster exist.
void bind_window(OfficeState& state, vorn_widgets::feedback::Toaster* toaster, QWidget* window);

// The first tab with the id, or null when it has closed.
DocumentTab* find_tab(OfficeState& state, std::uint64_t id);
const DocumentTab* find_tab(const OfficeState& state, std::uint64_t id);
// The active tab, or null when there is none or it has closed.
DocumentTab* active_tab(OfficeState& state);

// The i18n key of a tab's state label: an open mode other than plain wins over every save state.
std::string_view tab_state_label(const DocumentTab& tab);

// Every user-visible text of the office layer: the key in the active catalog with its named arguments.
QString office_text(std::string_view key, vorn_widgets::i18n::Args args = {});

}  // namespace vorn_office
