#include "vorn-doc/review/review_pane.hpp"

#include <memory>

#include "vorn-doc/review/review_view.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::review {

namespace {

namespace off = vorn_lok::view::off;

ReviewView* make_review_pane(docs::Docs& docs) {
    // The read is started by the model it answers; the model is made with the function.
    auto target = std::make_shared<QPointer<Review>>();
    auto* review = new Review(
        docs.office().worker, [target](std::shared_ptr<WorkerLock> engine, DocHandle doc, std::uint64_t key) {
            if (!*target) return;
            off::start_read(std::move(engine), doc, target->data(), off::review_lists_job,
                            [key](Review& pane, vorn::Result<ReviewLists> lists) {
                                pane.apply_read(key, std::move(lists));
                            });
        });
    *target = review;
    QObject::connect(review, &Review::text_event, &docs, [&docs](const std::string& text) {
        vorn_platform::logging::error("vorn_doc::review", "doc: {}", text);
        vorn_office::show_engine_error_toast(docs, text);
    });
    return new ReviewView(review);
}

// The pane follows the active tab's view, or none, and shows what it has for it.
void show_active_tab(docs::Docs& docs, ReviewView& pane) {
    auto* tab = vorn_office::active_tab(docs.office());
    if (tab && tab->view)
        pane.review().set_view(tab->view.get(), tab->view->handle());
    else
        pane.review().set_view(nullptr, {});
    // The track-changes switch follows the view's pushed state.
    pane.redraw();
}

}  // namespace

QWidget* draw_review_pane(docs::Docs& docs) {
    auto* pane = dynamic_cast<ReviewView*>(docs.review.data());
    if (!pane) {
        pane = make_review_pane(docs);
        docs.review = pane;
    }
    show_active_tab(docs, *pane);
    return pane;
}

}  // namespace vorn_doc::review
