/*
 * Turns a document's state into a flat payload and back, and holds received states until a view
 * polls for them. The payload carries no field names, so the encoder and the decoder must go
 * through the same fields in the same order. In the feed, apply merges a new state into one that
 * has not been taken yet, and watch hands the merged state out or parks a waker. The wakers sit in
 * one list shared by the documents; apply, remove and mark_gone empty it under the lock and call
 * the wakers after releasing it, so a woken view has to poll again to learn whether its own
 * document changed.
 */
#include "vorn-lok/client/feed.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vorn-ipc/payload.hpp"

namespace vorn_lok::client {

using vorn_ipc::Bytes;
using vorn_ipc::FieldReader;
using vorn_ipc::PayloadBuilder;

namespace {

// Stands for "absent" in number fields that have no flag of their own: the accessibility caret and
// selection, and the cell cursor.
constexpr std::uint64_t kNone = ~std::uint64_t{0};
// The decoder takes a caret or selection number with this bit set as absent; kNone has it set, so
// real offsets must stay below 2^63.
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
// A rect list reserves room for at most this many rectangles before it reads them.
constexpr std::size_t kRectReserve = 1024;

void put_i32(PayloadBuilder& b, std::int32_t v) { b.put_i32(v); }

void put_rect(PayloadBuilder& b, const TwipRect& r) {
    put_i32(b, r.x);
    put_i32(b, r.y);
    put_i32(b, r.width);
    put_i32(b, r.height);
}

void put_rects(PayloadBuilder& b, const std::vector<TwipRect>& rects) {
    b.put_u64(rects.size());
    for (const auto& r : rects) put_rect(b, r);
}

// Has the same layout as a list of zero or one rectangles, which is why read_optional_rect can go
// through read_rects.
void put_optional_rect(PayloadBuilder& b, const std::optional<TwipRect>& r) {
    b.put_u64(r ? 1 : 0);
    if (r) put_rect(b, *r);
}

void put_texts(PayloadBuilder& b, const std::vector<std::string>& texts) {
    b.put_u64(texts.size());
    for (const auto& t : texts) b.put_text(t);
}

// The entry count goes out before the limits and the entries after them; read_axis relies on this
// split order.
void put_axis(PayloadBuilder& b, const TableAxis& a) {
    put_i32(b, a.left);
    put_i32(b, a.right);
    put_i32(b, a.table_offset);
    b.put_u64(a.entries.size());
    b.put_bool(a.limits.has_value());
    if (a.limits) {
        put_i32(b, a.limits->left_min);
        put_i32(b, a.limits->left_max);
        put_i32(b, a.limits->right_min);
        put_i32(b, a.limits->right_max);
    }
    for (const auto& e : a.entries) {
        put_i32(b, e.position);
        put_i32(b, e.min);
        put_i32(b, e.max);
        b.put_bool(e.hidden);
    }
}

// Rectangles of the record's first part: the low 32 bits of each number, with no range check.
std::vector<TwipRect> read_rects(FieldReader& r) {
    std::uint64_t n = r.u64();
    std::vector<TwipRect> rects;
    // The count comes from the payload and may exceed what follows. A count of 5000 reserves 1024
    // places and the vector grows from there; a count of a million in a frame that ends after two
    // rectangles stops the loop with two.
    rects.reserve(std::min<std::uint64_t>(n, kRectReserve));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        TwipRect t;
        t.x = r.i32_low();
        t.y = r.i32_low();
        t.width = r.i32_low();
        t.height = r.i32_low();
        // A rectangle cut off by the end of the frame is left out rather than kept half read.
        if (r.ok()) rects.push_back(t);
    }
    return rects;
}

// Reads the whole list even though only the first rectangle counts, so that the next field starts
// at the right place.
std::optional<TwipRect> read_optional_rect(FieldReader& r) {
    auto rects = read_rects(r);
    if (rects.empty()) return std::nullopt;
    return rects.front();
}

std::vector<std::string> read_texts(FieldReader& r) {
    std::uint64_t n = r.u64();
    std::vector<std::string> texts;
    // The second argument of reserve_hint is the least room one element takes in the payload: 4
    // bytes for a text, 8 for a number. A state change of two texts thus gives 8, and a reference
    // mark of six numbers 48.
    texts.reserve(r.reserve_hint(n, 4));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) texts.push_back(r.text());
    return texts;
}

// The sheet group and the table check their ranges.
TwipRect read_checked_rect(FieldReader& r) {
    TwipRect t;
    t.x = r.i32_checked();
    t.y = r.i32_checked();
    t.width = r.i32_checked();
    t.height = r.i32_checked();
    return t;
}

