/*
 * Lets the user filter templates by category and search text, choose one, preview it and use it.
 * Chips, row clicks and arrow keys only write to the picking object; its change signal leads to
 * refresh(), which works out the visible templates and the effective selection and rebuilds just
 * the parts that differ. Templates are identified throughout by their index in the full list,
 * never by their place among the visible rows. The row and list widgets draw themselves and report
 * input, while the picker owns the decisions.
 */
#include "vorn-widgets/documents/templates/picker.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/documents/render.hpp"
#include "vorn-widgets/forms/chips.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::documents::templates {

namespace {

constexpr std::string_view log_target = "vorn_widgets::documents::templates";
constexpr qreal rem = 16;
// The row: 0.5 rem padding and gap; the name at the kit's body size, the about line at 11 px.
constexpr qreal row_pad = 0.5 * rem, row_gap = 0.5 * rem, name_px = 13, about_px = 11;

// Measuring and painting both take their fonts from these helpers, so a row's size hint matches
// what is drawn in it.
QFont name_font() { return buttons::ui_font(name_px, QFont::Medium); }
QFont about_font() { return buttons::ui_font(about_px, QFont::Normal); }
QFont glyph_font() { return buttons::ui_font(name_px, QFont::Normal); }

// A box that draws a 1 px `border` rule along its bottom edge: the detail header.
class RuledBottom : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Paints only the last pixel row; the header's layout leaves one extra pixel at the bottom so
    // no child covers it.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), th().palette.border.qcolor());
    }
};

}  // namespace

