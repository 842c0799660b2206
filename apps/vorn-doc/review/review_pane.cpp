#include "vorn-doc/review/review_pane.hpp"

#include "vorn-doc/docs/pane_place.hpp"

namespace vorn_doc::review {

QWidget* draw_review_pane(docs::Docs& docs) {
    return docs::empty_pane(docs.review, "doc-review", "doc.review.panel");
}

void refresh_review_pane(docs::Docs&, vorn_office::DocumentTab&) {}

}  // namespace vorn_doc::review
