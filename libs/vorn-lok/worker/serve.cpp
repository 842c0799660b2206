#include "vorn-lok/worker/serve.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "vorn-base/contract.hpp"
#include "vorn-base/named_mutex.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-ipc/frame.hpp"
#include "vorn-lok/events/writer.hpp"
#include "vorn-lok/worker/dispatch.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/idle_hold.hpp"
#include "vorn-lok/worker/languages.hpp"
#include "vorn-lok/worker/load.hpp"
#include "vorn-lok/worker/notes.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/resumable.hpp"
#include "vorn-lok/worker/spelling_hold.hpp"
#include "vorn-lok/worker/teardown.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

constexpr std::string_view kLoop = "vorn_lok::worker::unipoll";

struct Notes {
    vorn::Guarded<NoteSender> sender;
    vorn::Guarded<std::unique_ptr<NoteReceiver>> receiver;
    Notes(NoteSender s, std::unique_ptr<NoteReceiver> r)
        : sender("the notes lock", std::move(s)), receiver("the notes lock", std::move(r)) {}
};

std::atomic<Notes*> g_notes{nullptr};
std::atomic<std::uint64_t> g_pending_input{0};

Notes& notes() {
    Notes* n = g_notes.load();
    if (!n) vorn::contract_stop("the loop is served");
    return *n;
}

vorn::Error serve(std::unique_ptr<ffi::Office> office) {
    const ffi::Office& kept = *office;
    put_office(std::move(office));
    ffi::register_office_callback(kept, password_callback);
    // Tells the engine whether requests wait.
    ffi::register_any_input_callback(
        kept, [](void* data) { return any_input_callback(data); }, &g_pending_input);

    auto reader_end = open_notes();
    if (!reader_end) return reader_end.error();
    std::thread([sender = *reader_end] {
        vorn_ipc::FdReader input(STDIN_FILENO);
        stdin_reader(input, sender);
    }).detach();
    std::thread(events::event_writer).detach();
    allow_pauses();
    ffi::run_loop(
        kept, [](void* data, int timeout_us) { return poll_callback(data, timeout_us); },
        [](void* data) { wake_callback(data); }, &g_pending_input);
    log::info(kLoop, "lok-worker: the kernel's loop ended");
    teardown_and_exit(0);
}

// Notes taken while a request ran or was paused, in arrival order: the next requests and the end of input
// wait there until the request before them has been answered. Main thread only.
std::deque<Note> g_backlog;
bool g_office_callback_again = false;
// How deep the poll callback runs: the engine calls it again from inside the calls a request makes.
int g_polls = 0;

NoteReceiver::Received receive(std::optional<std::chrono::nanoseconds> wait) {
    if (!g_backlog.empty()) {
        NoteReceiver::Received taken{NoteReceiver::Status::Received, std::move(g_backlog.front())};
        g_backlog.pop_front();
        return taken;
    }
    return notes().receiver.with([&](auto& r) { return r->receive(wait); });
}

// While a request runs or waits: waits per `wait` for a wake-up only, keeping frames and the end of input
// for later. Whether a wake-up came.
bool wait_for_wake(std::optional<std::chrono::nanoseconds> wait) {
    auto deadline = wait ? std::optional(Clock::now() + *wait) : std::nullopt;
    while (true) {
        std::optional<std::chrono::nanoseconds> left;
        if (deadline) left = std::max(std::chrono::nanoseconds(0), *deadline - Clock::now());
        NoteReceiver::Received received = notes().receiver.with([&](auto& r) { return r->receive(left); });
        if (received.status != NoteReceiver::Status::Received) return false;
        if (received.note.what == Note::What::Wake) return true;
        g_backlog.push_back(std::move(received.note));
    }
}

// The poll's wait shortened to `deadline`.
std::optional<std::chrono::nanoseconds> until(std::optional<std::chrono::nanoseconds> wait,
                                              Clock::time_point deadline) {
    auto left = std::max(std::chrono::nanoseconds(0), deadline - Clock::now());
    return wait ? std::min(*wait, left) : left;
}

// Serves a request frame taken from the notes; whether the next may follow before the engine has had the
// thread.
bool serve_frame(Note note) {
    g_pending_input.fetch_sub(1);
    note_request_for_follow_up(note.kind, Clock::now());
    if (!keeps_idle_hold(note.kind)) end_idle_hold();
    const bool next_may_follow = posts_nothing(note.kind);
    ffi::Office* office = kept_office();
    if (!office) vorn::contract_stop("the office is kept");
    start_request(
        [office, note = std::move(note)] { dispatch_request(*office, note.kind, note.id, note.payload); });
    return next_may_follow;
}

// While the engine's idle work is held after a load: serves the requests that come one after another
// without handing the thread back to the engine between them, until one pauses or posts work to the engine,
// none comes for a moment or the hold ends.
void serve_while_held() {
    while (!request_paused()) {
        auto now = Clock::now();
        auto held = idle_held_until(now);
        if (!held) return;
        NoteReceiver::Received received = receive(until(std::nullopt, std::min(*held, now + kIdleHoldQuiet)));
        if (received.status == NoteReceiver::Status::Empty) return end_idle_hold();
        // The end of input is the next poll's, which tears down.
        if (received.status == NoteReceiver::Status::Disconnected) return;
        if (received.note.what == Note::What::Wake) continue;
        // The end of input, and a request that ends the hold, are the next poll's: the engine first runs what
        // the requests before posted to it.
        if (received.note.what == Note::What::Closed || !keeps_idle_hold(received.note.kind)) {
            end_idle_hold();
            return g_backlog.push_front(std::move(received.note));
        }
        if (!serve_frame(std::move(received.note))) return;
    }
}

