#pragma once
// A second view of a document that only the worker's own reads use. LibreOffice 25.2 places a heading or a
// bookmark only by jumping or searching there, which moves the cursor of the view the command runs in and
// scrolls it; run in this view, the user's cursor, selection and scroll position stay as they
// are. The user's view hears of this view's cursor only as another view's cursor, which the event store
// does not keep.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/docs.hpp"

namespace vorn_lok::worker {

inline constexpr std::string_view kReadsTarget = "vorn_lok::worker::reads";

using client::TwipRect;

class ReadsView {
  public:
    virtual ~ReadsView() = default;
    // The cursor's rectangle at a bookmark, or at a heading as "text|outline", jumped to (from elsewhere when
    // the cursor stands there already); none when there is no such mark or the engine gave no answer.
    virtual std::optional<TwipRect> jump_to_mark(std::string_view mark) = 0;
    // The first rectangle of the next paragraph after the cursor whose whole text is `text` (white space
    // matching any white space); none when there is none.
    virtual std::optional<TwipRect> find_paragraph(std::string_view text) = 0;
};

// Runs `op(ReadsView&)` with the document's reads view selected (opened on first use, starting where the
// user's cursor is); the user's view is selected again afterwards. Main thread, under "the docs lock".
template <class Op>
auto with_reads_view(std::uint64_t id, const ffi::Document& doc, Op&& op);

// Closes the document's reads view, if it has one; before the document is destroyed.
void close_reads_view(std::uint64_t id, const ffi::Document& doc);
void close_all_reads_views(const DocTable& docs);

// The reads view of the document, selected; opened when it has none.
ReadsView& select_reads_view(std::uint64_t id, const ffi::Document& doc);

template <class Op>
auto with_reads_view(std::uint64_t id, const ffi::Document& doc, Op&& op) {
    struct Back {
        const ffi::Document& doc;
        ~Back() { ffi::set_view(doc); }
    } back{doc};
    return op(select_reads_view(id, doc));
}

}  // namespace vorn_lok::worker