TableAxis read_axis(FieldReader& r) {
    TableAxis a;
    a.left = r.i32_checked();
    a.right = r.i32_checked();
    a.table_offset = r.i32_checked();
    std::uint64_t n = r.u64();
    if (r.flag()) {
        TableLimits l;
        l.left_min = r.i32_checked();
        l.left_max = r.i32_checked();
        l.right_min = r.i32_checked();
        l.right_max = r.i32_checked();
        a.limits = l;
    }
    a.entries.reserve(r.reserve_hint(n, 4 * 8));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        TableEntry e;
        e.position = r.i32_checked();
        e.min = r.i32_checked();
        e.max = r.i32_checked();
        e.hidden = r.flag();
        a.entries.push_back(e);
    }
    return a;
}

// The kind number selects which fields follow and must match the numbers that encode_state_record
// writes: 0 none, 1 filter menu, 2 choice list, 3 entry notice.
CellPopup read_prompt(FieldReader& r) {
    std::uint64_t kind = r.u64();
    // After a failed read the number means nothing, so it must not be judged as a kind.
    if (!r.ok()) return NoPopup{};
    switch (kind) {
        case 0:
            return NoPopup{};
        case 1: {
            FilterMenu m;
            m.column = r.u32_checked();
            m.row = r.u32_checked();
            return m;
        }
        case 2: {
            ChoiceList c;
            c.column = r.u32_checked();
            c.row = r.u32_checked();
            return c;
        }
        case 3: {
            EntryNotice e;
            e.title = r.text();
            e.message = r.text();
            e.style = r.text();
            e.accepted = r.flag();
            return e;
        }
        default:
            // The length of an unknown kind's fields cannot be known, so the fields after it could
            // not be located; the reader is failed and the record with it.
            r.fail(vorn::Error::other(fmt::format("no request {}", kind)));
            return NoPopup{};
    }
}

}  // namespace

Bytes encode_state_record(std::uint64_t doc, const DocState& s) {
    PayloadBuilder b;
    b.put_u64(doc);
    b.put_u64(s.revision);
    b.put_u64(s.events);
    b.put_u64(s.invalidations);
    b.put_bool(s.invalidate_all);
    put_rects(b, s.invalid_rects);
    put_optional_rect(b, s.cursor);
    b.put_bool(s.cursor_visible);
    b.put_text(s.mouse_pointer);
    put_rects(b, s.selection);
    put_optional_rect(b, s.graphic_selection);
    b.put_bool(s.crop_mode);
    b.put_u64(s.review_changes);
    b.put_u64(s.search_events);
    b.put_u64(s.size_changes);
    put_rects(b, s.search_rects);
    // An absent menu and an empty one both go out as empty text, and the decoder turns either into
    // an absent menu.
    b.put_text(s.context_menu ? *s.context_menu : std::string());
    put_texts(b, s.notices);
    put_texts(b, s.missing_fonts);
    b.put_u64(s.state_changes.size());
    for (const auto& c : s.state_changes) {
        b.put_text(c.command);
        b.put_text(c.state);
    }
    put_texts(b, s.closed_dialogs);
    b.put_u64(s.ruler.size());
    for (std::int32_t t : s.ruler) put_i32(b, t);
    b.put_text(s.edit_text);
    b.put_u64(s.a11y_caret ? *s.a11y_caret : kNone);
    b.put_u64(s.a11y_selection ? s.a11y_selection->first : kNone);
    b.put_u64(s.a11y_selection ? s.a11y_selection->second : kNone);
    if (s.cell_cursor) {
        put_rect(b, *s.cell_cursor);
    } else {
        // Four numbers are written in either case, so the fields after the cursor do not shift.
        // All ones reads back as -1, and the decoder recognizes the missing cursor by its negative
        // width.
        for (int i = 0; i < 4; ++i) b.put_u64(kNone);
    }
    b.put_text(s.cell_formula);
    b.put_text(s.cell_address);
    b.put_u64(s.part_changes);
    b.put_u64(s.geometry_changes);
    b.put_u64(s.reference_marks.size());
    for (const auto& m : s.reference_marks) {
        put_rect(b, m.rect);
        b.put_u32(m.color);
        b.put_u64(m.part);
    }
    b.put_u64(s.functions.size());
    for (const auto& f : s.functions) {
        b.put_text(f.name);
        b.put_text(f.signature);
        b.put_text(f.description);
    }
    b.put_text(s.formula_usage);
    b.put_u64(s.prompts);
    // The last branch takes whatever is not named above it, at present only EntryNotice. A new
    // pop-up type needs its own branch and number here and a case in read_prompt.
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, NoPopup>) {
                b.put_u64(0);
            } else if constexpr (std::is_same_v<P, FilterMenu> || std::is_same_v<P, ChoiceList>) {
                b.put_u64(std::is_same_v<P, FilterMenu> ? 1 : 2);
                b.put_u32(p.column);
                b.put_u32(p.row);
            } else {
                b.put_u64(3);
                b.put_text(p.title);
                b.put_text(p.message);
                b.put_text(p.style);
                b.put_bool(p.accepted);
            }
        },
        s.prompt);
    b.put_bool(s.table.has_value());
    if (s.table) {
        put_axis(b, s.table->columns);
        put_axis(b, s.table->rows);
    }
    return b.take();
}

