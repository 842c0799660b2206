#include "vorn-doc/navigate/navigator_pane.hpp"

#include "vorn-doc/navigate/navigator_view.hpp"
#include "vorn-office/lib/office_state.hpp"

namespace vorn_doc::navigate {

namespace {

NavigatorView* pane_of(docs::Docs& docs) { return dynamic_cast<NavigatorView*>(docs.navigator.data()); }

// The pane follows the active tab's view; with no tab open it follows none.
void follow_active_tab(docs::Docs& docs, NavigatorView& pane) {
    vorn_office::DocumentTab* tab = vorn_office::active_tab(docs.office());
    if (tab && tab->view)
        pane.follow(tab->view.get(), tab->view->handle());
    else
        pane.follow(nullptr, {});
}

}  // namespace

QWidget* draw_navigator_pane(docs::Docs& docs) {
    if (!pane_of(docs)) docs.navigator = new NavigatorView(docs);
    NavigatorView& pane = *pane_of(docs);
    follow_active_tab(docs, pane);
    pane.draw();
    return &pane;
}

}  // namespace vorn_doc::navigate
