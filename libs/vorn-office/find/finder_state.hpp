#pragma once
// The find bar's state: at most one per window, absent while the bar is closed. It owns the bar widget,
// which holds the query and replacement inputs, so dropping the state closes the bar with its inputs.
#include <QPointer>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorn-lok/client/feed.hpp"
#include "vorn-widgets/editor/find.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"

namespace vorn_office::find {

enum class SearchKind : std::uint8_t { FindAll = 0, SingleStep = 1 };

// One tracked search that was sent and whose outcome the view has not reported yet.
struct PendingSearch {
    SearchKind kind = SearchKind::FindAll;
    bool wanted = true;  // false once a newer find-all made its outcome nobody's
};

// Owns the bar. The window's find layer may delete it first, with the window.
class BarHandle {
  public:
    BarHandle() = default;
    explicit BarHandle(vorn_widgets::editor::find::FindWidget* bar) : bar_(bar) {}
    BarHandle(BarHandle&& other) noexcept : bar_(std::exchange(other.bar_, nullptr)) {}
    BarHandle& operator=(BarHandle&& other) noexcept {
        reset();
        bar_ = std::exchange(other.bar_, nullptr);
        return *this;
    }
    ~BarHandle() { reset(); }
    // Through the event loop: a close may come from the bar's own button.
    void reset() {
        if (bar_) bar_->deleteLater();
        bar_ = nullptr;
    }
    vorn_widgets::editor::find::FindWidget* get() const { return bar_; }
    vorn_widgets::editor::find::FindWidget* operator->() const { return bar_; }
    explicit operator bool() const { return !bar_.isNull(); }

  private:
    QPointer<vorn_widgets::editor::find::FindWidget> bar_;
};

struct FinderState {
    std::optional<std::size_t> current;               // index into `matches`
    std::vector<vorn_lok::client::TwipRect> matches;  // document twips, as the view reports them
    // The matches of the last count that selected several of them together in the engine, until a step
    // selects a single one.
    std::vector<vorn_lok::client::TwipRect> selected_matches;
    std::deque<PendingSearch> pending;
    std::deque<bool> queued_steps;  // directions (true forward) asked for while a find-all was pending
    std::optional<std::string> fingerprint;  // the ".uno:Undo" command values as last accepted
    BarHandle bar;
    QPointer<vorn_widgets::forms::text::TextInput> query;        // a child of the bar
    QPointer<vorn_widgets::forms::text::TextInput> replacement;  // set while the replace row is open
    std::uint64_t view = 0;                                      // the id of the tab whose view it searches
    std::uint64_t seen_outcomes = 0;
    std::uint64_t seen_edits = 0;
    std::uint64_t fingerprint_serial = 0;
    vorn_widgets::editor::find::FindOptions options;
    bool jumped = false;
    bool stale = false;
};

}  // namespace vorn_office::find