// Reads straight through without checking after each field: the reader remembers a failure, the
// loops stop on it, and finish at the end turns it into the error result. The partly filled state
// never reaches the caller.
vorn::Result<std::pair<std::uint64_t, DocState>> decode_state_record(std::span<const std::uint8_t> payload) {
    FieldReader r(payload);
    DocState s;
    std::uint64_t doc = r.u64();
    s.revision = r.u64();
    s.events = r.u64();
    s.invalidations = r.u64();
    s.invalidate_all = r.flag();
    s.invalid_rects = read_rects(r);
    s.cursor = read_optional_rect(r);
    s.cursor_visible = r.flag();
    s.mouse_pointer = r.text();
    s.selection = read_rects(r);
    s.graphic_selection = read_optional_rect(r);
    s.crop_mode = r.flag();
    s.review_changes = r.u64();
    s.search_events = r.u64();
    s.size_changes = r.u64();
    s.search_rects = read_rects(r);
    std::string menu = r.text();
    if (!menu.empty()) s.context_menu = std::move(menu);
    s.notices = read_texts(r);
    s.missing_fonts = read_texts(r);
    std::uint64_t changes = r.u64();
    s.state_changes.reserve(r.reserve_hint(changes, 8));
    for (std::uint64_t i = 0; i < changes && r.ok(); ++i) {
        StateChange c;
        c.command = r.text();
        c.state = r.text();
        s.state_changes.push_back(std::move(c));
    }
    s.closed_dialogs = read_texts(r);
    std::uint64_t tabs = r.u64();
    s.ruler.reserve(r.reserve_hint(tabs, 8));
    for (std::uint64_t i = 0; i < tabs && r.ok(); ++i) s.ruler.push_back(r.i32_low());
    s.edit_text = r.text();
    std::uint64_t caret = r.u64();
    if (!(caret & kTopBit)) s.a11y_caret = caret;
    std::uint64_t start = r.u64();
    std::uint64_t end = r.u64();
    // Both ends must be present; if either one is marked absent, the whole selection is dropped.
    if (!(start & kTopBit) && !(end & kTopBit)) s.a11y_selection = std::pair(start, end);
    TwipRect cell = read_checked_rect(r);
    // A width of 0 is still a cursor; only a negative width, as in the all-ones form, means there
    // is none.
    if (cell.width >= 0) s.cell_cursor = cell;
    s.cell_formula = r.text();
    s.cell_address = r.text();
    s.part_changes = r.u64();
    s.geometry_changes = r.u64();
    std::uint64_t marks = r.u64();
    s.reference_marks.reserve(r.reserve_hint(marks, 6 * 8));
    for (std::uint64_t i = 0; i < marks && r.ok(); ++i) {
        ReferenceMark m;
        m.rect = read_checked_rect(r);
        m.color = r.u32_checked();
        m.part = r.u64();
        s.reference_marks.push_back(m);
    }
    std::uint64_t functions = r.u64();
    s.functions.reserve(r.reserve_hint(functions, 3 * 4));
    for (std::uint64_t i = 0; i < functions && r.ok(); ++i) {
        CalcFunction f;
        f.name = r.text();
        f.signature = r.text();
        f.description = r.text();
        s.functions.push_back(std::move(f));
    }
    s.formula_usage = r.text();
    s.prompts = r.u64();
    s.prompt = read_prompt(r);
    if (r.flag()) {
        TableSelection t;
        t.columns = read_axis(r);
        t.rows = read_axis(r);
        s.table = std::move(t);
    }
    return r.finish(std::pair<std::uint64_t, DocState>(doc, std::move(s)));
}

