#include "vorn-doc/navigate/navigator_pane.hpp"

#include "vorn-doc/docs/pane_place.hpp"

namespace vorn_doc::navigate {

QWidget* draw_navigator_pane(docs::Docs& docs) {
    return docs::empty_pane(docs.navigator, "doc-navigator", "doc.nav.open");
}

void refresh_navigator_pane(docs::Docs&, vorn_office::DocumentTab&) {}

}  // namespace vorn_doc::navigate
