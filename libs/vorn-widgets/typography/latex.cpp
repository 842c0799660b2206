/*
 * Shows a typeset formula as an image and swaps in an error view when typesetting fails. The
 * constructor, the setters, theme events and each paint call poll(), which builds a request from
 * the current values, asks the held asset for it and stores the state and image. Size hints and
 * painting work from what poll() stored, so a finished typesetting reaches the screen through the
 * next paint.
 */
#include "vorn-widgets/typography/latex.hpp"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>

namespace vorn_widgets::typography::math {

namespace {

// The separator keeps neighbouring numbers apart: sizes 16 and 00 cannot read like 1 and 600.
// Every field of the request is in the key, so a change in one of them asks for another
// typesetting.
std::string key_of(const FormulaRequest& r) {
    return fmt::format("{}\x1f{:08x}\x1f{}\x1f{}\x1f{}", r.tex, r.colour, r.size_centi, r.scale_centi,
                       r.display);
}

QLabel* label(const QString& text, QColor colour, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    // Plain text keeps Qt from reading markup into a formula or message that contains "<".
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

QWidget* error_view(const FormulaError& error, const std::string& tex, QWidget* parent) {
    const theme::Theme& theme = theme::Theme::global();
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* message =
        label(QString::fromStdString(error.text()), theme.palette.danger.qcolor(), view->font(), view);
    message->setObjectName("error");
    QFont code(QString::fromStdString(theme.code_font));
    // pixelSize() is -1 for a font set in points; 13 pixels are used then.
    code.setPixelSize(view->font().pixelSize() > 0 ? view->font().pixelSize() : 13);
    QLabel* source = label(QString::fromStdString(tex), theme.palette.fg_muted.qcolor(), code, view);
    source->setObjectName("tex");
    column->addWidget(message);
    column->addWidget(source);
    return view;
}

// The closure copies the request because it runs on the background pool and may outlast the
// caller's reference. A failure is flattened to its text, so the position survives only inside the
// string.
primitives::HeldPoll hold_formula(primitives::Held& held, const FormulaRequest& request, QWidget* view) {
    return held.get(
        key_of(request),
        [request]() -> std::expected<QImage, std::string> {
            auto formula = typeset(request);
            if (!formula) return std::unexpected(formula.error().text());
            return std::move(formula->image);
        },
        view);
}

Latex::Latex(const QString& id, std::string tex, QWidget* parent) : QWidget(parent), tex_(std::move(tex)) {
    setObjectName(id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    poll();
}

void Latex::set_size(TextSize size) {
    size_ = size;
    poll();
}

void Latex::set_display(bool display) {
    display_ = display;
    poll();
}

qreal Latex::font_px() const { return text_size_px(size_) * theme::Theme::global().text_scale; }

// Built afresh on each call, so a new theme colour, text scale or device pixel ratio shows up as a
// different request at the next poll.
FormulaRequest Latex::request() const {
    return formula_request(tex_, display_, font_px(), devicePixelRatioF(), theme::Theme::global());
}

void Latex::poll() {
    const primitives::HeldPoll held = hold_formula(held_, request(), this);
    // cacheKey() tells whether two images share the same contents without comparing pixels.
    const bool changed = held.state != state_ || held.image.cacheKey() != image_.cacheKey();
    state_ = held.state;
    image_ = held.image;
    if (state_ == primitives::HeldPoll::Failed && !error_view_) {
        // The held error is the text of a FormulaError: its message with the position already in it.
        error_view_ = error_view({held.error, std::nullopt}, tex_, this);
        error_view_->setObjectName("error-view");
        // A child added to a parent that is already visible stays hidden until it is shown.
        error_view_->show();
    } else if (state_ != primitives::HeldPoll::Failed && error_view_) {
        delete error_view_;
        error_view_ = nullptr;
    }
    if (changed) updateGeometry();
    // This widget has no layout, so the error view has to be given its size by hand.
    if (error_view_) error_view_->resize(error_view_->sizeHint());
}

QSize Latex::sizeHint() const {
    switch (state_) {
        case primitives::HeldPoll::Ready:
            // Image pixels to logical pixels: 80×40 at ratio 2 gives 40×20.
            return (QSizeF(image_.size()) / image_.devicePixelRatio()).toSize();
        case primitives::HeldPoll::Failed:
            return error_view_ ? error_view_->sizeHint() : QSize();
        case primitives::HeldPoll::Pending:
            break;
    }
    // One pixel wide: a widget of no width is never painted, and the paint is where it hears that the
    // picture is ready.
    return QSize(1, static_cast<int>(std::ceil(font_px())));
}

void Latex::paintEvent(QPaintEvent*) {
    // Polls first, so the paint requested when the typesetting ends already draws the picture.
    poll();
    if (state_ != primitives::HeldPoll::Ready) return;
    QPainter painter(this);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image_.size()) / image_.devicePixelRatio()), image_);
}

void Latex::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The new palette changes the request's colour and with it the key.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) poll();
}

}  // namespace vorn_widgets::typography::math
