// Scene "feedback": a banner of each kind, an inline message, an empty state, the update banner in its three
// states, each spinner figure, progress segments, an indeterminate bar mid-sweep and rolling numbers
// mid-roll.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/feedback/messages.hpp"
#include "vorn-widgets/feedback/states.hpp"
#include "vorn-widgets/feedback/update_banner.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/motion/progress.hpp"
#include "vorn-widgets/motion/spinner.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/rolling.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;
using feedback::MessageKind;

// The label comes back without a parent; the layout it is added to gives it one. The colour is
// passed as a pointer to a palette member, not as a colour value, so the label decides which
// palette to read it from.
QLabel* heading(const char* text) {
    return new primitives::ToneLabel(text, &theme::Palette::fg_subtle, 11, QFont::DemiBold);
}

std::unique_ptr<QWidget> build_feedback() {
    auto page = themed_page();
    // Built on the page, this becomes the page's own layout. Widgets added to it, or to layouts
    // nested in it, become the page's children and are deleted with it, which is why plain new is
    // enough below.
    auto* column = new QVBoxLayout(page.get());
    // No side margins here, so the banners run from edge to edge; the body layout further down
    // brings its own 24 pixels on each side.
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);

    const struct {
        MessageKind kind;
        const char* text;
    } banners[] = {{MessageKind::Info, "This document opened read-only."},
                   {MessageKind::Success, "All changes are saved."},
                   {MessageKind::Warning, "The file changed on disk since it was opened."},
                   {MessageKind::Danger, "The engine stopped; the view will restart."}};
    // The conditions give each kind a different set of controls: Info gets an action and a dismiss
    // handler, Warning and Danger a dismiss handler only, Success neither.
    for (const auto& b : banners) {
        auto* banner = new feedback::Banner("banner", b.text, b.kind);
        if (b.kind == MessageKind::Info) banner->set_action("Edit anyway", [] {});
        if (b.kind != MessageKind::Success) banner->set_on_dismiss([] {});
        column->addWidget(banner);
    }
    for (auto state : {feedback::UpdateState::Available, feedback::UpdateState::Downloading,
                       feedback::UpdateState::Ready}) {
        // Every state gets the same handlers and the same fraction, 0.426, so the loop needs no
        // special case for the downloading one.
        auto* update = new feedback::UpdateBanner("update", "2.4.0");
        update->set_on_download([] {});
        update->set_on_restart([] {});
        update->set_on_dismiss([] {});
        update->set_state(state, 0.426f);
        column->addWidget(update);
    }

    auto* body = new QVBoxLayout();
    body->setContentsMargins(24, 16, 24, 0);
    body->setSpacing(10);
    column->addLayout(body);
    body->addWidget(heading("INLINE MESSAGE"));
    body->addWidget(new feedback::InlineMessage("That bookmark name is taken.", MessageKind::Danger));

    body->addWidget(heading("SPINNERS"));
    auto* spinners = new QHBoxLayout();
    spinners->setSpacing(20);
    spinners->setAlignment(Qt::AlignLeft);
    // The cast relies on the spinner kinds being numbered from 0 to 5 without gaps. The bound is
    // kept by hand: a kind numbered 6 would not appear here until it is raised.
    for (int k = 0; k < 6; ++k)
        spinners->addWidget(new motion::Spinner("spinner", static_cast<motion::SpinnerKind>(k),
                                                motion::SpinnerSize::XXLarge));
    body->addLayout(spinners);

    body->addWidget(heading("PROGRESS SEGMENTS"));
    auto* segments = new motion::ProgressBar("segments");
    // On four equal parts the value 0.6 comes to 2.4 segments and the secondary 0.8 to 3.2, so
    // both end inside a segment and not on a border.
    segments->set_segments(4);
    segments->set_secondary(0.8f);
    segments->set_value(0.6f);
    segments->setFixedWidth(320);
    body->addWidget(segments);
    auto* single = new motion::ProgressBar("single");
    single->set_value(0.35f);
    single->setFixedWidth(320);
    body->addWidget(single);
    // No value is set on this one, and that is what leaves it indeterminate.
    auto* sweeping = new motion::ProgressBar("sweeping");
    sweeping->setFixedWidth(320);
    body->addWidget(sweeping);

    body->addWidget(heading("ROLLING NUMBERS"));
    auto* numbers = new QHBoxLayout();
    numbers->setSpacing(32);
    numbers->setAlignment(Qt::AlignLeft);
    auto* rolling = new typography::AnimatedNumber("rolling", 1234.5, 1, 0);
    rolling->set_size(typography::TextSize::Huge);
    auto* padded = new typography::AnimatedNumber("padded", -5, 0, 3);
    padded->set_size(typography::TextSize::Huge);
    auto* counting = new typography::AnimatedNumber("counting", 100, 0, 0);
    counting->set_size(typography::TextSize::Huge);
    counting->set_counting(true);
    numbers->addWidget(rolling);
    numbers->addWidget(padded);
    numbers->addWidget(counting);
    body->addLayout(numbers);
    // The numbers change once the rest has settled, so the shot catches them mid-roll.
    vorn_qt::clock().after(240ms, rolling, [rolling, padded, counting] {
        // At the registered 400 ms the shot falls 160 ms after these calls; a clock moved by less
        // than 240 ms shows the starting numbers instead. The first number loses a digit, from
        // 1234.5 to 999, and the second changes sign, from -5 to 5.
        rolling->set_value(999.0);
        padded->set_value(5);
        counting->set_value(250);
    });

    auto* empty = new feedback::EmptyState("empty", primitives::IconName::FileText, "No comments yet");
    empty->set_hint("Select text and add a comment; the review pane lists them here.");
    empty->set_detail("~/Documents/Quarterly report.odt");
    empty->add_action(new buttons::Button("add", "Add a comment"));
    body->addWidget(empty);

    // The page holds focus, so no control shows a focus ring in the shot.
    page->setFocusPolicy(Qt::ClickFocus);
    // The lambda holds a plain pointer because ownership of the page leaves with the return below.
    vorn_qt::clock().after(1ms, page.get(), [p = page.get()] { p->setFocus(); });
    // The width is fixed first, so that adjustSize works out the height for 720 pixels.
    page->setFixedWidth(720);
    page->adjustSize();
    return page;
}

// The constant exists for its initialiser, which registers the scene before main runs. The time
// has to stay above the 240 ms at which the numbers change.
const bool feedback_registered = register_scene({"feedback", build_feedback, 400ms});

}  // namespace
}  // namespace vorn_widgets::gallery
