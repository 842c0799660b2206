/*
 * Keeps three counters for each open document in one table behind a lock, so that a command can be
 * refused when the document has changed since its caller last looked. `new_document` enters an id
 * at zero, `bump_revision` raises the counters according to the kind of request, and
 * `forget_revision` drops the entry. Requests are sorted into cursor moves, typing and other edits
 * from their raw payload. The check in `require_revision` means something only if the bump for a
 * request comes before its handling.
 */
#include "vorn-lok/worker/revisions.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <unordered_map>

#include "vorn-base/named_mutex.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/frames.hpp"

namespace vorn_lok::worker {

namespace {

// `styles` <= `text` <= `revision` holds, since a bump that raises one also raises those before
// it. From zero, an arrow key, a letter and then Ctrl+1 leave revision 3, text 2 and styles 1.
struct Revisions {
    std::uint64_t revision = 0;
    std::uint64_t text = 0;
    std::uint64_t styles = 0;
};

vorn::Guarded<std::unordered_map<std::uint64_t, Revisions>>& table() {
    static vorn::Guarded<std::unordered_map<std::uint64_t, Revisions>> t("the revisions lock");
    return t;
}

// The engine's key codes: the group in the high bits of the low twelve, the chords above them.
constexpr std::int64_t kShiftKey = 0x1000;
// Shift is left out on purpose: Shift with a letter is still typing, while one of these bits makes
// a key other than a cursor key count as `Other`.
constexpr std::int64_t kChords = 0x2000 | 0x4000 | 0x8000;  // Ctrl, Alt, and the third modifier
constexpr std::int64_t kCursorKeys = 0x400;                 // arrows, Home, End, Page Up and Down
constexpr std::int64_t kLastCursorKey = 0x407;
constexpr std::int64_t kCtrlChord = 0x2000;
constexpr std::int64_t kTabKey = 0x502;

enum class Edit { CursorMove, Typing, Other };

// A cursor key with Shift or Ctrl moves the cursor or the selection's end only. A key that inserts or
// deletes text is a character (no Ctrl or Alt chord, no tab), Enter, Space, Backspace, Delete, Insert or
// Escape. Any other key may set a style or an outline level (Ctrl+1, Tab in a numbered heading, a
// function key).
Edit key_edit(std::uint64_t char_code, std::int64_t key_code) {
    // The mask drops the modifier bits, so Ctrl with key 0x401 (0x2401) is compared as 0x401 and
    // falls in the cursor range.
    const std::int64_t key = key_code & 0xfff;
    const std::int64_t chords = key_code & kChords;
    if (key >= kCursorKeys && key <= kLastCursorKey && char_code == 0) {
        // Plain, Shift alone and Ctrl alone pass as moves. Ctrl with Shift, or a chord with
        // another modifier, counts as `Other` and raises all three numbers.
        if (chords == 0 || (chords == kCtrlChord && (key_code & kShiftKey) == 0)) return Edit::CursorMove;
        return Edit::Other;
    }
    if (chords != 0 || key == kTabKey || char_code == '\t') return Edit::Other;
    // A character code decides when there is one; the key code is asked only when it is 0. The key
    // range skips 0x502, the tab, which was turned away above.
    bool text = char_code != 0 ? char_code >= 0x20 || char_code == 8 || char_code == 13 || char_code == 27
                               : key == 0x500 || key == 0x501 || (key >= 0x503 && key <= 0x506);
    return text ? Edit::Typing : Edit::Other;
}

// What kind of edit a request is, per the header; `fields` follow the document id.
Edit edit_of(std::uint8_t kind, std::span<const std::uint8_t> fields) {
    // Pointer input counts as typing, so it raises the text revision but leaves the style revision
    // alone.
    if (kind == client::kind_byte(client::RequestKind::TextInput) ||
        kind == client::kind_byte(client::RequestKind::Mouse))
        return Edit::Typing;
    if (kind != client::kind_byte(client::RequestKind::Key)) return Edit::Other;
    vorn_ipc::PayloadReader reader(fields);
    auto char_code = reader.get_u64();
    auto key_code = reader.get_u64();
    // A key request too short to classify is taken as the widest kind of edit, so no counter stays
    // behind a change.
    if (!char_code || !key_code) return Edit::Other;
    return key_edit(*char_code, static_cast<std::int64_t>(*key_code));
}

// Computed once per process, so its ids share their high half. The nanoseconds are below
// 1,000,000,000 and fit 32 bits; with a clock before the epoch the process id alone is left.
std::uint32_t salt() {
    static const std::uint32_t value = [] {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        std::uint32_t nanos = 0;
        if (since.count() >= 0)
            nanos = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000);
        return nanos ^ static_cast<std::uint32_t>(::getpid());
    }();
    return value;
}

std::atomic<std::uint32_t> g_counter{1};

}  // namespace

