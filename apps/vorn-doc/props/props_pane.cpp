/*
 * Keeps one pane in `docs.props`, made on the first draw, and binds it to the active tab before
 * each render so that what is drawn belongs to that tab.
 */
#include "vorn-doc/props/props_pane.hpp"

#include "vorn-doc/props/layout.hpp"
#include "vorn-office/panel/pane_feed.hpp"

namespace vorn_doc::props {

namespace {

PropsPane* pane_of(docs::Docs& docs) {
    if (auto* pane = dynamic_cast<PropsPane*>(docs.props.data())) return pane;
    auto* pane = new PropsPane(docs);
    // The pane is the connection's context, so deleting it ends the connection; the weak pointer
    // drops an error that arrives after the `Docs` is gone.
    QObject::connect(&pane->props(), &Props::failed, pane,
                     [weak = QPointer<docs::Docs>(&docs)](const std::string& text) {
                         if (weak) vorn_office::panel::pane_engine_error(*weak, text);
                     });
    docs.props = pane;
    return pane;
}

}  // namespace

QWidget* draw_props_pane(docs::Docs& docs) {
    auto* pane = pane_of(docs);
    pane->bind(vorn_office::active_tab(docs.office()));
    pane->render();
    return pane;
}

void props_wait_for_queued_input(docs::Docs& docs) {
    if (auto* pane = dynamic_cast<PropsPane*>(docs.props.data()))
        vorn_office::panel::props_wait_for_input(pane->props());
}

}  // namespace vorn_doc::props
