/*
 * Ranks completion candidates against a query and shows them as a popup list with a documentation
 * panel. Each setter stores its value and calls refresh(), which ranks again, replaces every row
 * widget and refills the panel. A row keeps only its index into the menu's rows, so the rows and
 * their widgets must be replaced together. The selection is held to the existing rows when it is
 * read, and a click travels from the row to the host's callback. The menu itself paints the
 * surfaces on which the list and the panel stand.
 */
#include "vorn-widgets/editor/completion.hpp"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/navigation/palette/fuzzy_match.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/panel.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/highlighted_label.hpp"
#include "vorn-widgets/typography/styled_text.hpp"

namespace vorn_widgets::editor::hints {

namespace {

namespace log = vorn_platform::logging;
constexpr std::string_view target = "vorn_widgets::editor::hints";


constexpr qreal completion_text_px = 12;  // 0.75 rem
constexpr qreal row_pad_x = 8;
constexpr qreal row_pad_y = 2;
constexpr qreal row_gap = 8;

QFont completion_code_font() {
    QFont f(QString::fromStdString(th().code_font));
    // Follows the theme's text scale: 12 px becomes 15 at a scale of 1.25. The lower bound of 1 is
    // there because Qt rejects a pixel size of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(completion_text_px * th().text_scale))));
    return f;
}

QFont text_font() { return buttons::ui_font(completion_text_px, QFont::Normal); }

// Scaled by the same factor as the text, so icon and label grow together.
int icon_side() {
    return static_cast<int>(std::lround(primitives::icon_px(primitives::IconSize::Medium) * th().text_scale));
}

}  // namespace

primitives::IconName kind_icon(CompletionKind kind) {
    using primitives::IconName;
    // There is no default case, so a compiler can warn when a new kind is missing here. The return
    // after the switch serves only values outside the enumeration.
    switch (kind) {
        case CompletionKind::Module:
            return IconName::Package;
        case CompletionKind::Struct:
            return IconName::Braces;
        case CompletionKind::Enum:
            return IconName::ListOrdered;
        case CompletionKind::Interface:
            return IconName::Shapes;
        case CompletionKind::Function:
        case CompletionKind::Method:
            return IconName::SquareFunction;
        case CompletionKind::Property:
            return IconName::Tag;
        case CompletionKind::Variable:
            return IconName::Variable;
        case CompletionKind::Constant:
            return IconName::Hash;
        case CompletionKind::Keyword:
            return IconName::Key;
        case CompletionKind::Snippet:
            return IconName::Code;
    }
    return IconName::Code;
}

theme::Hsla kind_color(CompletionKind kind, const theme::Palette& palette) {
    switch (kind) {
        case CompletionKind::Struct:
        case CompletionKind::Enum:
        case CompletionKind::Interface:
            return palette.syntax.type_name;
        case CompletionKind::Function:
        case CompletionKind::Method:
            return palette.syntax.function;
        case CompletionKind::Property:
            return palette.syntax.property;
        case CompletionKind::Variable:
            return palette.syntax.variable;
        case CompletionKind::Constant:
            return palette.syntax.constant;
        case CompletionKind::Keyword:
            return palette.syntax.keyword;
        case CompletionKind::Module:
        case CompletionKind::Snippet:
            break;
    }
    return palette.fg_muted;
}

// The labels are views into `items`, which must stay unchanged until the ranking is done. Each
// result's index points back to the host's order: for "sm" over SUMIF, SUM the indexes come as 1,
// then 0. Items are copied into the rows, so the result does not depend on the caller's list.
std::vector<CompletionRow> sorted_items(const std::vector<CompletionItem>& items, std::string_view query) {
    std::vector<std::string_view> labels;
    labels.reserve(items.size());
    for (const CompletionItem& item : items) labels.push_back(item.label);
    std::vector<CompletionRow> rows;
    for (auto& ranked : navigation::palette::rank_group(query, labels))
        rows.push_back({items[ranked.index], std::move(ranked.match.ranges)});
    return rows;
}

// One ranked row, drawn from the menu's rows at paint time: icon, label with its matches, detail.
class CompletionMenu::RowView : public QWidget {
  public:
    // Needs the menu's rows to be filled already, because the accessible name is read through
    // row() here.
    RowView(CompletionMenu* menu, std::size_t index) : QWidget(menu->list_), menu_(menu), index_(index) {
        vorn_qt::ids::set_id(this, "item-" + std::to_string(index));
        setAttribute(Qt::WA_Hover);
        primitives::set_accessible_role(this, QAccessible::ListItem);
        setAccessibleName(QString::fromStdString(row().item.label));
        // The cursor is decided once, at construction, so a pick handler set later shows only
        // after the rows are rebuilt.
        if (menu_->on_pick_) setCursor(Qt::PointingHandCursor);
    }

