/*
 * Opens a document in the engine and answers what the engine asks while it does so. The load
 * stores its URL and password in a slot, calls the engine, clears the slot, then registers the
 * document and prepares its view. During the engine call the office callback takes the password
 * from that slot and queues dialog answers, which a later call sends. Slot and queue are shared by
 * the whole process, each behind its own lock; there is one slot, so loads must not overlap. The
 * request handlers decode a payload, run the work and encode a reply.
 */
#include "vorn-lok/worker/load.hpp"

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include <utility>

#include "vorn-base/debug_text.hpp"
#include "vorn-base/named_mutex.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/worker/delimited.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/event_hook.hpp"
#include "vorn-lok/worker/handlers.hpp"
#include "vorn-lok/worker/idle_hold.hpp"
#include "vorn-lok/worker/load_dialog.hpp"
#include "vorn-lok/worker/load_url.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/revisions.hpp"
#include "vorn-lok/worker/save.hpp"
#include "vorn-lok/worker/spelling_hold.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

constexpr int kSpreadsheet = LOK_DOCTYPE_SPREADSHEET;

// The load that is running, as its password questions need it.
struct PasswordSlot {
    // The engine files a question under the load's URL (`engine_load_url`), whatever the callback's
    // payload says: the Word 97 filter names only the file.
    std::string url;
    std::optional<std::string> password;  // taken by the first question
    bool asked = false;                   // the engine asked since the slot was stored
};

vorn::Guarded<PasswordSlot>& password_slot() {
    static vorn::Guarded<PasswordSlot> slot("the password lock");
    return slot;
}

}  // namespace

// The engine's document goes last, because unregister_document still takes it; `doc` must not be
// used afterwards.
void forget_failed_load(std::uint64_t id, ffi::Document& doc) {
    forget_held_spelling(id);
    unregister_document(id, doc);
    forget_revision(id);
    ffi::destroy_document(doc);
}

// Swaps the whole slot in one locked step, so the flag returned belongs to the old content and the
// new content starts with `asked` false.
bool store_password(std::string_view url, std::optional<std::string> password) {
    return password_slot().with([&](PasswordSlot& slot) {
        return std::exchange(slot, PasswordSlot{std::string(url), std::move(password)}).asked;
    });
}

namespace {

// Dialogs the engine opened during a load, waiting for their answers. The engine calls back from inside the
// dialog's set-up and takes an answer only once its loop runs the dialog, which calls the poll callback.
vorn::Guarded<std::vector<DialogAnswer>>& dialog_answers() {
    static vorn::Guarded<std::vector<DialogAnswer>> answers("the dialog lock");
    return answers;
}

void answer_load_dialog(const char* payload) {
    auto answer = choose_dialog_answer(payload);
    if (!answer) return;
    // A stored URL marks a running load. load_document stores an empty one once the engine
    // returns, so a dialog opened after that gets no answer from here.
    bool loading = password_slot().with([](const PasswordSlot& slot) { return !slot.url.empty(); });
    if (!loading) return;
    log::warn(kTarget, "lok-worker: the kernel asked during a load: {}; answered {}",
              vorn::debug_text(answer->text), answer->button);
    // The answer is moved away, so this has to follow the log call that reads its text and button.
    dialog_answers().with([&](auto& answers) { answers.push_back(std::move(*answer)); });
}

}  // namespace

void send_load_dialog_answers() {
    // Takes the whole queue under the lock and sends after leaving it, so a callback that arrives
    // during a send can queue its own answer.
    auto answers = dialog_answers().with([](auto& waiting) { return std::exchange(waiting, {}); });
    ffi::Office* office = kept_office();
    if (!office) return;
    // A send that fails is logged and not repeated; the answers after it still go out.
    for (const DialogAnswer& answer : answers)
        if (auto sent = ffi::send_dialog_event(*office, answer.window, dialog_response_event(answer)); !sent)
            log::warn(kTarget, "lok-worker: a load's dialog stays unanswered: {}", sent.error().message);
}

void password_callback(int type, const char* payload, void*) {
    if (type == LOK_CALLBACK_JSDIALOG && payload) return answer_load_dialog(payload);
    if (type != LOK_CALLBACK_DOCUMENT_PASSWORD || !payload) return;
    std::string named = vorn_ipc::utf8_lossy(payload);
    // The password leaves the slot with the first question, so a second question in the same load
    // finds none and a wrong password is not offered again and again.
    auto [url, password] = password_slot().with([&](PasswordSlot& slot) {
        slot.asked = true;
        return std::pair(slot.url.empty() ? named : slot.url, std::exchange(slot.password, std::nullopt));
    });
    // Only the presence of a password is logged, not its text.
    log::info("vorn_lok::worker::password", "lok-worker: a password asked, one given: {}",
              password.has_value());
    log::debug("vorn_lok::worker::password", "lok-worker: the question names {}, answered for {}", named,
               url);
    // The question is answered even when no password is left; the empty optional is passed on.
    if (ffi::Office* office = kept_office()) ffi::set_document_password(*office, url, password);
}