// The argument order matters: the result is the newer state with the older one's unseen one-shot
// fields folded in, so swapping the two would bring back outdated cursors, selections and
// counters.
DocState merge_states(DocState older, DocState newer) {
    newer.invalidate_all = older.invalidate_all || newer.invalidate_all;

    // Puts the older items in front: [a] and [b] leave [a, b] in the newer state, which keeps
    // arrival order.
    auto prepend = [](auto& front, auto& back) {
        front.insert(front.end(), std::make_move_iterator(back.begin()), std::make_move_iterator(back.end()));
        back = std::move(front);
    };
    prepend(older.invalid_rects, newer.invalid_rects);
    prepend(older.notices, newer.notices);
    prepend(older.closed_dialogs, newer.closed_dialogs);

    // Older changes survive only for commands the newer state does not name. With Bold=true,
    // Italic=false in the older and Bold=false in the newer, the result is Italic=false,
    // Bold=false. Repeats within one state are not collapsed.
    std::unordered_set<std::string_view> named;
    for (const auto& c : newer.state_changes) named.insert(c.command);
    std::vector<StateChange> changes;
    changes.reserve(older.state_changes.size() + newer.state_changes.size());
    for (auto& c : older.state_changes) {
        if (!named.count(c.command)) changes.push_back(std::move(c));
    }
    // The set holds views into the newer state's command strings, which the next loop moves away;
    // clearing it first leaves no view pointing at a moved string.
    named.clear();
    for (auto& c : newer.state_changes) changes.push_back(std::move(c));
    newer.state_changes = std::move(changes);

    // Only one menu can be kept, so the older one survives just when the newer state brings none.
    if (!newer.context_menu) newer.context_menu = std::move(older.context_menu);
    return newer;
}

void Feed::wake(std::vector<Waker> watchers) {
    for (auto& w : watchers) {
        // Calling an empty std::function would throw, so a watch made without a waker is skipped
        // here.
        if (w) w();
    }
}

// An entry without a state makes watch answer "not yet" instead of "no such document". Existing
// pending state is left alone and no waker runs, since there is nothing new to take.
void Feed::insert(std::uint64_t doc) {
    inner_.with([&](Inner& in) { in.entries.try_emplace(doc); });
}

void Feed::remove(std::uint64_t doc) {
    auto watchers = inner_.with([&](Inner& in) {
        in.entries.erase(doc);
        // Remembering the id stops a record that arrives late from creating the entry again
        // through apply. Ids are not taken out of this set, so a removed id gets no records even
        // if it is inserted again.
        in.closed.insert(doc);
        return std::exchange(in.watchers, {});
    });
    // A view waiting on the removed document polls again and gets "no such document"; without this
    // call it could wait forever.
    wake(std::move(watchers));
}

void Feed::mark_gone() {
    auto watchers = inner_.with([&](Inner& in) {
        // The entries stay, but watch tests this flag first, so a pending state not taken by now
        // is no longer handed out.
        in.gone = true;
        return std::exchange(in.watchers, {});
    });
    wake(std::move(watchers));
}

void Feed::apply(std::uint64_t doc, DocState state) {
    auto watchers = inner_.with([&](Inner& in) -> std::vector<Waker> {
        // A dropped record changes nothing, so the wakers stay registered and an empty list is
        // returned.
        if (in.closed.count(doc)) return {};
        auto& pending = in.entries[doc];
        if (pending) {
            // The pending state is the older one, so one-shot items from records that arrive
            // between two polls are all still there at the next.
            pending = merge_states(std::move(*pending), std::move(state));
        } else {
            pending = std::move(state);
        }
        // Exchanging the list for an empty one makes each waker fire once per registration; a view
        // that still finds nothing new registers again through watch.
        return std::exchange(in.watchers, {});
    });
    wake(std::move(watchers));
}

vorn::Result<std::optional<DocState>> Feed::watch(std::uint64_t doc, std::uint64_t last_events, Waker waker) {
    return inner_.with([&](Inner& in) -> vorn::Result<std::optional<DocState>> {
        if (in.gone) return vorn::fail(vorn::ErrorKind::BrokenPipe, "the lok worker is gone");
        auto it = in.entries.find(doc);
        if (it == in.entries.end()) return vorn::fail(vorn::Error::other("no such document"));
        // With last_events at 5, a pending state at 5 stays in its entry and later records merge
        // into it; one at 6 is taken.
        if (it->second && it->second->events > last_events) {
            std::optional<DocState> taken = std::move(it->second);
            // Moving from an optional leaves it engaged with a moved-from state, so without the
            // reset the next apply would merge into those remains. The entry itself stays, so
            // later polls wait instead of failing.
            it->second.reset();
            return taken;
        }
        // The test above and this registration happen under one hold of the lock, so no record can
        // slip in between and leave the view asleep.
        in.watchers.push_back(std::move(waker));
        return std::optional<DocState>();
    });
}

}  // namespace vorn_lok::client