TemplateRow::TemplateRow(std::size_t index, const Template& entry, QWidget* parent)
    : Pressable(parent), index_(index), entry_(entry) {
    // Built from the template's index, so a row keeps its id when filtering moves it.
    vorn_qt::ids::set_id(this, "template-" + std::to_string(index));
    set_mode(Mode::Active);
    // A click chooses the row and leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(entry_.name);
    // A fixed height holds rows at their size hint, so a short list does not stretch them to fill
    // the column.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The place counts from 1. Place and total are stored before the early return because filtering
// can move a row whose selection stays the same; only a changed selection alters the picture and
// needs a repaint.
void TemplateRow::set_state(bool selected, std::size_t place, std::size_t of) {
    place_ = place;
    set_size_ = of;
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void TemplateRow::a11y_state(QAccessible::State& s) const {
    s.selectable = true;
    s.selected = selected_;
}

// The wider of the two text lines decides the width. With a 14 px glyph and 100.2 px of text that
// is 16 + 14 + 8 + 100.2 = 138.2, rounded up to 139 so that the last pixel is not cut.
QSize TemplateRow::sizeHint() const {
    const QFontMetricsF name(name_font()), about(about_font()), glyph(glyph_font());
    const qreal text_w = std::max(name.horizontalAdvance(entry_.name), about.horizontalAdvance(entry_.about));
    return {int(std::ceil(2 * row_pad + glyph.horizontalAdvance(entry_.glyph) + row_gap + text_w)),
            int(std::ceil(2 * row_pad + name.height() + about.height()))};
}

void TemplateRow::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The selected colour wins over the hover colour when both apply.
    if (selected_ || hovered()) {
        const qreal radius = 6 * th().radius_scale;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(shape, (selected_ ? pal.active : pal.hover).qcolor());
    }
    const QRectF inner = QRectF(rect()).adjusted(row_pad, row_pad, -row_pad, -row_pad);
    p.setFont(glyph_font());
    p.setPen(pal.fg.qcolor());
    const QFontMetricsF glyph(p.font()), name(name_font()), about(about_font());
    p.drawText(QRectF(inner.left(), inner.top(), glyph.horizontalAdvance(entry_.glyph), name.height()),
               Qt::AlignLeft | Qt::AlignVCenter, entry_.glyph);
    const qreal left = inner.left() + glyph.horizontalAdvance(entry_.glyph) + row_gap;
    // In a row narrower than its glyph the difference would be negative; clamping gives the text
    // no room instead of a reversed rectangle.
    const qreal width = std::max<qreal>(0, inner.right() - left);
    p.setFont(name_font());
    p.drawText(QRectF(left, inner.top(), width, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
               name.elidedText(entry_.name, Qt::ElideRight, width));
    p.setFont(about_font());
    p.setPen(pal.fg_muted.qcolor());
    p.drawText(QRectF(left, inner.top() + name.height(), width, about.height()),
               Qt::AlignLeft | Qt::AlignVCenter, about.elidedText(entry_.about, Qt::ElideRight, width));
}

TemplateList::TemplateList(std::function<void(std::string_view key)> on_key, QWidget* parent)
    : QWidget(parent), on_key_(std::move(on_key)) {
    vorn_qt::ids::set_id(this, "list");
    // A tab stop that a click on a row does not focus.
    setFocusPolicy(Qt::TabFocus);
    primitives::set_accessible_role(this, QAccessible::List);
    setAccessibleName(i18n::tr("templates.list"));
    auto* content = new QWidget;
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(0, 0, 0, 0);
    // Comes to 2 px.
    rows_->setSpacing(int(0.125 * rem));
    rows_->setAlignment(Qt::AlignTop);
    scroll_ = new layout::scroll::ScrollArea("rows", content, layout::scroll::Axes::Vertical);
    auto* column = new QVBoxLayout(this);
    // Room for the focus ring.
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(scroll_);
}

void TemplateList::reveal(QWidget* row) {
    // A row added since the last layout has no place yet.
    rows_->activate();
    // The row's geometry is relative to the content widget that carries the rows' layout, not to
    // this list.
    scroll_->reveal(QRectF(row->geometry()), layout::scroll::Axis::Vertical);
}

// Keys outside the table go to the base class, which leaves the event ignored so that a parent
// widget can still handle it.
void TemplateList::keyPressEvent(QKeyEvent* e) {
    const auto ks = vorn_qt::actions::keystroke_of(*e);
    static constexpr std::string_view keys[] = {"up", "down", "home", "end", "enter"};
    if (!ks || std::find(std::begin(keys), std::end(keys), ks->key) == std::end(keys))
        return QWidget::keyPressEvent(e);
    e->accept();
    on_key_(ks->key);
}

void TemplateList::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(th().palette.focus.qcolor(), 1));
    const qreal radius = 6 * th().radius_scale;
    // Insetting by half a pixel centres the 1 px pen on whole pixels; on the edge itself
    // antialiasing would smear the line and half of it would be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The ring depends on focus alone, so gaining and losing focus each ask for a repaint.
void TemplateList::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void TemplateList::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

TemplatePicker::TemplatePicker(std::string_view id, Templates templates, QWidget* parent)
    : QWidget(parent), templates_(std::move(templates)) {
    // The rest of the class dereferences the list without checking it, so null and empty are both
    // ruled out here.
    if (!templates_ || templates_->empty()) vorn::contract_stop("a template picker has templates");
    vorn_qt::ids::set_id(this, id);

    auto* search = new forms::text::TextInput;
    search->set_placeholder(i18n::tr("templates.find").toStdString());
    search->set_label(i18n::tr("templates.find").toStdString());
    // Picking is given the search field itself, so no separate connection for typed text is made
    // here.
    picking_ = new Picking(search, this);
    auto* field = new forms::Input(search);
    auto* glass = new primitives::Icon(primitives::IconName::Search);
    glass->set_color(th().palette.fg_subtle);
    field->set_prefix(glass);
    // The icon stores a colour, not a palette role, so it has to be set again on each theme
    // change. Naming the icon as context ends the connection when it is deleted.
    connect(&th(), &theme::Theme::changed, glass, [glass] { glass->set_color(th().palette.fg_subtle); });

    chips_ = new forms::ChoiceChips("categories");
    for (const QString& category : category_options(*templates_)) {
        forms::SelectOption option;
        option.value = category;
        // Only the label of the catch-all entry is translated; its value stays the fixed key that
        // the filter compares with.
        option.label = category == QLatin1String(all_category.data(), all_category.size())
                           ? i18n::tr("templates.all")
                           : category;
        chips_->add_chip(std::move(option));
    }
    // Clearing the last chip gives an empty choice, which is read as the catch-all category.
    connect(chips_, &forms::ChoiceChips::changed, this, [this](QStringList chosen) {
        const QString category = chosen.isEmpty() ? QString::fromLatin1(all_category) : chosen.front();
        vorn_platform::logging::info(log_target, "template picker: {}", category.toStdString());
        picking_->set_category(category);
        // The chips show the picking's category, also when the choice did not change it.
        chips_->set_selected({picking_->category()});
    });

    list_ = new TemplateList([this](std::string_view key) { list_key(key); }, this);

    left_ = new QWidget;
    // 15 * 16 = 240 px, whatever the picker's own width; the detail side takes the rest.
    left_->setFixedWidth(int(15 * rem));
    auto* left = new QVBoxLayout(left_);
    // 0.5 rem padding inside the 1 px rule on the right.
    left->setContentsMargins(8, 8, 9, 8);
    left->setSpacing(8);
    left->addWidget(field);
    left->addWidget(chips_);
    left->addWidget(list_, 1);

    auto* detail_side = new QWidget;
    // Lets the detail side shrink below the natural width of its content instead of widening the
    // whole picker.
    detail_side->setMinimumWidth(0);
    detail_column_ = new QVBoxLayout(detail_side);
    detail_column_->setContentsMargins(0, 0, 0, 0);
    detail_column_->setSpacing(0);

    auto* row = new QHBoxLayout(this);
    // Inside the 1 px frame.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    row->addWidget(left_);
    row->addWidget(detail_side, 1);

    // Connected only once the chips, list and detail column exist, since refresh() uses them all.
    // The direct call after it does the first fill, as nothing has signalled a change yet.
    connect(picking_, &Picking::changed, this, &TemplatePicker::refresh);
    refresh();
}

// May come after the detail side is built, so an existing button is updated at once. The button is
// null while no template is effective; an empty function disables it.
TemplatePicker& TemplatePicker::on_use(OnUse on_use) {
    on_use_ = std::move(on_use);
    if (use_) use_->set_disabled(!on_use_);
    return *this;
}

// Searches by template index and returns null when the filter hides that template.
TemplateRow* TemplatePicker::row(std::size_t index) const {
    for (auto* r : rows_)
        if (r->index() == index) return r;
    return nullptr;
}

// The effective selection is worked out before the visible list is moved away. Rows are rebuilt
// only when that list differs, but each row's state is set every time, because a new selection
// leaves the list unchanged.
void TemplatePicker::refresh() {
    std::vector<std::size_t> visible =
        visible_templates(*templates_, picking_->category(), picking_->query());
    effective_ = effective_selection(visible, picking_->selected());
    chips_->set_selected({picking_->category()});
    if (visible != visible_ || rows_.empty()) {
        visible_ = std::move(visible);
        rebuild_rows();
    }
    for (std::size_t place = 0; place < rows_.size(); ++place)
        rows_[place]->set_state(rows_[place]->index() == effective_, place + 1, rows_.size());
    // A search that leaves the same template effective keeps its preview widget, and with it the
    // scroll position.
    if (detail_for_ != effective_) rebuild_detail();
}

void TemplatePicker::rebuild_rows() {
    // Rows and the detail side are replaced from the chips, the search field or a row, never from inside
    // what is replaced, so they go at once.
    for (auto* r : rows_) delete r;
    rows_.clear();
    for (std::size_t i : visible_) {
        auto* r = new TemplateRow(i, (*templates_)[i], nullptr);
        // The visible list depends on category and query, not on the selection, so a click does
        // not make refresh() delete the row that is still emitting this signal.
        connect(r, &buttons::Pressable::clicked, this, [this, i] { picking_->set_selected(i); });
        list_->rows()->addWidget(r);
        rows_.push_back(r);
    }
}

void TemplatePicker::rebuild_detail() {
    // Recorded first so that the early return for an empty result counts as built too and is not
    // repeated on each refresh.
    detail_for_ = effective_;
    delete detail_;
    // The button and the preview were children of the deleted widget, so both pointers would
    // dangle; the branch without a selection leaves them null.
    use_ = nullptr;
    preview_ = nullptr;
    detail_ = new QWidget;
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    detail_column_->addWidget(detail_);
    if (!effective_) {
        auto* none =
            new primitives::ToneLabel(i18n::tr("templates.none"), &theme::Palette::fg_subtle, name_px);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
        return;
    }
    const std::size_t index = *effective_;
    const Template& chosen = (*templates_)[index];

    auto* header = new RuledBottom;
    auto* bar = new QHBoxLayout(header);
    // 0.5 rem above and below, 1 rem at the sides, above the 1 px rule.
    bar->setContentsMargins(16, 8, 16, 9);
    auto* name = new primitives::ToneLabel(chosen.name, &theme::Palette::fg_muted, name_px);
    // Lets a long name give way instead of pushing the button out of the header.
    name->setMinimumWidth(0);
    bar->addWidget(name, 1);
    use_ = new buttons::Button("use", i18n::tr("templates.use"));
    // The handler may not have been set yet; on_use() enables the button later.
    use_->set_disabled(!on_use_);
    // The captured index stays right for the button's whole life, because a new effective
    // selection replaces the button with the rest of the detail side.
    connect(use_, &buttons::Button::clicked, this, [this, index] { use(index); });
    bar->addWidget(use_);
    column->addWidget(header);

    auto* body = new QWidget;
    auto* padded = new QVBoxLayout(body);
    padded->setContentsMargins(16, 16, 16, 16);
    preview_ =
        new render::MarkdownRenderer(QStringLiteral("preview-%1").arg(index), chosen.body.toStdString());
    padded->addWidget(preview_);
    // Takes up spare height, so a short preview stays at the top.
    padded->addStretch(1);
    column->addWidget(new layout::scroll::ScrollArea("preview", body, layout::scroll::Axes::Vertical), 1);
}

// Reached from the button and from Enter. The button is disabled without a handler but the key is
// not, hence the check.
void TemplatePicker::use(std::size_t index) {
    if (!on_use_) return;
    vorn_platform::logging::info(log_target, "template picker: use {}", index);
    on_use_(index);
}

// Enter uses the effective template, which need not be one the user picked explicitly. Other keys
// step from it through the visible templates; with no target nothing changes.
void TemplatePicker::list_key(std::string_view key) {
    if (key == "enter") {
        if (effective_) use(*effective_);
        return;
    }
    const auto to = stepped_selection(visible_, effective_, key);
    if (!to) return;
    picking_->set_selected(*to);
    // Looked up after the selection is set, so the pointer comes from the rows as they stand after
    // any refresh.
    if (auto* r = row(*to)) list_->reveal(r);
}

void TemplatePicker::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 8 * th().radius_scale;
    p.setPen(QPen(pal.border.qcolor(), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const QRect left = left_->geometry();
    // QRect::right() is the last column inside the rectangle, so the rule falls in the extra ninth
    // pixel of the left side's margin. With that side at x = 1 and 240 px wide, it is drawn at x =
    // 240.
    p.fillRect(QRect(left.right(), left.top(), 1, left.height()), pal.border.qcolor());
}

}  // namespace vorn_widgets::documents::templates
