/*
 * Lays out a settings page as two columns, and its content as sections of rows. The page and each
 * row sit in a box layout whose direction their resizeEvent flips when the width gets too small;
 * wrapped() just reads that direction back. List events go through one shared handler to the
 * owner, who answers with set_current to show the next section and its content. Sections and rows
 * are built once from their constructor arguments.
 */
#include "vorn-widgets/settings/section.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::settings::section {

namespace {
// In pixels. min_column serves both the page's columns and the text part of a row, so changing it
// moves both wrapping points.
constexpr int min_column = 160, max_list = 200, page_gap = 24, row_gap = 16;

// The label has no parent yet; the layout it is added to gives it one, and with it an owner.
QLabel* text(const QString& s, float px, QFont::Weight weight, theme::Hsla color) {
    auto* l = new QLabel(s);
    l->setWordWrap(true);
    l->setFont(buttons::ui_font(px, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color.qcolor());
    l->setPalette(p);
    return l;
}
}  // namespace

SettingsLayout::SettingsLayout(std::string_view id, std::vector<SectionEntry> sections,
                               std::optional<QString> current, OnOpen on_open, QWidget* content,
                               QWidget* parent)
    : QWidget(parent), list_column_(new QWidget), column_(new QWidget) {
    vorn_qt::ids::set_id(this, id);
    list_ = new lists::select::SelectableList("sections", list_column_);
    std::vector<std::pair<QString, lists::item::ListItem*>> entries;
    for (auto& s : sections) {
        auto* row = new lists::item::ListItem(("section-" + s.key).toStdString(), s.title);
        row->icon(s.icon);
        entries.emplace_back(s.key, row);
    }
    list_->items(std::move(entries));
    auto* lc = new QVBoxLayout(list_column_);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->addWidget(list_);
    list_column_->setMinimumWidth(min_column);
    list_column_->setMaximumWidth(max_list);
    column_->setMinimumWidth(min_column);
    auto* cc = new QVBoxLayout(column_);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setAlignment(Qt::AlignTop);
    page_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    page_->setContentsMargins(0, 0, 0, 0);
    page_->setSpacing(page_gap);
    // The window may be narrower than the two columns: that is when the content wraps below.
    page_->setSizeConstraint(QLayout::SetNoConstraint);
    page_->addWidget(list_column_, 1, Qt::AlignTop);
    page_->addWidget(column_, 1);
    // The handler is in place before the first selection is set. set_current then fills the still
    // empty column, as content_ starts out null.
    set_on_open(std::move(on_open));
    set_current(std::move(current), content);
}

// Takes over content: the widget shown before is deleted here, so the caller must not use it after
// passing another one. A null content leaves the column empty, and no current section clears the
// list's selection.
void SettingsLayout::set_current(std::optional<QString> current, QWidget* content) {
    list_->set_selected(current ? QStringList{*current} : QStringList{});
    // The owner may pass the widget already shown just to move the selection. Without this return
    // it would be deleted and then added again through a dangling pointer.
    if (content == content_) return;
    delete content_;
    content_ = content;
    if (content_) column_->layout()->addWidget(content_);
}

void SettingsLayout::set_on_open(OnOpen on_open) {
    // Both callbacks below hold the same handler object, so state kept inside it is common to
    // selecting and activating.
    auto shared = std::make_shared<OnOpen>(std::move(on_open));
    list_->on_change([shared](const QStringList& keys) {
        // A cleared selection opens nothing, and front() needs at least one key.
        if (keys.isEmpty()) return;
        vorn_platform::logging::info("vorn_widgets::settings::section", "settings: open {}",
                                     keys.front().toStdString());
        if (*shared) (*shared)(keys.front());
    });
    // Activation calls the same handler but writes no log line; only a selection change is logged.
    list_->on_activate([shared](const QString& key) {
        if (*shared) (*shared)(key);
    });
}

bool SettingsLayout::wrapped() const { return page_->direction() == QBoxLayout::TopToBottom; }

// With the constants above the limit is 2 * 160 + 24 = 344: a width of 343 stacks the columns and
// 344 puts them side by side.
void SettingsLayout::resizeEvent(QResizeEvent*) {
    // The content wraps below the list when both columns cannot have their minimum side by side.
    page_->setDirection(width() < 2 * min_column + page_gap ? QBoxLayout::TopToBottom
                                                            : QBoxLayout::LeftToRight);
}

SettingsSection::SettingsSection(QString title, std::optional<QString> description, QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    const auto& pal = th().palette;
    col->addWidget(text(title, 14, QFont::DemiBold, pal.fg));
    if (description) col->addWidget(text(*description, 12, QFont::Normal, pal.fg_muted));
    // The rows get a widget and layout of their own, so they touch each other while the title and
    // description keep their 4 px spacing.
    auto* rows = new QWidget;
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 8, 0, 0);
    rows_->setSpacing(0);
    col->addWidget(rows);
}

// The section's layout takes the row as a child widget. Returning the section lets calls be
// chained, and rows appear in call order.
SettingsSection& SettingsSection::row(QWidget* row) {
    rows_->addWidget(row);
    return *this;
}

SettingsRow::SettingsRow(QString label, std::optional<QString> description, QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control) {
    // The id comes from the label, so two rows with the same label get the same id.
    vorn_qt::ids::set_id(this, ("settings-row-" + label).toStdString());
    primitives::set_accessible_role(this, QAccessible::Grouping);
    setAccessibleName(label);
    if (description) setAccessibleDescription(*description);
    const auto& pal = th().palette;
    auto* texts = new QWidget;
    texts->setMinimumWidth(min_column);
    auto* tc = new QVBoxLayout(texts);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(2);
    tc->addWidget(text(label, 12, QFont::Normal, pal.fg));
    if (description) tc->addWidget(text(*description, 11, QFont::Normal, pal.fg_muted));
    box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    // The bottom margin is one pixel larger than the top one, which leaves room for the line
    // paintEvent draws there.
    box_->setContentsMargins(0, 12, 0, 13);
    box_->setSpacing(row_gap);
    box_->setSizeConstraint(QLayout::SetNoConstraint);
    box_->addWidget(texts, 1);
    if (control_) {
        // The control keeps its natural width, or, when it asks to expand (a text field), takes its share of
        // the row; when that leaves the text too little, it wraps below.
        const bool fills = control_->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
        if (!fills) control_->setSizePolicy(QSizePolicy::Fixed, control_->sizePolicy().verticalPolicy());
        box_->addWidget(control_, fills ? 1 : 0, Qt::AlignVCenter);
    }
}

bool SettingsRow::wrapped() const { return box_->direction() == QBoxLayout::TopToBottom; }

// Measures against the control's size hint, not its current width, so the result does not depend
// on the present direction. A control with a hint of 100 wraps below 160 + 16 + 100 = 276.
void SettingsRow::resizeEvent(QResizeEvent*) {
    // A row without a control has nothing to wrap and keeps its first direction.
    if (!control_) return;
    // A control that leaves the text less than its minimum goes below it, 8 px apart.
    const bool wrap = width() < min_column + row_gap + control_->sizeHint().width();
    box_->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    box_->setSpacing(wrap ? 8 : row_gap);
}

void SettingsRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), th().palette.border.qcolor());
}

}  // namespace vorn_widgets::settings::section