vorn::Result<std::uint64_t> load_document(const ffi::Office& office, std::string_view url,
                                          const std::optional<std::string>& password,
                                          std::string_view filter_options) {
    // LibreOfficeKit takes C strings, which end at the first NUL: "ab", NUL, "cd" would arrive as
    // "ab".
    if (password && password->find('\0') != std::string::npos)
        return vorn::fail(vorn::ErrorKind::InvalidInput, "a password with NUL");
    std::string engine_url = engine_load_url(url);
    // The slot must be filled before the engine call, since the question comes while that call
    // runs. An empty password counts as none.
    store_password(engine_url, password && !password->empty() ? password : std::nullopt);
    std::string options(kLoadOptions);
    if (!filter_options.empty()) {
        options += ',';
        options += filter_options;
    }
    auto loaded = ffi::load_with_options(office, engine_url, options);
    // Runs after success and failure alike: it ends the load for the callback, drops a password
    // nobody asked for and tells whether the engine asked.
    bool asked = store_password("", std::nullopt);
    if (!loaded) {
        // A wrong password fails the same way: most filters ask again and get no answer, but the Word 97
        // filter asks once and then fails with its own text.
        if (asked) return vorn::fail(vorn::ErrorKind::Other, "the document needs its password");
        return vorn::fail(loaded.error());
    }
    ffi::Document doc = *loaded;
    std::uint64_t id = new_document();
    // From here until add_document each failure has to go through forget_failed_load, or the
    // entries and the engine's document would stay behind.
    register_document(id, doc);

    // An engine without accessibility tracking (its table lacks the call) leaves the paragraph unseeded.
    if (ffi::has_a11y_focused_paragraph(doc)) {
        ffi::set_accessibility_state(doc, ffi::view_of(doc), true);
        auto paragraph = ffi::a11y_focused_paragraph(doc);
        if (!paragraph) {
            forget_failed_load(id, doc);
            return vorn::fail(paragraph.error());
        }
        seed_focus_paragraph(id, std::move(*paragraph));
    }
    // Posted without asking for a completion result, so only a refused post fails the load.
    if (auto posted = ffi::post_uno_command(doc, ".uno:Repaginate", std::nullopt, false); !posted) {
        forget_failed_load(id, doc);
        return vorn::fail(posted.error());
    }
    if (auto set = set_up_view(doc, hold_spelling(id, doc, Clock::now())); !set) {
        forget_failed_load(id, doc);
        return vorn::fail(set.error());
    }
    // 256 pixels cover 3840 twips, which is 15 twips a pixel, or 96 pixels an inch at 1440 twips
    // an inch. Both calls take the same pair, so change them together.
    if (ffi::document_type(doc) == kSpreadsheet) {
        ffi::set_client_zoom(doc, 256, 256, 3840, 3840);
        set_tile_zoom(id, 256, 3840);
    }
    // Comes after the last step that can fail, which is why forget_failed_load has no such entry
    // to take back.
    add_document(id, doc);
    hold_idle_after_load(Clock::now());
    log::info(kTarget, "lok-worker: loaded {}, filter options {}", url, vorn::debug_text(filter_options));
    return id;
}

Reply serve_version(const ffi::Office& office, Payload) {
    return client::VersionInfoReply{ffi::version_info(office)}.encode();
}

Reply serve_open(const ffi::Office& office, Payload payload) {
    auto request = client::OpenRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    std::optional<std::string> password;
    // The request has no separate mark for "no password": an empty string means none.
    if (!request->password.empty()) password = request->password;
    auto id = load_document(office, request->url, password, "");
    if (!id) return vorn::fail(id.error());
    auto type = with_document(
        *id, [](const ffi::Document& doc) -> vorn::Result<int> { return ffi::document_type(doc); });
    if (!type) return vorn::fail(type.error());
    // A negative type is sign-extended on its way to the unsigned field, so -1 travels as 64 one
    // bits.
    return client::OpenReply{*id, static_cast<std::uint64_t>(static_cast<std::int64_t>(*type))}.encode();
}

std::uint64_t count_red_pixels(std::span<const std::uint8_t> bgra) {
    std::uint64_t red = 0;
    // The bound skips an incomplete last pixel: with 10 bytes, only the pixels at 0 and 4 are
    // read. An empty buffer gives 0.
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
        if (bgra[i + 2] >= 201 && bgra[i] <= 79 && bgra[i + 1] <= 79) ++red;
    return red;
}

// Loads past load_document on purpose of its short life here: the document gets no id and no
// entries, and is destroyed before the reply.
Reply self_check(const ffi::Office& office, Payload payload) {
    auto request = client::SelfCheckRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    auto loaded = ffi::load_with_options(office, request->url, kLoadOptions);
    if (!loaded) return vorn::fail(loaded.error());
    ffi::Document doc = *loaded;
    // The fill value 0xAB is 171, under the 201 that red needs and over the 79 allowed for blue
    // and green, so a pixel the engine leaves unpainted is not counted.
    std::vector<std::uint8_t> pixels(64 * 64 * 4, 0xAB);
    ffi::paint_tile(doc, pixels, 64, 64, 0, 0, 3000, 3000);
    ffi::destroy_document(doc);
    std::uint64_t red = count_red_pixels(pixels);
    log::info(kTarget, "lok-worker: tile self-check found {} red pixels", red);
    return client::SelfCheckReply{red}.encode();
}

}  // namespace vorn_lok::worker
