#pragma once
// The document state record that the worker pushes (a kind-13 frame with id 0) and the feed that merges
// the records for the document views. `DocState` and its parts are one type in both programs: the worker's
// event store fills and encodes it, the window process decodes it and merges it into the `Feed`.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-base/named_mutex.hpp"
#include "vorn-ipc/io.hpp"

namespace vorn_lok::client {

// A rectangle in document twips.
struct TwipRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const TwipRect&) const = default;
};

// The state text of a command whose state LibreOfficeKit reports as "dontcare": NUL, then "mixed".
inline const std::string kMixedState("\0mixed", 6);

struct StateChange {
    std::string command;  // the command name, such as ".uno:Bold"
    std::string state;
    bool operator==(const StateChange&) const = default;
};

struct ReferenceMark {
    TwipRect rect;
    std::uint32_t color = 0;
    std::uint64_t part = 0;
    bool operator==(const ReferenceMark&) const = default;
};

struct CalcFunction {
    std::string name;
    std::string signature;
    std::string description;
    bool operator==(const CalcFunction&) const = default;
};

// The cell pop-up LibreOfficeKit last asked for.
struct NoPopup {
    bool operator==(const NoPopup&) const = default;
};
struct FilterMenu {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    bool operator==(const FilterMenu&) const = default;
};
struct ChoiceList {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    bool operator==(const ChoiceList&) const = default;
};
struct EntryNotice {
    std::string title;
    std::string message;
    std::string style;
    bool accepted = false;
    bool operator==(const EntryNotice&) const = default;
};
using CellPopup = std::variant<NoPopup, FilterMenu, ChoiceList, EntryNotice>;

struct TableEntry {
    std::int32_t position = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    bool hidden = false;
    bool operator==(const TableEntry&) const = default;
};

struct TableLimits {
    std::int32_t left_min = 0;
    std::int32_t left_max = 0;
    std::int32_t right_min = 0;
    std::int32_t right_max = 0;
    bool operator==(const TableLimits&) const = default;
};

struct TableAxis {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t table_offset = 0;
    std::optional<TableLimits> limits;
    std::vector<TableEntry> entries;
    bool operator==(const TableAxis&) const = default;
};

struct TableSelection {
    TableAxis columns;
    TableAxis rows;
    bool operator==(const TableSelection&) const = default;
};

// One document's state. Fields marked one-shot tell what happened since the worker's previous record for
// the document; all others are the whole current state, repeated in every record.
struct DocState {
    std::uint64_t revision = 0;
    std::uint64_t events = 0;             // grows with every change the worker has seen
    std::uint64_t invalidations = 0;      // the count a tile reply carries
    bool invalidate_all = false;          // one-shot
    std::vector<TwipRect> invalid_rects;  // one-shot
    std::optional<TwipRect> cursor;
    bool cursor_visible = false;
    std::string mouse_pointer;
    std::vector<TwipRect> selection;
    std::optional<TwipRect> graphic_selection;
    bool crop_mode = false;
    std::uint64_t review_changes = 0;
    std::uint64_t search_events = 0;
    std::uint64_t size_changes = 0;
    std::vector<TwipRect> search_rects;
    std::optional<std::string> context_menu;  // one-shot, JSON
    std::vector<std::string> notices;         // one-shot
    std::vector<std::string> missing_fonts;
    std::vector<StateChange> state_changes;   // one-shot, in arrival order
    std::vector<std::string> closed_dialogs;  // one-shot
    std::vector<std::int32_t> ruler;
    std::string edit_text;
    std::optional<std::uint64_t> a11y_caret;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> a11y_selection;
    std::optional<TwipRect> cell_cursor;
    std::string cell_formula;
    std::string cell_address;
    std::uint64_t part_changes = 0;
    std::uint64_t geometry_changes = 0;
    std::vector<ReferenceMark> reference_marks;
    std::vector<CalcFunction> functions;
    std::string formula_usage;
    std::uint64_t prompts = 0;
    CellPopup prompt;
    std::optional<TableSelection> table;

    bool operator==(const DocState&) const = default;
};

// The kind-13 payload: the document id, then the fields in record order (the worker's side).
vorn_ipc::Bytes encode_state_record(std::uint64_t doc, const DocState& state);

// Reads a kind-13 payload into the document id and its state. Any failure fails the whole record: the
// codec's "a short frame" and "payload is no text", Other "out of range integral type conversion attempted"
// for a sheet or table value outside 32 bits, Other "no request {}" for an unknown pop-up kind.
vorn::Result<std::pair<std::uint64_t, DocState>> decode_state_record(std::span<const std::uint8_t> payload);

// Merges `newer` over `older`: one-shot fields accumulate (a command's newest state replaces its older
// one), everything else is the newer record's.
DocState merge_states(DocState older, DocState newer);

// The per-worker table of pending document states, under "the feed lock". The reply reader applies
// records; each document view's watch task takes the merged state when it is newer than what it has.
class Feed {
  public:
    // Called once, after the feed lock is released, when something changed.
    using Waker = std::function<void()>;

    // Adds an entry with no pending state unless the document has one.
    void insert(std::uint64_t doc);
    // Drops the document's entry and its pending state; records for it are dropped from now on.
    void remove(std::uint64_t doc);
    // The worker's output ended: every watch fails from now on.
    void mark_gone();
    // Merges a record into the document's pending state (creating its entry) unless it was closed.
    void apply(std::uint64_t doc, DocState state);
    // One poll of a watch task: the pending state when its `events` is above `last_events` (taken out of
    // the entry); none after registering `waker` ("not yet"); BrokenPipe "the lok worker is gone" once the
    // feed is gone; Other "no such document" for a document without an entry.
    vorn::Result<std::optional<DocState>> watch(std::uint64_t doc, std::uint64_t last_events, Waker waker);

  private:
    struct Inner {
        std::unordered_map<std::uint64_t, std::optional<DocState>> entries;
        std::unordered_set<std::uint64_t> closed;
        bool gone = false;
        std::vector<Waker> watchers;
    };
    static void wake(std::vector<Waker> watchers);

    vorn::Guarded<Inner> inner_{"the feed lock"};
};

}  // namespace vorn_lok::client
