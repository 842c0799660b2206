/*
 * Ties a pane to one document view by holding the Qt connection to its change signal.
 */
#include "vorn-doc/panes/bound_view.hpp"

namespace vorn_doc::panes {

BoundView::BoundView(vorn_lok::view::LokView* view, vorn_lok::client::DocHandle doc, QObject* pane,
                     std::function<void()> on_change)
    : key(key_of(view)),
      doc(doc),
      view_(view),
      subscription_(
          QObject::connect(view, &vorn_lok::view::LokView::view_changed, pane, std::move(on_change))) {}

// The connection's context object is the pane, not this binding, so Qt would not end it when only
// the binding goes.
BoundView::~BoundView() { QObject::disconnect(subscription_); }

bool rebinds(const std::optional<BoundView>& bound, const vorn_lok::view::LokView* view) {
    if (!view) return bound.has_value();
    return !bound || !bound->is(view);
}

}  // namespace vorn_doc::panes