// Serves the requests already waiting that may follow the one of kind `served` at once (follows_at_once);
// the first that may not waits for the next poll.
void serve_followers(std::uint8_t served) {
    while (!request_paused()) {
        NoteReceiver::Received received = receive(std::chrono::nanoseconds(0));
        if (received.status != NoteReceiver::Status::Received) return;
        // The poll returns to the engine right after this anyway.
        if (received.note.what == Note::What::Wake) continue;
        if (received.note.what != Note::What::Frame || !follows_at_once(served, received.note.kind))
            return g_backlog.push_front(std::move(received.note));
        served = received.note.kind;
        serve_frame(std::move(received.note));
    }
}

}  // namespace

vorn::Result<NoteSender> open_notes() {
    auto [sender, receiver] = notes_channel();
    NoteSender reader_end(sender);
    auto fresh = std::make_unique<Notes>(sender, std::move(receiver));
    Notes* expected = nullptr;
    if (!g_notes.compare_exchange_strong(expected, fresh.get()))
        return vorn::fail(vorn::Error::other("the loop is served twice"));
    fresh.release();
    return reader_end;
}

void stdin_reader(vorn_ipc::Reader& input, NoteSender sender) {
    while (true) {
        auto frame = vorn_ipc::read_frame(input, vorn_ipc::kFrameCap);
        if (!frame) {
            log::warn(kLoop, "lok-worker: frame read failed: {}", frame.error().message);
            exit_now(1);
        }
        if (!*frame) {
            log::info(kLoop, "lok-worker: stdin closed");
            sender.send(Note{Note::What::Closed, 0, 0, {}});
            return;
        }
        g_pending_input.fetch_add(1);
        if (!sender.send(Note{Note::What::Frame, (*frame)->kind, (*frame)->id, std::move((*frame)->payload)}))
            return;
    }
}

int poll_callback(void*, int timeout_us) {
    if (!g_office_callback_again) {
        // 25.2 makes its application object inside runLoop, and the dialogs it opens report to the office
        // callback that was registered while that object stood: registered before the loop, they reach
        // nobody (the password question does either way).
        g_office_callback_again = true;
        if (ffi::Office* office = kept_office()) ffi::register_office_callback(*office, password_callback);
    }
    send_load_dialog_answers();
    auto wait = poll_wait(timeout_us);
    if (g_polls > 0) return wait_for_wake(wait) ? 1 : 0;
    ++g_polls;
    struct Leave {
        ~Leave() { --g_polls; }
    } leave;

    if (request_paused()) {
        // The engine's loop ran since the request paused: what it waited for may have come.
        if (resume_request()) {
            serve_while_held();
            return 1;
        }
        return wait_for_wake(until(wait, paused_until())) ? 1 : 0;
    }
    // Between requests: a document's spelling comes back, or the poll wakes up when it is due.
    if (auto next = release_due_spelling(Clock::now())) wait = until(wait, *next);
    NoteReceiver::Received received = receive(wait);
    switch (received.status) {
        case NoteReceiver::Status::Empty:
            return 0;
        case NoteReceiver::Status::Disconnected:
            teardown_and_exit(0);
        case NoteReceiver::Status::Received:
            break;
    }
    Note& note = received.note;
    switch (note.what) {
        case Note::What::Frame: {
            const std::uint8_t kind = note.kind;
            if (serve_frame(std::move(note)) && idle_held_until(Clock::now()))
                serve_while_held();
            else
                serve_followers(kind);
            return 1;
        }
        case Note::What::Wake:
            return 1;
        case Note::What::Closed:
            break;
    }
    teardown_and_exit(0);
}

void wake_callback(void*) {
    bool sent = notes().sender.with([](NoteSender& s) { return s.send(Note{Note::What::Wake, 0, 0, {}}); });
    if (!sent) log::info(kLoop, "lok-worker: a wake after the loop ended");
}

// While the idle work is held, and while an edit's paint is still to come, the engine is told that input
// waits, so that it comes back to the poll between its tasks while a request waits for it.
bool any_input_callback(void*) {
    const auto now = Clock::now();
    return g_pending_input.load() != 0 || idle_held_until(now) || follow_up_expected(now);
}

vorn::Error run_worker(std::string_view install_path, std::string_view profile_folder_arg) {
    // SIGPIPE stays in force: a window process that closed our output ends the worker there and then.
    set_output(std::make_unique<vorn_ipc::FdWriter>(STDOUT_FILENO, vorn_ipc::Sigpipe::Default));
    // Tile replies are up to 4 MiB: with the default 64 KiB pipe the reply crosses in 64 hand-overs between
    // this thread and the reader. Where the system refuses the size (or stdout is no pipe) the default stays.
    (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    end_when_the_window_is_gone();
    std::error_code ec;
    auto profile = std::filesystem::canonical(std::filesystem::path(profile_folder_arg), ec);
    if (ec) return vorn::Error::from_errno(ec.value());
    std::string profile_url = vorn_ipc::file_url(profile);
    set_profile_folder(profile);
    allow_dictionary_languages();
    auto office = ffi::load_office(install_path, profile_url);
    if (!office) return office.error();
    install_fatal_handlers();
    log::info(kTarget, "lok-worker: up, profile {}", profile.string());
    return serve(std::make_unique<ffi::Office>(*office));
}

}  // namespace vorn_lok::worker
