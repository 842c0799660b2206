#pragma once
// The window's handlers of a tab's document view: its errors, its state changes (which keep the tab's file
// session in step with the engine's modified flag and release the actions that waited for queued input)
// and its repaint requests. All run on the UI thread.
#include <cstdint>
#include <string>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office::open {

// What one state-change subscription remembers.
struct ModifiedPoll {
    std::uint64_t tab_id = 0;
    std::uint64_t last_edits = 0;  // the view's content-change count at the last notification
};

// Connects the three handlers to the tab's view, starting from the view's current content-change count.
void subscribe_view(OfficeHost& host, const DocumentTab& tab);

void poll_modified_status(OfficeHost& host, const vorn_lok::view::LokView& view, ModifiedPoll& poll);

void view_error(OfficeHost& host, std::uint64_t tab_id, const std::string& error);

}  // namespace vorn_office::open
