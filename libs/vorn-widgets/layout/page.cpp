/*
 * Builds the frame from nested layouts without margins: the bars stand above and below a row that
 * holds the side element and the content column. Widgets handed in become children of the frame,
 * and each setter returns the shell so that calls can be chained.
 */
#include "vorn-widgets/layout/page.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::layout::page {

namespace {
template <class L>
L* bare(QWidget* w) {
    auto* l = new L(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}
}  // namespace

AppShell::AppShell(QWidget* parent) : QWidget(parent), middle_(new QWidget), column_(new QWidget) {
    vorn_qt::ids::set_id(this, "app-shell");
    root_ = bare<QVBoxLayout>(this);
    bare<QHBoxLayout>(middle_)->addWidget(column_, 1);
    bare<QVBoxLayout>(column_);
    // The middle row and the column take all the room the bars leave and may shrink to nothing.
    middle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The stretch of 1 gives this row the height that the bars leave over.
    root_->addWidget(middle_, 1);
}

AppShell& AppShell::top_bar(QWidget* w) {
    // Inserting at 0 puts a later top bar above an earlier one.
    root_->insertWidget(0, w);
    return *this;
}

AppShell& AppShell::side(QWidget* w) {
    // A new side replaces the old one, so `w` must not be the current side. On the first call the
    // pointer is null and the delete does nothing.
    delete side_;
    side_ = w;
    static_cast<QHBoxLayout*>(middle_->layout())->insertWidget(0, w);
    return *this;
}

AppShell& AppShell::bottom_bar(QWidget* w) {
    root_->addWidget(w);
    return *this;
}

AppShell& AppShell::child(QWidget* w) {
    column_->layout()->addWidget(w);
    return *this;
}

void AppShell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::Theme::global().palette.bg.qcolor());
}

}  // namespace vorn_widgets::layout::page
