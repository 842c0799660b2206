#pragma once
// The document view a side pane follows (the review pane, the navigator): the view, the key its reads
// carry, the tab's document handle, the pane's subscription to the view's changes and the read-in-flight
// flag. The subscription ends with the binding.
//
//   if (!rebinds(bound_, view)) return;
//   bound_.reset();                                    // clear the pane's lists here
//   if (view) bound_.emplace(view, doc, this, [this] { reread(); });
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/view/lok_view.hpp"

namespace vorn_doc::panes {

class BoundView {
  public:
    // `on_change` runs, in `pane`'s thread, on every change the view reports.
    BoundView(vorn_lok::view::LokView* view, vorn_lok::client::DocHandle doc, QObject* pane,
              std::function<void()> on_change);
    ~BoundView();
    BoundView(const BoundView&) = delete;
    BoundView& operator=(const BoundView&) = delete;

    // The view's address: a view deleted and another made in its place is told apart by `is`.
    static std::uint64_t key_of(const vorn_lok::view::LokView* view) {
        return reinterpret_cast<std::uintptr_t>(view);
    }
    bool is(const vorn_lok::view::LokView* view) const { return view_ == view && key == key_of(view); }
    // None once the view is gone.
    vorn_lok::view::LokView* view() const { return view_.data(); }

    const std::uint64_t key;
    const vorn_lok::client::DocHandle
        doc;  // the first handle given; a later one for the same view is ignored
    bool in_flight = false;

  private:
    QPointer<vorn_lok::view::LokView> view_;
    QMetaObject::Connection subscription_;
};

// Whether handing the pane `view` (null: none) changes what it follows: not for no view while none is
// bound, nor for the bound view again.
bool rebinds(const std::optional<BoundView>& bound, const vorn_lok::view::LokView* view);

}  // namespace vorn_doc::panes
