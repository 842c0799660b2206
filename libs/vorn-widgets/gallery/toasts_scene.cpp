// Scene "toasts": three stacked toasts in a window's corner, one with Undo counting down.
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/feedback/toast_viewport.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;
using feedback::MessageKind;
using feedback::Toast;

// The stretch under the label keeps it at the top. The toasts are not part of this column: they
// are pushed to the toaster, which the viewport is given to show.
std::unique_ptr<QWidget> build_toasts() {
    auto page = themed_page();
    page->resize(720, 460);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(32, 32, 32, 32);
    column->addWidget(new primitives::ToneLabel("A window with its toasts", &theme::Palette::fg_muted, 13));
    column->addStretch(1);
    auto* toaster = new feedback::Toaster(page.get());
    // No variable keeps the viewport; it is handed the page as its last argument. The toaster has
    // to exist first because the viewport takes a pointer to it.
    new feedback::ToastViewport("doc-toasts", toaster, page.get());
    toaster->push(Toast{
        .message = "Saved “Report.odt”", .detail = QString("to ~/Documents"), .kind = MessageKind::Success});
    // The duration has to outlast the settle time for the countdown to be visible: after 1.5 s of
    // the 5 s, about 3.5 s remain.
    toaster->push(Toast{.duration = 5s, .message = "3 comments deleted", .undo = [] {}});
    toaster->push(Toast{.message = "The engine stopped",
                        .detail = QString("The document is safe; the view restarts."),
                        .action = feedback::ToastAction{"Restart", [] {}},
                        .kind = MessageKind::Danger});
    // The page holds focus, so no control shows a focus ring in the shot.
    page->setFocusPolicy(Qt::ClickFocus);
    // Focus is set by a timer because the page is not yet shown while it is being built; shoot()
    // shows it and then moves the clock. The raw pointer is captured since `page` itself is moved
    // out by the return.
    vorn_qt::clock().after(1ms, page.get(), [p = page.get()] { p->setFocus(); });
    return page;
}

const bool toasts_registered = register_scene({"toasts", build_toasts, 1500ms});

}  // namespace
}  // namespace vorn_widgets::gallery
