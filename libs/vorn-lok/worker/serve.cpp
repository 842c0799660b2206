#include "vorn-lok/worker/serve.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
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
#include "vorn-lok/worker/languages.hpp"
#include "vorn-lok/worker/load.hpp"
#include "vorn-lok/worker/notes.hpp"
#include "vorn-lok/worker/process.hpp"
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

void stdin_reader(NoteSender sender) {
    vorn_ipc::FdReader input(STDIN_FILENO);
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

vorn::Error serve(std::unique_ptr<ffi::Office> office) {
    const ffi::Office& kept = *office;
    put_office(std::move(office));
    ffi::register_office_callback(kept, password_callback);
    // Tells the engine whether requests wait.
    ffi::register_any_input_callback(
        kept, [](void* data) { return any_input_callback(data); }, &g_pending_input);

    auto [sender, receiver] = notes_channel();
    NoteSender reader_end(sender);
    auto fresh = std::make_unique<Notes>(sender, std::move(receiver));
    Notes* expected = nullptr;
    if (!g_notes.compare_exchange_strong(expected, fresh.get()))
        return vorn::Error::other("the loop is served twice");
    fresh.release();

    std::thread(stdin_reader, reader_end).detach();
    std::thread(events::event_writer).detach();
    // The engine keeps its own main-loop thread and this thread serves requests with an unlimited wait:
    // under runLoop with "unipoll", 25.2 delivers document callbacks (command results, states) only from its
    // loop after the poll callback returns, so the checks that wait for them inside a request time out.
    while (true) poll_callback(&g_pending_input, -1);
}

}  // namespace

int poll_callback(void*, int timeout_us) {
    NoteReceiver::Received received =
        notes().receiver.with([&](auto& r) { return r->receive(poll_wait(timeout_us)); });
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
            g_pending_input.fetch_sub(1);
            ffi::Office* office = kept_office();
            if (!office) vorn::contract_stop("the office is kept");
            dispatch_request(*office, note.kind, note.id, note.payload);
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

bool any_input_callback(void*) { return g_pending_input.load() != 0; }

vorn::Error run_worker(std::string_view install_path, std::string_view profile_folder_arg) {
    // SIGPIPE stays in force: a window process that closed our output ends the worker there and then.
    set_output(std::make_unique<vorn_ipc::FdWriter>(STDOUT_FILENO, vorn_ipc::Sigpipe::Default));
    // Tile replies are up to 4 MiB: with the default 64 KiB pipe the reply crosses in 64 hand-overs between
    // this thread and the reader. Where the system refuses the size (or stdout is no pipe) the default stays.
    (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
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
