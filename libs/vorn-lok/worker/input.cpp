/*
 * Turns input requests into engine events: a handler decodes the payload, refuses values outside
 * the small set it accepts, posts the event under with_document and notes that input was posted
 * for the document. step_part shares the refusal and the posting of the key path; it sends the key
 * to the text being edited, or else changes the part. Most numbers of the wire are cut to the
 * 32-bit ints the engine takes.
 */
#include "vorn-lok/worker/input.hpp"

#include <fmt/format.h>

#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/events/store.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/named.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace {

namespace log = vorn_platform::logging;

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kCtrl = 0x2000;
constexpr int kKeyInput = 0;
constexpr int kKeyUp = 1;

// Wire numbers are handed to the engine as 32-bit ints.
int low32(std::uint64_t wire) { return static_cast<int>(static_cast<std::uint32_t>(wire)); }
// The way through unsigned keeps the sign of small negatives: -1 has its low 32 bits all set and
// comes out as -1 again. Numbers beyond 32 bits lose their upper half rather than fail: 4294967296
// becomes 0.
int low32(std::int64_t wire) { return low32(static_cast<std::uint64_t>(wire)); }

void press_and_release(const ffi::Document& d, std::uint64_t char_code, std::int64_t key_code) {
    ffi::post_key_event(d, kKeyInput, low32(char_code), low32(key_code));
    ffi::post_key_event(d, kKeyUp, low32(char_code), low32(key_code));
}

}  // namespace

std::optional<std::string> frame_closing_key(std::int64_t key_code) {
    // The low 12 bits are the key, and only the Ctrl bit is tested besides, so the refusal holds
    // with further modifiers too. 0x2216 has the Ctrl bit and key 0x216, and is refused as key
    // 8726.
    std::int64_t key = key_code & 0xfff;
    if ((key_code & kCtrl) != 0 && (key == 0x210 || key == 0x216 || key == 0x303))
        return fmt::format("key {} closes the kernel's frame", key_code);
    return std::nullopt;
}

int step_target(int current, int count, std::int64_t step) {
    std::int64_t last = count < 2 ? 0 : count - 1;
    std::int64_t target = 0;
    // A step near the 64-bit limits can overflow the sum; the direction of the step alone then
    // picks the end. Otherwise the sum is clamped: from part 3 with a count of 5, step 10 gives 13
    // and lands on 4, and step -10 gives -7 and lands on 0.
    if (__builtin_add_overflow(static_cast<std::int64_t>(current), step, &target))
        target = step > 0 ? last : 0;
    if (target < 0) return 0;
    if (target > last) return static_cast<int>(last);
    return static_cast<int>(target);
}

Reply post_key(const ffi::Office&, Payload payload) {
    auto request = client::KeyRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    if (auto refusal = frame_closing_key(request->key_code))
        return vorn::fail(vorn::ErrorKind::InvalidInput, *refusal);
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        press_and_release(d, request->char_code, request->key_code);
        note_input_posted(request->doc);
        log::trace(kTarget, "lok-worker: key {} posted", request->key_code);
        return Bytes{};
    });
}

Reply post_text_input(const ffi::Office&, Payload payload) {
    auto request = client::TextInputRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    if (request->type != 0 && request->type != 2)
        return vorn::fail(vorn::ErrorKind::InvalidInput, "bad text event");
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        if (auto done = ffi::post_ext_text_input(d, static_cast<int>(request->type), request->text); !done)
            return vorn::fail(done.error());
        note_input_posted(request->doc);
        log::trace(kTarget, "lok-worker: text input of type {} posted", request->type);
        return Bytes{};
    });
}

Reply post_mouse(const ffi::Office&, Payload payload) {
    auto request = client::MouseRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    // The range is checked after the conversion, so it applies to the very int the engine gets.
    int type = low32(request->type);
    if (type < 0 || type > 2) return vorn::fail(vorn::ErrorKind::InvalidInput, "bad mouse event");
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        ffi::post_mouse_event(d, type, low32(request->x), low32(request->y), low32(request->count),
                              low32(request->buttons), low32(request->modifiers));
        note_input_posted(request->doc);
        return Bytes{};
    });
}

Reply set_graphic_selection(const ffi::Office&, Payload payload) {
    auto request = client::GraphicSelectionRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    if (request->type > 1) return vorn::fail(vorn::ErrorKind::InvalidInput, "bad graphic selection");
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        ffi::set_graphic_selection(d, static_cast<int>(request->type), low32(request->x), low32(request->y));
        note_input_posted(request->doc);
        return Bytes{};
    });
}

Reply step_part(const ffi::Office&, Payload payload) {
    auto request = client::StepPartRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    // A key that closes the frame is refused here as on the key path, not only in kind 11.
    if (auto refusal = frame_closing_key(request->key_code))
        return vorn::fail(vorn::ErrorKind::InvalidInput, *refusal);
    // With a key code of 0 there is no key to hand to the text, so the request steps even while
    // text is edited.
    bool to_text = request->key_code != 0 && events::event_store().text_edit_active(request->doc);
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        if (to_text) {
            press_and_release(d, request->char_code, request->key_code);
            note_input_posted(request->doc);
            // -1 is no part number: it tells the caller that the key went to the text and that
            // this request set no part.
            return client::StepPartReply{-1}.encode();
        }
        int current = ffi::part(d);
        int target = step_target(current, ffi::parts(d), request->step);
        // At the first or last part a step may land where it started; the engine is then not asked
        // to set the part again, and the reply still names it.
        if (target != current) ffi::set_part(d, target);
        return client::StepPartReply{target}.encode();
    });
}

}  // namespace vorn_lok::worker
