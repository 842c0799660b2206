/*
 * Keeps the headings and bookmarks of the bound view current and works out where a row jumps.
 * Binding a view starts a first read; refresh notes the view's revision and cursor, marks a read
 * in flight and hands it to start_read_. The result returns through apply_read, which accepts it
 * by the binding's key, stores the lists and refreshes again, so a change made during the read is
 * picked up.
 */
#include "vorn-doc/navigate/navigator.hpp"

#include <algorithm>
#include <charconv>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::navigate {

NavigatorTab tab_of_segment(std::string_view value) {
    if (value == "pages") return NavigatorTab::Pages;
    if (value == "marks") return NavigatorTab::Marks;
    return NavigatorTab::Outline;
}

std::string_view segment_of(NavigatorTab tab) {
    switch (tab) {
        case NavigatorTab::Pages:
            return "pages";
        case NavigatorTab::Marks:
            return "marks";
        case NavigatorTab::Outline:
            break;
    }
    return "outline";
}

// Walks from the last page back, which relies on pages ordered from top to bottom. With tops 0,
// 100 and 200, a cursor at 150 gives index 1.
std::optional<std::size_t> current_page(std::span<const TwipRect> pages,
                                        const std::optional<TwipRect>& cursor) {
    if (!cursor) return std::nullopt;
    for (std::size_t i = pages.size(); i-- > 0;)
        if (pages[i].y <= cursor->y) return i;
    return std::nullopt;
}

std::optional<std::size_t> current_heading(const std::vector<OutlineEntry>& outline) {
    const auto it =
        std::find_if(outline.begin(), outline.end(), [](const OutlineEntry& e) { return e.current; });
    if (it == outline.end()) return std::nullopt;
    return static_cast<std::size_t>(it - outline.begin());
}

TwipRect outline_jump(std::string_view item_id, std::span<const TwipRect> rects) {
    std::string_view digits = item_id.starts_with('+') ? item_id.substr(1) : item_id;
    std::size_t index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // from_chars takes no plus sign, hence the one stripped above, and stops at the first
    // non-digit. "+12" gives 12, while "+1x" ends early and stops the program.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || digits.front() == '-')
        vorn::contract_stop("an outline index");
    if (index >= rects.size()) vorn::contract_stop("an outline index within the outline");
    return rects[index];
}

Navigator::Navigator(std::shared_ptr<WorkerLock> engine, StartRead start_read, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), start_read_(std::move(start_read)) {}

std::optional<std::uint64_t> Navigator::bound_view_key() const {
    if (!bound_) return std::nullopt;
    return bound_->key;
}

void Navigator::refresh_after_change(LokView* view, const DocHandle& doc) {
    if (!panes::rebinds(bound_, view)) return;
    // All that belongs to the old view goes before changed() is sent, so a listener does not draw
    // its lists for the new one. Without the reset of last_read_, a new view with an equal
    // revision and cursor would not be read.
    bound_.reset();
    last_read_.reset();
    outline_.clear();
    bookmarks_.clear();
    Q_EMIT changed();
    if (!view) return;
    bound_.emplace(view, doc, this, [this] { refresh(); });
    refresh();
}

void Navigator::refresh() {
    if (!bound_ || !bound_->view() || bound_->in_flight) return;
    const LokView& view = *bound_->view();
    if (last_read_ && last_read_->revision == view.revision && last_read_->cursor == view.cursor) return;
    // Noted before the read starts, so a later move differs from it and leads to another read.
    last_read_ = LastRead{view.revision, view.cursor};
    // Set before the call, so a start_read_ that answers at once can clear it.
    bound_->in_flight = true;
    start_read_(engine_, bound_->doc, bound_->key);
}

void Navigator::apply_lists(vorn::Result<NavigatorLists> result) {
    // The earlier lists stay. Since last_read_ stays too, the read is tried again only after the
    // revision or cursor changes.
    if (!result) {
        Q_EMIT text_event("the navigator lists are unreadable: " + result.error().message);
        Q_EMIT changed();
        return;
    }
    std::vector<BookmarkEntry> placed;
    std::size_t unplaced = 0;
    for (BookmarkEntry& mark : result->bookmarks) {
        if (mark.rect)
            placed.push_back(std::move(mark));
        else
            ++unplaced;
    }
    vorn_platform::logging::info("vorn_doc::navigate", "doc: {} headings, {} bookmarks, {} not laid out",
                                 result->outline.size(), placed.size(), unplaced);
    outline_ = std::move(result->outline);
    bookmarks_ = std::move(placed);
    Q_EMIT changed();
}

void Navigator::apply_read(std::uint64_t key, vorn::Result<NavigatorLists> result) {
    // A late result for another binding must not clear the current one's in_flight flag.
    if (!bound_ || bound_->key != key) return;
    // Cleared first, or the refresh below would return at once.
    bound_->in_flight = false;
    apply_lists(std::move(result));
    refresh();
}

void Navigator::set_tab(NavigatorTab tab) {
    tab_ = tab;
    Q_EMIT changed();
}

std::optional<TwipRect> Navigator::page_jump(std::size_t page) const {
    const std::vector<TwipRect> listed = pages();
    if (page >= listed.size()) return std::nullopt;
    // LibreOffice 25.2 moves no cursor for a click in a page's margin, so the click lands in the page's text
    // area: centred, a quarter of the page down. The reveal shows the page from its top.
    const TwipRect& p = listed[page];
    // For a page at x 0, y 1000, 800 wide and 1200 high this gives x 400, y 1000, height 600,
    // whose middle is 1300.
    return TwipRect{p.x + p.width / 2, p.y, 0, p.height / 2};
}

TwipRect Navigator::mark_jump(std::size_t mark) const {
    const auto& rect = bookmarks_.at(mark).rect;
    // Holds because apply_lists keeps only bookmarks with a rectangle. An index past the list
    // throws from at().
    if (!rect) vorn::contract_stop("listed marks are placed");
    return *rect;
}

std::vector<TwipRect> Navigator::pages() const {
    if (!bound_ || !bound_->view()) return {};
    return bound_->view()->pages;
}

std::optional<std::size_t> Navigator::cursor_page() const {
    if (!bound_ || !bound_->view()) return std::nullopt;
    return current_page(bound_->view()->pages, bound_->view()->cursor);
}

}  // namespace vorn_doc::navigate