    // The width is 440 less the list's margins of 4 on both sides, so 432. The height is the
    // taller of icon and text plus 2 above and 2 below.
    QSize sizeHint() const override {
        const int line = std::max(icon_side(), QFontMetrics(completion_code_font()).height());
        return {list_width - 8, line + static_cast<int>(2 * row_pad_y)};
    }

  protected:
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

    void paintEvent(QPaintEvent*) override {
        const theme::Palette& pal = th().palette;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // Compares an optional with a number; an empty optional equals no index, so no row is
        // marked then.
        const bool selected = menu_->shown_selection() == index_;
        if (selected || underMouse()) {
            const qreal r = 4 * th().radius_scale;
            QPainterPath path;
            path.addRoundedRect(box, r, r);
            // Selection wins over hover when the pointer is on the selected row.
            p.fillPath(path, (selected ? pal.active : pal.hover).qcolor());
        }
        const CompletionRow& r = row();
        qreal left = box.left() + row_pad_x;
        const qreal right = box.right() - row_pad_x;
        const int side = icon_side();
        p.drawPixmap(QPointF(left, box.center().y() - side / 2.0),
                     primitives::icon_pixmap(primitives::icon_path(kind_icon(r.item.kind)), side,
                                             devicePixelRatioF(), kind_color(r.item.kind, pal).qcolor()));
        left += side + row_gap;
        // The label keeps its whole width; the detail takes what is left.
        p.setFont(completion_code_font());
        const QString label = QString::fromStdString(r.item.label);
        const qreal label_width = QFontMetricsF(p.font()).horizontalAdvance(label);
        typography::paint_highlighted_label(p, QRectF(left, box.top(), label_width + 1, box.height()),
                                            r.item.label, r.ranges, pal.fg.qcolor());
        left += label_width + row_gap;
        // In a row 432 wide the content runs from 8 to 424. If the label and its gap end at 324,
        // the detail is cut with an ellipsis to fit 100 px; if they end at 424 or beyond, it is
        // not drawn at all.
        if (r.item.detail && right > left) {
            p.setFont(text_font());
            p.setPen(pal.fg_subtle.qcolor());
            const QString detail = QFontMetricsF(p.font()).elidedText(QString::fromStdString(*r.item.detail),
                                                                      Qt::ElideRight, right - left);
            p.drawText(QRectF(left, box.top(), right - left, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                       detail);
        }
    }

    void mousePressEvent(QMouseEvent* e) override {
        // Accepting the press makes Qt send the matching release to this row. Other buttons, and
        // rows without a handler, fall through to QWidget, which passes the event to the parent.
        if (e->button() != Qt::LeftButton || !menu_->on_pick_) return QWidget::mousePressEvent(e);
        e->accept();
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release arrives here even when the pointer has left the row, so the position is
        // checked: dragging off before letting go cancels the pick.
        if (e->button() != Qt::LeftButton || !menu_->on_pick_ || !rect().contains(e->position().toPoint()))
            return QWidget::mouseReleaseEvent(e);
        e->accept();
        // Copies: the host may hand the menu new items from inside its callback.
        const CompletionItem item = row().item;
        // The copy also keeps the function alive if the callback replaces the handler through
        // set_on_pick().
        const OnPick pick = menu_->on_pick_;
        log::info(target, "completion: {}", item.label);
        // This stays last: after the callback the menu may hold fewer rows, and `index_` could
        // point past their end.
        pick(item);
    }

  private:
    // Looked up on every call and not checked. It holds for rows in the list, while a detached row
    // waiting for deletion must no longer use it.
    const CompletionRow& row() const { return menu_->rows_[index_]; }
    CompletionMenu* menu_;
    std::size_t index_;
};

// Members are initialised in the order the header declares them, so the panel must stay declared
// above the two texts that take it as their parent.
CompletionMenu::CompletionMenu(std::string_view id, std::vector<CompletionItem> items, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      list_(new QWidget(this)),
      documentation_panel_(new QWidget(this)),
      documentation_detail_(new typography::StyledText(documentation_panel_)),
      documentation_text_(new typography::StyledText(documentation_panel_)) {
    vorn_qt::ids::set_id(this, id);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(primitives::Panel::shadow_room());
    root->setSpacing(4);
    // The menu takes the size its layout asks for, so it widens when the documentation panel
    // appears and shrinks when it goes.
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->addWidget(list_, 0, Qt::AlignTop);
    root->addWidget(documentation_panel_, 0, Qt::AlignTop);

    vorn_qt::ids::set_id(list_, "list");
    primitives::set_accessible_role(list_, QAccessible::List);
    list_->setFixedWidth(list_width);
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);

    vorn_qt::ids::set_id(documentation_panel_, "documentation");
    documentation_panel_->setFixedWidth(documentation_width);
    auto* doc = new QVBoxLayout(documentation_panel_);
    doc->setContentsMargins(12, 12, 12, 12);
    doc->setSpacing(6);
    vorn_qt::ids::set_id(documentation_detail_, "detail");
    vorn_qt::ids::set_id(documentation_text_, "text");
    documentation_text_->set_color_token("fg_muted");
    doc->addWidget(documentation_detail_);
    doc->addWidget(documentation_text_);

    // Row heights and text fonts are derived from the theme when the rows are built, so a theme
    // change needs a rebuild, not just a repaint.
    connect(&th(), &theme::Theme::changed, this, &CompletionMenu::refresh);
    // Comes last because it uses the column layout and both documentation texts.
    refresh();
}

// The query and the selected index are kept, so the same index may now mark another item.
void CompletionMenu::set_items(std::vector<CompletionItem> items) {
    items_ = std::move(items);
    refresh();
}

void CompletionMenu::set_query(std::string query) {
    query_ = std::move(query);
    refresh();
}

void CompletionMenu::set_selected(std::size_t index) {
    // Counts ranked rows, not the host's items, and is stored as given: 9 marks row 2 while there
    // are three rows, and row 9 once there are at least ten.
    selected_ = index;
    refresh();
}

void CompletionMenu::set_on_pick(OnPick on_pick) {
    on_pick_ = std::move(on_pick);
    // Rebuilds the rows so that they take on the cursor that fits the new handler.
    refresh();
}

std::optional<std::size_t> CompletionMenu::shown_selection() const {
    // Without this check, size() - 1 would wrap round to the largest value.
    if (rows_.empty()) return std::nullopt;
    return std::min(selected_, rows_.size() - 1);
}

// Ranks first, because the new row widgets, the selection and the documentation all read `rows_`.
void CompletionMenu::refresh() {
    rows_ = sorted_items(items_, query_);
    // Detached before deletion: a row may be running its own click handler right now.
    for (QWidget* old : list_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto* column = static_cast<QVBoxLayout*>(list_->layout());
    if (rows_.empty()) {
        auto* empty = new QWidget(list_);
        vorn_qt::ids::set_id(empty, "empty");
        auto* pad = new QVBoxLayout(empty);
        pad->setContentsMargins(8, 4, 8, 4);
        auto* text = new typography::StyledText(empty);
        text->set_text_font(text_font());
        text->set_color_token("fg_subtle");
        text->set_text(i18n::tr("completion.empty").toStdString());
        pad->addWidget(text);
        column->addWidget(empty);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) column->addWidget(new RowView(this, i));

    const auto shown = shown_selection();
    // Points into `rows_`, so it is good only until the next ranking. It is null when nothing
    // matched.
    const CompletionItem* item = shown ? &rows_[*shown].item : nullptr;
    documentation_panel_->setVisible(item && item->documentation);
    if (item && item->documentation) {
        documentation_detail_->setVisible(item->detail.has_value());
        documentation_detail_->set_text_font(completion_code_font());
        // An item without a detail clears the text as well as hiding the line, so nothing stays
        // from the item shown before.
        documentation_detail_->set_text(item->detail.value_or(""));
        documentation_text_->set_text_font(text_font());
        documentation_text_->set_text(*item->documentation);
    }
    // The surfaces belong to this widget's own painting, so a panel that appears or goes needs the
    // menu repainted too.
    update();
}

// A parent paints before its children, so the surfaces end up under the rows and texts. A hidden
// panel keeps its old geometry and has to be skipped.
void CompletionMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (QWidget* surface : {list_, documentation_panel_})
        if (!surface->isHidden()) primitives::paint_surface(p, QRectF(surface->geometry()));
}

}  // namespace vorn_widgets::editor::hints
