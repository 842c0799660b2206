/*
 * Shows the update message of the current state with the controls that fit it. The constructor and
 * the setters all end in refresh(), which derives the text, the buttons and the progress bar from
 * the stored state and handlers, so the order in which the owner calls the setters does not
 * matter. Handlers can call back into the banner while a click is being delivered, so buttons are
 * retired rather than deleted and handlers are copied before they run.
 */
#include "vorn-widgets/feedback/update_banner.hpp"

#include <QBoxLayout>
#include <QPainter>

#include <cmath>
#include <string>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/feedback/messages.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/motion/progress.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::feedback {

namespace {

// A button may be the one being clicked right now: hide it at once, free it once its click is over.
void retire(QWidget*& w) {
    if (!w) return;
    w->hide();
    // Losing the parent also takes it out of the row, so a replacement can use its position. The
    // reference is cleared last, which tells refresh() that the place is free.
    w->setParent(nullptr);
    w->deleteLater();
    w = nullptr;
}
}  // namespace

UpdateBanner::UpdateBanner(std::string_view id, QString version, QWidget* parent)
    : QWidget(parent), version_(std::move(version)) {
    vorn_qt::ids::set_id(this, id);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 8, 8, 8);
    row_->setSpacing(12);
    auto* icon = new primitives::Icon(primitives::IconName::Download);
    icon->set_size(primitives::IconSize::Medium);
    icon->set_color(th().palette.fg_muted);
    row_->addWidget(icon, 0, Qt::AlignVCenter);
    message_ = new primitives::ToneLabel(QString(), &theme::Palette::fg, 12);
    row_->addWidget(message_, 1);
    // Needs row_ and message_, so it comes last. No handlers are set yet, so the banner starts
    // with its message alone.
    refresh();
}

// An empty handler takes the Download button away again; the same holds for the other two setters
// and their buttons.
void UpdateBanner::set_on_download(std::function<void()> handler) {
    on_download_ = std::move(handler);
    refresh();
}

void UpdateBanner::set_on_restart(std::function<void()> handler) {
    on_restart_ = std::move(handler);
    refresh();
}

void UpdateBanner::set_on_dismiss(std::function<void()> handler) {
    on_dismiss_ = std::move(handler);
    refresh();
}

void UpdateBanner::set_state(UpdateState state, float progress) {
    state_ = state;
    progress_ = progress;
    refresh();
}

QString UpdateBanner::message() const {
    const std::string version = version_.toStdString();
    switch (state_) {
        case UpdateState::Available:
            return i18n::tr("update.available", {{"version", version}});
        case UpdateState::Ready:
            return i18n::tr("update.ready", {{"version", version}});
        case UpdateState::Downloading: {
            // A progress of 0.426 is shown as 43.
            const std::string pct = std::to_string(percent(progress_));
            return i18n::tr("update.downloading", {{"version", version}, {"percent", pct}});
        }
    }
    return {};
}

void UpdateBanner::refresh() {
    message_->setText(message());
    // Rebuilt on each refresh, because label, id and handler all depend on the state.
    retire(button_);
    // The state has one value, so at most one of the two is true; while downloading neither is.
    const bool available = state_ == UpdateState::Available && on_download_;
    const bool ready = state_ == UpdateState::Ready && on_restart_;
    if (available || ready) {
        auto* b = new buttons::Button(available ? "update-download" : "update-restart",
                                      i18n::tr(available ? "update.download" : "update.restart"));
        b->set_variant(buttons::ButtonVariant::Primary);
        b->set_size(buttons::Size::Small);
        auto& handler = available ? on_download_ : on_restart_;
        // A copy: the handler may change the banner's handlers or state while it runs.
        connect(b, &buttons::Button::clicked, this, [handler] { handler(); });
        // Position 2 follows the icon (0) and the message (1), which keeps the button left of the
        // dismiss button.
        row_->insertWidget(2, b, 0, Qt::AlignVCenter);
        button_ = b;
    }
    // The button exists exactly while there is a handler for it to call.
    if (on_dismiss_ && !dismiss_) {
        // This button survives refreshes. Its click reads on_dismiss_ at that moment, so a
        // replaced handler needs no new button.
        dismiss_ = dismiss_button(
            "update-dismiss",
            [this] {
                auto handler = on_dismiss_;  // it may replace itself while it runs
                handler();
            },
            this);
        row_->addWidget(dismiss_, 0, Qt::AlignVCenter);
    } else if (!on_dismiss_ && dismiss_) {
        retire(dismiss_);
    }
    if (state_ == UpdateState::Downloading) {
        if (!bar_) {
            bar_ = new motion::ProgressBar("update-progress", this);
            // The bar lies outside the row layout, and a child created after its parent became
            // visible stays hidden until shown.
            bar_->show();
        }
        bar_->set_value(progress_);
    } else {
        delete bar_;
        bar_ = nullptr;
    }
    // A bar created just now has no geometry and no resize event need follow, so it is placed by
    // hand. The event argument is not used.
    resizeEvent(nullptr);
}

void UpdateBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), th().palette.surface.qcolor());
    p.fillRect(QRect(0, height() - 1, width(), 1), th().palette.border.qcolor());
}

void UpdateBanner::resizeEvent(QResizeEvent*) {
    // Spans the full width at the bottom edge, over the border line that paintEvent() draws there.
    if (bar_)
        bar_->setGeometry(0, height() - motion::ProgressBar::height, width(), motion::ProgressBar::height);
}

}  // namespace vorn_widgets::feedback
