/*
 * Builds banner strips and inline message rows out of child widgets, taking icon, colours and role
 * from the kind's style. A banner centres its icon and a wrapping content row in a layout, while
 * its dismiss button stays outside that layout and is placed by hand on each resize. The
 * background is looked up in the theme at every paint, and the icons are recoloured when the theme
 * signals a change.
 */
#include "vorn-widgets/feedback/messages.hpp"

#include <QBoxLayout>
#include <QPainter>

#include <array>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/layout/wrap.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::feedback {

namespace {

// The kind's icon in the kind's colour of the theme in use.
primitives::Icon* kind_icon(MessageKind kind, primitives::IconSize size) {
    auto* icon = new primitives::Icon(kind_style(kind).icon);
    icon->set_size(size);
    auto recolour = [icon, kind] { icon->set_color(th().palette.*kind_style(kind).color); };
    recolour();
    // The icon is the connection's context object, so the connection ends with it and the captured
    // pointer is not used after its deletion.
    QObject::connect(&th(), &theme::Theme::changed, icon, recolour);
    return icon;
}
// The banner's message: one line as long as it fits, wrapped in a narrower row.
class MessageText : public primitives::ToneLabel {
  public:
    explicit MessageText(const QString& text) : ToneLabel(text, &theme::Palette::fg, 13) {
        setWordWrap(true);
    }
    QSize sizeHint() const override {
        const int w = fontMetrics().horizontalAdvance(text()) + 1;
        return {w, heightForWidth(w)};
    }
    // A zero minimum width lets the row squeeze the text below its one-line width; wrapping then
    // makes it taller.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
};

}  // namespace

buttons::IconButton* dismiss_button(std::string_view id, std::function<void()> on_press, QWidget* parent) {
    auto* b = new buttons::IconButton(id, primitives::IconName::X, parent);
    b->set_variant(buttons::ButtonVariant::Ghost);
    b->set_size(buttons::Size::Small);
    // `on_press` is called without a check, so it must not be empty: calling an empty
    // `std::function` throws.
    QObject::connect(b, &buttons::IconButton::clicked, b, [on_press = std::move(on_press)] { on_press(); });
    return b;
}

Banner::Banner(std::string_view id, QString message, MessageKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, kind_role(kind));
    setAccessibleName(message);
    auto* row = new QHBoxLayout(this);
    // 2.5 rem at either side leaves room for the dismiss button around the centred content.
    row->setContentsMargins(40, 4, 40, 4);
    row->setSpacing(8);
    // This stretch and the equal one at the end share the spare width, which centres the icon and
    // the content.
    row->addStretch(1);
    row->addWidget(kind_icon(kind, primitives::IconSize::Medium), 0, Qt::AlignVCenter);
    content_ = new QWidget();
    content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The content row: its items centred side by side while they fit, the others carried to lines below; a
    // text wider than the row wraps inside it.
    auto* content = new layout::WrapLayout(
        content_, {.align = Qt::AlignHCenter, .heights_for_width = true, .no_minimum_width = true});
    content->addWidget(new MessageText(message));
    row->addWidget(content_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

// Each call appends a further link to the content row; an earlier one is not replaced.
void Banner::set_action(QString label, std::function<void()> handler) {
    auto* link = new buttons::Button("action", std::move(label));
    link->set_variant(buttons::ButtonVariant::Link);
    link->set_size(buttons::Size::Medium);
    connect(link, &buttons::Button::clicked, this, [handler = std::move(handler)] { handler(); });
    content_->layout()->addWidget(link);
}

// Replaces an earlier dismiss button; on the first call the pointer is null and the `delete` does
// nothing.
void Banner::set_on_dismiss(std::function<void()> on_dismiss) {
    delete dismiss_;
    dismiss_ = dismiss_button("dismiss", std::move(on_dismiss), this);
    // A child created after its parent was shown stays hidden until it is shown itself.
    dismiss_->show();
    // No layout manages the button, so it is placed now rather than at the next resize. The
    // handler ignores its event, which allows the null.
    resizeEvent(nullptr);
}

// The table follows the order of the density values: compact 28, regular 32, comfortable 36.
int Banner::minimum_height() const {
    static constexpr std::array<int, 3> heights = {28, 32, 36};
    return heights[static_cast<std::size_t>(th().density)];
}

QSize Banner::sizeHint() const {
    QSize s = QWidget::sizeHint();
    return {s.width(), std::max(s.height(), minimum_height())};
}

QSize Banner::minimumSizeHint() const {
    QSize s = QWidget::minimumSizeHint();
    return {s.width(), std::max(s.height(), minimum_height())};
}

// The maximum also covers the -1 that `QWidget` returns when there is no height-for-width layout.
int Banner::heightForWidth(int width) const {
    return std::max(QWidget::heightForWidth(width), minimum_height());
}

void Banner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), (th().palette.*kind_style(kind_).subtle).qcolor());
    p.fillRect(QRect(0, height() - 1, width(), 1), th().palette.border.qcolor());
}

void Banner::resizeEvent(QResizeEvent*) {
    if (!dismiss_) return;
    const QSize s = dismiss_->sizeHint();
    // Four pixels from the right edge and centred vertically: in a 500 px wide banner, a 24 px
    // wide button starts at x = 472.
    dismiss_->setGeometry(width() - 4 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

InlineMessage::InlineMessage(QString text, MessageKind kind, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(kind_icon(kind, primitives::IconSize::Small), 0, Qt::AlignVCenter);
    label_ = new primitives::ToneLabel(std::move(text), kind_style(kind).color, 12);
    // The stretch factor gives the text all the width the icon leaves.
    row->addWidget(label_, 1);
}

}  // namespace vorn_widgets::feedback
