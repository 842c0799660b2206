#pragma once
// The navigator's state: the active document's headings and placed bookmarks, read again whenever the
// document or the cursor moves, the tab shown, and where each row jumps to. The pane's widget draws it and
// hands a row's jump rectangle to the window, which records the way back and moves the cursor there.
//
//   auto* nav = new Navigator(engine, start_read, window);
//   nav->refresh_after_change(view, handle);   // every frame: the active tab's view (null: none)
//   if (auto rect = nav->page_jump(2)) window->jump(*rect);
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-doc/panes/bound_view.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/off.hpp"

namespace vorn_doc::navigate {

using vorn_lok::client::DocHandle;
using vorn_lok::client::TwipRect;
using vorn_lok::client::WorkerLock;
using vorn_lok::review::BookmarkEntry;
using vorn_lok::review::OutlineEntry;
using vorn_lok::view::LokView;
using vorn_lok::view::off::NavigatorLists;

enum class NavigatorTab { Outline = 0, Pages = 1, Marks = 2 };

// "pages" and "marks" name their tabs; any other segment value is the outline.
NavigatorTab tab_of_segment(std::string_view value);
std::string_view segment_of(NavigatorTab tab);

// The last page whose top is at or above the cursor's top; none without a cursor or such a page.
std::optional<std::size_t> current_page(std::span<const TwipRect> pages,
                                        const std::optional<TwipRect>& cursor);
// The first heading the engine marks as holding the cursor.
std::optional<std::size_t> current_heading(const std::vector<OutlineEntry>& outline);
// The rectangle of the outline item whose id is its index ("+" and digits). A broken id is a broken
// contract of the outline component.
TwipRect outline_jump(std::string_view item_id, std::span<const TwipRect> rects);

class Navigator : public QObject {
    Q_OBJECT
  public:
    // Starts one read of the lists of the view keyed `key` off the UI thread; its result comes back
    // through `apply_read`.
    using StartRead =
        std::function<void(std::shared_ptr<WorkerLock> engine, DocHandle doc, std::uint64_t key)>;

    Navigator(std::shared_ptr<WorkerLock> engine, StartRead start_read, QObject* parent = nullptr);

    // Binds the pane to the active tab's view (null: unbinds it). The bound view again changes nothing.
    void refresh_after_change(LokView* view, const DocHandle& doc);
    // Starts a read when none is in flight and the document or the cursor moved since the last one.
    void refresh();
    // A read's result: the lists replaced (bookmarks without a place dropped), or a failure event.
    void apply_lists(vorn::Result<NavigatorLists> result);
    // A read's result for the view keyed `key`; dropped when the pane is bound to another view by now.
    void apply_read(std::uint64_t key, vorn::Result<NavigatorLists> result);
    void set_tab(NavigatorTab tab);

    // Where a page row and a bookmark row jump: the top half of the page, whose middle lies in the page's
    // text; the bookmark's place. The view's page list can shrink under a drawn row: a page it no longer has
    // jumps nowhere.
    std::optional<TwipRect> page_jump(std::size_t page) const;
    TwipRect mark_jump(std::size_t mark) const;
    // The bound view's pages and the page holding its cursor; none without a view.
    std::vector<TwipRect> pages() const;
    std::optional<std::size_t> cursor_page() const;

    static std::uint64_t view_key(const LokView* view) { return panes::BoundView::key_of(view); }
    std::optional<std::uint64_t> bound_view_key() const;
    bool read_in_flight() const { return bound_ && bound_->in_flight; }
    const std::vector<OutlineEntry>& outline() const { return outline_; }
    const std::vector<BookmarkEntry>& bookmarks() const { return bookmarks_; }
    NavigatorTab tab() const { return tab_; }

  Q_SIGNALS:
    void changed();
    void text_event(const std::string& text);

  private:
    struct LastRead {
        std::uint64_t revision = 0;
        std::optional<TwipRect> cursor;
    };

    std::vector<OutlineEntry> outline_;
    std::vector<BookmarkEntry> bookmarks_;  // each with its rect
    std::optional<panes::BoundView> bound_;
    std::optional<LastRead> last_read_;  // at the start of the bound view's last read
    std::shared_ptr<WorkerLock> engine_;
    StartRead start_read_;
    NavigatorTab tab_ = NavigatorTab::Outline;
};

}  // namespace vorn_doc::navigate
