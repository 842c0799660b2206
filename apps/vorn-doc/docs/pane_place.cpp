/*
 * Paints a title with a muted hint under it, taking fonts and colours from the global theme at
 * each paint, and hands out such a widget through a pointer slot that the caller keeps.
 */
#include "vorn-doc/docs/pane_place.hpp"

#include <QPainter>

#include "vorn-office/lib/office_state.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_doc::docs {

namespace {

constexpr int kPadding = 16;
constexpr int kTop = 48;
constexpr int kGap = 8;

QFont pane_font(qreal px, int weight) {
    const auto& theme = vorn_widgets::theme::Theme::global();
    QFont font(QString::fromStdString(theme.ui_font));
    // The cast drops the fraction: 15 px at a text scale of 1.25 gives 18, not 19.
    font.setPixelSize(static_cast<int>(px * theme.text_scale));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

}  // namespace

PanePlace::PanePlace(std::string_view id, QString title, QString hint, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), hint_(std::move(hint)) {
    vorn_qt::ids::set_id(this, id);
    setMinimumWidth(0);
}

void PanePlace::paintEvent(QPaintEvent*) {
    const auto& pal = vorn_widgets::theme::Theme::global().palette;
    QPainter p(this);
    const QRect column = rect().adjusted(kPadding, kTop, -kPadding, -kPadding);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    p.setFont(pane_font(15, 600));
    p.setPen(pal.fg.qcolor());
    // Receives the rectangle that the wrapped title took, so a title of two lines pushes the hint
    // down by both.
    QRect used;
    p.drawText(column, flags, title_, &used);
    p.setFont(pane_font(13, 400));
    p.setPen(pal.fg_muted.qcolor());
    p.drawText(column.adjusted(0, used.height() + kGap, 0, 0), flags, hint_);
}

QWidget* empty_pane(QPointer<QWidget>& pane, std::string_view id, std::string_view title_key) {
    // A QPointer turns null when its widget is destroyed, so the next call makes a new one,
    // without a parent.
    if (!pane)
        pane = new PanePlace(id, vorn_office::office_text(title_key),
                             vorn_office::office_text("doc.pane.empty"));
    return pane;
}

}  // namespace vorn_doc::docs
