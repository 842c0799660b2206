/*
 * Draws a window's bottom strip and the items placed in it. The bar holds two groups, each with
 * its own layout, and takes its height from the theme's density. An item is put together by
 * chained calls, and its setters insert each part by position so that the order children, icon,
 * label holds whatever the call order. Both types listen to the theme's changed signal to renew
 * what they copied from it.
 */
#include "vorn-widgets/shell/bars.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/fitted.hpp"

namespace vorn_widgets::shell::bars {

namespace {
int density_step() { return static_cast<int>(th().density); }

// Installs the layout on w, which then owns it; the returned pointer is only for further setup.
QHBoxLayout* group(QWidget* w, int gap, Qt::Alignment align) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(gap);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), left_(new QWidget), right_(new QWidget) {
    vorn_qt::ids::set_id(this, "status-bar");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    vorn_qt::ids::set_id(left_, "left");
    vorn_qt::ids::set_id(right_, "right");
    group(left_, 2, Qt::AlignLeft)->addStretch(1);
    group(right_, 2, Qt::AlignRight)->addStretch(1);
    // Both groups may shrink to nothing; a long left item is cut instead of pushing the right group out.
    left_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    left_->setMinimumWidth(0);
    auto* l = group(this, 8, {});
    l->setContentsMargins(4, 1, 4, 0);
    l->addWidget(left_, 1);
    l->addWidget(right_, 0);
    setFixedHeight(sizeHint().height());
    // A theme change can bring another density, and the fixed height does not follow sizeHint by
    // itself. Passing this as context ends the connection with the bar.
    connect(&th(), &theme::Theme::changed, this, [this] {
        setFixedHeight(sizeHint().height());
        update();
    });
}

// The left group keeps its stretch last and the right group first, so they pack to their own ends.
StatusBar& StatusBar::left(QWidget* w) {
    // The last layout item is the stretch, so count() - 1 inserts just before it and after the
    // earlier items.
    auto* l = static_cast<QHBoxLayout*>(left_->layout());
    l->insertWidget(l->count() - 1, w);
    return *this;
}

StatusBar& StatusBar::right(QWidget* w) {
    right_->layout()->addWidget(w);
    return *this;
}

// Each density step adds 4 px to a base of 20, so step 1 gives 24. The width stays the layout's
// own.
QSize StatusBar::sizeHint() const { return {QWidget::sizeHint().width(), 20 + 4 * density_step()}; }

void StatusBar::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.fillRect(rect(), pal.bg.qcolor());
    // Drawn after the background, which would cover it. The layout's top margin of 1 keeps the
    // groups off this line.
    p.fillRect(QRect(0, 0, width(), 1), pal.border.qcolor());
}

StatusBarItem::StatusBarItem(std::string_view id, QWidget* parent) : QWidget(parent) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::Client);  // a button once made clickable
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setMinimumWidth(0);
    row_ = group(this, 4, {});
    row_->setContentsMargins(6, 0, 6, 0);
    connect(&th(), &theme::Theme::changed, this, &StatusBarItem::restyle);
}

// Runs on each theme change and also when an icon or label is created, so either may still be null
// here.
void StatusBarItem::restyle() {
    // The cast holds because only icon() sets icon_widget_, and always to an Icon.
    if (auto* i = static_cast<primitives::Icon*>(icon_widget_)) i->set_color(th().palette.fg_muted);
    if (label_) {
        label_->set_font(buttons::ui_font(11, QFont::Normal));
        label_->set_color(th().palette.fg_muted.qcolor());
    }
    update();
}

StatusBarItem& StatusBarItem::child(QWidget* w) {
    // Skips back over the icon and label if present. With one child, an icon and a label the index
    // is 3 - 1 - 1 = 1: after the child, before the icon.
    row_->insertWidget(row_->count() - (icon_widget_ ? 1 : 0) - (label_ ? 1 : 0), w);
    return *this;
}

StatusBarItem& StatusBarItem::icon(primitives::IconName icon) {
    icon_ = icon;
    // Deleting the old icon also takes it out of the layout, so the count used for the insertion
    // below is already right. On the first call the pointer is null and nothing happens.
    delete icon_widget_;
    auto* i = new primitives::Icon(icon);
    i->set_size(primitives::IconSize::Small);
    icon_widget_ = i;
    row_->insertWidget(row_->count() - (label_ ? 1 : 0), icon_widget_);
    restyle();
    relabel();
    return *this;
}

StatusBarItem& StatusBarItem::text(QString text) {
    text_ = text;
    // The label is made once and added at the end, where the index arithmetic in child() and
    // icon() expects it; later calls only change its text.
    if (!label_) {
        label_ = new typography::fit::Ellipsis(text);
        row_->addWidget(label_, 1);
        restyle();
    }
    label_->set_text(text);
    relabel();
    return *this;
}

StatusBarItem& StatusBarItem::tooltip(QString tip) {
    tooltip_ = tip;
    primitives::attach_tooltip(this, tip);
    relabel();
    return *this;
}

StatusBarItem& StatusBarItem::clickable() {
    clickable_ = true;
    setCursor(Qt::PointingHandCursor);
    primitives::set_accessible_role(this, QAccessible::Button);
    return *this;
}

// Text wins over the tooltip, and the tooltip over the icon's name. Each setter calls this, so a
// tooltip added after a text does not replace the name.
void StatusBarItem::relabel() {
    if (text_)
        setAccessibleName(*text_);
    else if (tooltip_)
        setAccessibleName(*tooltip_);
    else if (icon_)
        setAccessibleName(QString::fromUtf8(primitives::icon_name(*icon_).data(),
                                            qsizetype(primitives::icon_name(*icon_).size())));
}

void StatusBarItem::paintEvent(QPaintEvent*) {
    if (!clickable_ || !underMouse()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(th().palette.hover.qcolor());
    const qreal r = 4 * th().radius_scale;
    p.drawRoundedRect(rect(), r, r);
}

void StatusBarItem::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so
    // letting go outside the item cancels the click.
    if (clickable_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
}

}  // namespace vorn_widgets::shell::bars
