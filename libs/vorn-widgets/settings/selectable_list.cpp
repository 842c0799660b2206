/*
 * Shows a column of rows and reports clicks, double clicks and keys to two handlers. Entries and
 * row widgets live in two vectors that share their index, which is how an event on a row finds its
 * key. Input never changes the selection itself: the handler gets a key, and the owner calls
 * set_selected, after which the rows repaint from the list's state.
 */
#include "vorn-widgets/settings/selectable_list.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::lists {

namespace {
theme::Theme& th() { return theme::Theme::global(); }

// Holds no selected flag; it asks the list at each paint, so a row cannot disagree with the list
// about the selection.
class Row : public QWidget {
  public:
    Row(const SelectableList::Entry& e, const SelectableList* list) : list_(list), key_(e.key) {
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test
        // in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(e.title);
        setFixedHeight(32);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(8, 0, 8, 0);
        l->setSpacing(8);
        auto* icon = new primitives::Icon(e.icon);
        icon->set_size(primitives::IconSize::Medium);
        icon->set_color(th().palette.fg_muted);
        l->addWidget(icon);
        auto* label = new QLabel(e.title);
        label->setFont(buttons::ui_font(13, QFont::Normal));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, th().palette.fg.qcolor());
        label->setPalette(p);
        l->addWidget(label, 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // An empty selection compares unequal to every key, so then no row is drawn as selected.
        const bool selected = list_->selected() == key_;
        if (!selected && !underMouse()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush((selected ? th().palette.active : th().palette.hover).qcolor());
        p.drawRoundedRect(rect(), 6 * th().radius_scale, 6 * th().radius_scale);
    }

  private:
    const SelectableList* list_;
    QString key_;
};
}  // namespace

SelectableList::SelectableList(std::string_view id, std::vector<Entry> entries, QString row_prefix,
                               QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)) {
    vorn_qt::ids::set_id(this, id);
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    for (const auto& e : entries_) {
        auto* r = new Row(e, this);
        r->setObjectName(row_prefix + e.key);
        // The list sees the row's mouse events first, in eventFilter, so Row needs no handlers or
        // signals.
        r->installEventFilter(this);
        rows_.push_back(r);
        col->addWidget(r);
    }
    col->addStretch(1);
}

// Calls no handler, so an owner may use it from inside one. A key that matches no entry leaves
// every row unselected.
void SelectableList::set_selected(std::optional<QString> key) {
    selected_ = std::move(key);
    for (auto* r : rows_) r->update();
}

QWidget* SelectableList::row(const QString& key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key) return rows_[i];
    return nullptr;
}

// Returns false so that the row still gets its events. A double click arrives as release, double
// click, release, so the select handler runs twice with the secondary one in between.
bool SelectableList::eventFilter(QObject* watched, QEvent* event) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (watched != rows_[i]) continue;
        if (event->type() == QEvent::MouseButtonRelease && on_select_) on_select_(entries_[i].key);
        if (event->type() == QEvent::MouseButtonDblClick && on_secondary_) on_secondary_(entries_[i].key);
    }
    return false;
}

void SelectableList::keyPressEvent(QKeyEvent* e) {
    std::ptrdiff_t at = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (selected_ == entries_[i].key) at = std::ptrdiff_t(i);
    const auto n = std::ptrdiff_t(entries_.size());
    // Must come before the clamp, whose upper bound n - 1 would fall below its lower bound of 0.
    if (n == 0) return QWidget::keyPressEvent(e);
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
        // With no selection at is -1, so Down gives 0 and Up gives -2, clamped to 0: both report
        // the first row. On the last of three rows Down gives 3, clamped to 2, and reports that
        // row again.
        const auto next = std::clamp<std::ptrdiff_t>(at + (e->key() == Qt::Key_Down ? 1 : -1), 0, n - 1);
        if (on_select_) on_select_(entries_[std::size_t(next)].key);
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && at >= 0 && on_secondary_) {
        on_secondary_(entries_[std::size_t(at)].key);
        return;
    }
    // The base class ignores the key, which lets a parent widget handle it, including Return with
    // nothing selected.
    QWidget::keyPressEvent(e);
}

}  // namespace vorn_widgets::lists
