#pragma once
// The office find bar: the engine searches, the bar counts. A find-all outcome becomes the match list; a
// later single step is placed in that list to show "2 of 3". Every tracked search pushes one pending entry
// and every outcome the view reports pops one, so the outcome of an abandoned search is never taken for the
// answer to a newer one; steps asked for while a find-all runs wait for it. An edit that changes the
// engine's undo list marks the list stale, and the next step or replacement counts again first.
//
//   show_finder(host);             // office::FindReplace
//   view_changed(host, tab_id);    // after each state change of a tab's view
//   draw_finder(host, layer);      // the window's redraw: the bar in "office-find-layer"
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office::find {

// The handler of office::FindReplace: opens the bar on the active tab, or focuses its query.
void show_finder(OfficeHost& host);
// Searches the whole document again.
void run_find(OfficeHost& host);
void step_finder(OfficeHost& host, bool forward);
void run_replace(OfficeHost& host, bool all);
void close_finder(OfficeHost& host);
// The bar's replace row folded open (an empty replacement input) or closed (the input dropped).
void fold_replace(OfficeHost& host, bool open);

// The window's per-change work for the tab's view: the finder's outcomes and edits, then the view's pending
// context menu. Runs whether or not the tab still exists.
void view_changed(OfficeHost& host, std::uint64_t tab_id);
// The finder's part alone.
void finder_view_changed(OfficeHost& host, std::uint64_t tab_id);

void fingerprint_arrived(OfficeHost& host, vorn::Result<std::string> result, std::uint64_t view,
                         std::uint64_t serial, bool from_find_all);

// The "find.run" arguments for a command digit and direction; none without a bar on the active view or
// with an empty query.
std::optional<std::vector<std::string>> search_arguments(OfficeHost& host, char command, bool backward);
// A wanted find-all is pending.
bool finder_busy(const OfficeState& state);

// Shows the bar in `layer` while it belongs to the active tab's view, with the count, the stale note, the
// options and the replace row the state holds; hides it otherwise.
void draw_finder(OfficeHost& host, QWidget* layer);

// The fingerprint read: by default a tab job under "the worker lock" that asks for ".uno:Undo" and comes
// back to fingerprint_arrived. Tests without an engine put their own in (an empty function restores it).
using FingerprintReader = std::function<void(OfficeHost&, std::uint64_t view, std::uint64_t serial, bool)>;
void set_fingerprint_reader(FingerprintReader reader);

}  // namespace vorn_office::find
