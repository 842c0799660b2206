#include "vorn-doc/props/props_pane.hpp"

#include "vorn-doc/docs/pane_place.hpp"

namespace vorn_doc::props {

QWidget* draw_props_pane(docs::Docs& docs) {
    return docs::empty_pane(docs.props, "doc-props", "doc.pane.props");
}

void refresh_props_pane(docs::Docs&, vorn_office::DocumentTab&) {}

}  // namespace vorn_doc::props