std::uint64_t new_document() {
    // With salt 5 the first id is 0x500000001: the salt moved up 32 bits, the count below it.
    std::uint64_t id = (static_cast<std::uint64_t>(salt()) << 32) | g_counter.fetch_add(1);
    table().with([&](auto& t) { t[id] = Revisions{}; });
    return id;
}

namespace {

// The member pointer picks which counter to read, so the three public readers share one lookup. It
// uses `find`, because indexing the map would create an entry for an unknown id.
vorn::Result<std::uint64_t> number_of(std::uint64_t doc, std::uint64_t Revisions::*number) {
    return table().with([&](auto& t) -> vorn::Result<std::uint64_t> {
        auto it = t.find(doc);
        if (it == t.end()) return vorn::fail(vorn::ErrorKind::NotFound, "no such document");
        return it->second.*number;
    });
}

}  // namespace

vorn::Result<std::uint64_t> revision_of(std::uint64_t doc) { return number_of(doc, &Revisions::revision); }

vorn::Result<std::uint64_t> text_revision_of(std::uint64_t doc) { return number_of(doc, &Revisions::text); }

vorn::Result<std::uint64_t> style_revision_of(std::uint64_t doc) {
    return number_of(doc, &Revisions::styles);
}

void bump_revision(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    vorn_ipc::PayloadReader reader(payload);
    auto doc = reader.get_u64();
    if (!doc) return;
    if (!client::bumps_revision(kind)) return;
    // `edit_of` reads through a reader of its own, so the pointer fields are still there for the
    // loop below.
    const Edit edit = edit_of(kind, reader.remaining_bytes());
    if (kind == client::kind_byte(client::RequestKind::Mouse)) {
        std::uint64_t fields[5];
        bool complete = true;
        for (auto& f : fields) {
            auto v = reader.get_u64();
            if (!v) {
                complete = false;
                break;
            }
            f = *v;
        }
        // Only a complete pointer request can be passed over as a move without a button; one cut
        // short still counts as an edit.
        if (complete && fields[0] == 2 && fields[4] == 0) return;
    }
    table().with([&](auto& t) {
        // An unknown or forgotten id is ignored, so a late request cannot bring a closed
        // document's entry back.
        if (auto it = t.find(*doc); it != t.end()) {
            ++it->second.revision;
            if (edit != Edit::CursorMove) ++it->second.text;
            if (edit == Edit::Other) ++it->second.styles;
        }
    });
}

void forget_revision(std::uint64_t doc) {
    table().with([&](auto& t) { t.erase(doc); });
}

vorn::Result<std::vector<std::uint8_t>> serve_revision(std::span<const std::uint8_t> payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    auto revision = revision_of(*doc);
    if (!revision) return vorn::fail(revision.error());
    return client::RevisionReply{*revision}.encode();
}

vorn::Result<std::vector<std::uint8_t>> require_revision(std::span<const std::uint8_t> payload) {
    auto request = client::RequireRevisionRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    auto revision = revision_of(request->doc);
    if (!revision) return vorn::fail(revision.error());
    // Only the exact number passes, so a revision ahead of the document is refused too. Document 7
    // at 4, asked for 3, answers "stale: document 7 is at 4, not 3".
    if (*revision != request->revision)
        return vorn::fail(vorn::ErrorKind::Other, fmt::format("{}document {} is at {}, not {}", "stale: ",
                                                              request->doc, *revision, request->revision));
    return std::vector<std::uint8_t>{};
}

}  // namespace vorn_lok::worker
