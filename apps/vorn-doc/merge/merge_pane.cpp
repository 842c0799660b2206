#include "vorn-doc/merge/merge_pane.hpp"

#include "vorn-doc/docs/pane_place.hpp"

namespace vorn_doc::merge {

QWidget* draw_merge_pane(docs::Docs& docs) {
    return docs::empty_pane(docs.merge, "doc-merge", "doc.merge.title");
}

void refresh_merge_pane(docs::Docs&, vorn_office::DocumentTab&) {}

}  // namespace vorn_doc::merge
