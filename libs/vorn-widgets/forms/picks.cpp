/*
 * Draws a searchable grid of glyphs as one custom-painted widget and turns keys, clicks and
 * accessibility actions into calls of the owner's pick handler. Data comes in through `set_grid`;
 * the cells widget and the accessible objects keep no copy of it and read the finder's current
 * grid whenever they are asked. A changed search text resets the cursor and the scroll position
 * and then emits `query_changed`, which the owner answers with a new grid. The number of glyphs
 * comes from `names` but their places come from `rows`, so both must cover the same indices: a
 * glyph index that lies in no row stops the program.
 */
#include "vorn-widgets/forms/picks.hpp"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <map>

#include "vorn-base/contract.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::forms::picks {

namespace {

// Pixels per rem, and the height shared by the scroll area and the empty text, so that swapping
// one for the other keeps the finder's height.
constexpr qreal rem = 16, grid_height = 280;

// Ranges are half open: with rows 0–8 and 8–10, cursor 8 belongs to the second. Headings are
// skipped, since their 0–0 range holds nothing. There is no "not found" result, so callers must
// rule out an empty grid first.
std::size_t row_of(std::span<const GridRow> rows, std::size_t cursor) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].is_glyphs() && rows[r].start <= cursor && cursor < rows[r].end) return r;
    vorn::contract_stop("every glyph sits in a row");
}

}  // namespace

// Glyph numbers run on across sections, but a section starts on a new row. With 8 columns, a
// headed section of 10 and an unheaded one of 3 give: heading, 0–8, 8–10, 10–13. `columns` must be
// at least 1, as it is the loop's step.
std::vector<GridRow> grid_rows(std::span<const Section> sections, std::size_t columns) {
    std::vector<GridRow> rows;
    std::size_t next = 0;
    for (const auto& s : sections) {
        // The heading does not depend on the count, so a section without glyphs still shows its
        // title.
        if (s.heading) rows.push_back(GridRow::title(*s.heading));
        const std::size_t end = next + s.count;
        for (std::size_t at = next; at < end; at += columns)
            rows.push_back(GridRow::glyphs(at, std::min(end, at + columns)));
        next = end;
    }
    return rows;
}

// The column is worked out from the cursor on each call and not remembered. With rows 0–8, 8–10
// and 10–18, "down" from 5 (column 5) lands on 9, the last glyph of the short row; "down" again
// starts from column 1 and lands on 11.
std::optional<std::size_t> move_cursor(std::span<const GridRow> rows, std::size_t c, std::string_view key) {
    const std::size_t r = row_of(rows, c);
    const GridRow& row = rows[r];
    if (!row.is_glyphs()) vorn::contract_stop("row_of finds glyph rows");
    const std::size_t column = c - row.start;
    std::optional<std::size_t> last;
    // Searched from the back because the last row may be a heading, when the last section is
    // empty. The end of this glyph row is the limit for "right".
    for (std::size_t i = rows.size(); i-- > 0;)
        if (rows[i].is_glyphs()) {
            last = i;
            break;
        }
    if (!last) vorn::contract_stop("a grid with a cursor has glyphs");
    // Needs a row with at least one glyph, or `to.end - 1` would fall before its start;
    // `grid_rows` makes no empty glyph rows.
    const auto in_row = [&](const GridRow& to) { return std::min(to.end - 1, to.start + column); };
    // Left and right step by index, not by column, so they run on over row ends and headings:
    // right from 7 in a row 0–8 goes to 8.
    if (key == "right") return c + 1 < rows[*last].end ? std::optional(c + 1) : std::nullopt;
    if (key == "left") return c > 0 ? std::optional(c - 1) : std::nullopt;
    if (key == "down") {
        // Headings in between are passed over, so the cursor goes from one section straight into
        // the next.
        for (std::size_t i = r + 1; i < rows.size(); ++i)
            if (rows[i].is_glyphs()) return in_row(rows[i]);
        return std::nullopt;
    }
    if (key == "up") {
        for (std::size_t i = r; i-- > 0;)
            if (rows[i].is_glyphs()) return in_row(rows[i]);
        return std::nullopt;
    }
    return std::nullopt;
}

QString normalised_query(const QString& text) { return text.trimmed().toLower(); }

// The grid's rows, painted: only the rows the scroll area shows are drawn, every row one cell high. It is the
// grid's focus target and carries its keys, clicks, hover and tooltips.
class GlyphCells : public QWidget {
  public:
    explicit GlyphCells(GlyphFinder* finder) : finder_(finder) {
        vorn_qt::ids::set_id(this, "grid");
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, Qt sends move events only while a button is held, and the hover fill
        // would not follow the pointer.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }
    GlyphFinder* owner() const { return finder_; }
    // A cell's side in pixels: the default 2 rem gives 32.
    qreal cell() const { return finder_->grid_.cell_size * rem; }
    // Headings take a full cell of height as well, so 8 columns and 5 rows of 32 px cells give 256
    // × 160. `set_grid` fixes the widget to this size, which gives the scroll area its content
    // height.
    QSize sizeHint() const override {
        const auto& g = finder_->grid_;
        return QSize(int(std::lround(g.columns * cell())), int(std::lround(g.rows.size() * cell())));
    }
    // The glyph under a point, if any.
    std::optional<std::size_t> glyph_at(QPointF at) const {
        const auto& g = finder_->grid_;
        // Must come before the casts: -0.5 would truncate to 0 and hit the first cell, and larger
        // negative values do not fit an unsigned type. Such points do arrive, for instance when a
        // drag leaves the widget with the button held.
        if (at.y() < 0 || at.x() < 0) return std::nullopt;
        const auto r = std::size_t(at.y() / cell());
        const auto col = std::size_t(at.x() / cell());
        // The last test covers the blank space after a short row: in a row 8–10, column 5 is no
        // glyph.
        if (r >= g.rows.size() || !g.rows[r].is_glyphs() || col >= g.rows[r].end - g.rows[r].start)
            return std::nullopt;
        return g.rows[r].start + col;
    }
    // The inverse of `glyph_at`. The index must lie in a row of the current grid, since `row_of`
    // stops the program otherwise.
    QRectF cell_rect(std::size_t i) const {
        const auto& rows = finder_->grid_.rows;
        const std::size_t r = row_of(rows, i);
        return QRectF((i - rows[r].start) * cell(), r * cell(), cell(), cell());
    }
    std::optional<std::size_t> hovered() const { return hovered_; }

  protected:
    void paintEvent(QPaintEvent* e) override {
        const auto& g = finder_->grid_;
        const auto& pal = th().palette;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal c = cell();
        // Limits the work to the rows the exposed area touches. `QRect::bottom()` is the last
        // pixel inside, hence the + 1: with 32 px cells, an area from 40 to 99 gives first 1 and
        // stop ceil(100 / 32) = 4, so rows 1 to 3 are drawn.
        const auto first = std::size_t(std::max(0.0, e->rect().top() / c));
        const auto stop = std::min(g.rows.size(), std::size_t(std::ceil((e->rect().bottom() + 1) / c)));
        const std::size_t cursor = finder_->cursor();
        const qreal radius = 6 * th().radius_scale;
        for (std::size_t r = first; r < stop; ++r) {
            const GridRow& row = g.rows[r];
            if (!row.is_glyphs()) {
                QFont f = buttons::ui_font(11, QFont::Normal);
                p.setFont(f);
                p.setPen(pal.fg_subtle.qcolor());
                p.drawText(QRectF(0, r * c, width(), c - 4), Qt::AlignLeft | Qt::AlignBottom, row.heading);
                continue;
            }
            for (std::size_t i = row.start; i < row.end; ++i) {
                const QRectF box((i - row.start) * c, r * c, c, c);
                QPainterPath shape;
                // The half-pixel inset puts the 1 px ring on pixel centres and keeps it inside the
                // cell.
                shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
                const bool selected = g.selected == i;
                // Hover takes precedence over the selected fill. For the ring below, the cursor of
                // a focused grid takes precedence over selection, so a selected glyph under the
                // cursor shows the focus colour.
                if (hovered_ == i)
                    p.fillPath(shape, pal.hover.qcolor());
                else if (selected)
                    p.fillPath(shape, pal.active.qcolor());
                std::optional<theme::Hsla> ring;
                if (hasFocus() && i == cursor)
                    ring = pal.focus;
                else if (selected)
                    ring = pal.accent;
                if (ring) {
                    p.setPen(QPen(ring->qcolor(), 1));
                    p.drawPath(shape);
                }
                // Called last, so the glyph lies over the fill and the ring.
                if (g.cell) g.cell(p, box, i);
            }
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        const auto ks = vorn_qt::actions::keystroke_of(*e);
        // The empty check also guards `move_cursor`, which stops the program when there is no
        // glyph row.
        if (!ks || finder_->glyph_count() == 0) return QWidget::keyPressEvent(e);
        if (ks->key == "enter" || ks->key == "space") {
            e->accept();
            return finder_->pick(finder_->cursor());
        }
        const std::size_t from = finder_->cursor();
        // A key that moves nothing, such as left on the first glyph, falls through to the base
        // class, which leaves the event for the parent widget.
        if (auto to = move_cursor(finder_->grid_.rows, from, ks->key)) {
            e->accept();
            return finder_->move_to(*to);
        }
        QWidget::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        pressed_ = e->button() == Qt::LeftButton ? glyph_at(e->position()) : std::nullopt;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const auto at = glyph_at(e->position());
        // A click counts when press and release hit the same glyph; pressing on one and letting go
        // over another picks nothing. A release with no recorded press compares an empty value
        // with a glyph and fails too.
        if (e->button() == Qt::LeftButton && at && std::exchange(pressed_, std::nullopt) == at) {
            finder_->finder_.cursor = *at;
            update();
            finder_->pick(*at);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override { set_hovered(glyph_at(e->position())); }
    void leaveEvent(QEvent*) override { set_hovered(std::nullopt); }
    // The cursor's ring is drawn only with focus, so gaining or losing it needs a repaint.
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            if (auto i = glyph_at(help->pos())) {
                primitives::show_tooltip(this, cell_rect(*i).toRect(), finder_->grid_.names[*i]);
            } else {
                primitives::hide_tooltip();
            }
            // Handled even between glyphs, so Qt does not pass the tooltip request on to the
            // parent.
            return true;
        }
        // Hides the tooltip and then lets the event go on, so the press and leave handlers still
        // run.
        if (e->type() == QEvent::Leave || e->type() == QEvent::MouseButtonPress) primitives::hide_tooltip();
        return QWidget::event(e);
    }

  private:
    void set_hovered(std::optional<std::size_t> i) {
        // Mouse moves within one cell end here without a repaint.
        if (i == hovered_) return;
        hovered_ = i;
        update();
    }

    GlyphFinder* finder_;
    std::optional<std::size_t> hovered_, pressed_;
};

namespace {

// One glyph as an accessible list item: its name, selected when it is the owner's value, focused when it
// carries the cursor of the focused grid; pressing it picks it.
class CellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    CellAccessible(GlyphCells* cells, GlyphFinder* finder, std::size_t i)
        : cells_(cells), finder_(finder), i_(i) {}
    // An interface stays registered when a new grid has fewer glyphs, so the index is compared
    // with the current count. `cells_` turns null when the widget is destroyed and is tested
    // before the finder is touched.
    bool isValid() const override { return cells_ && i_ < finder_->glyph_count(); }
    // A cell is painted and has no QObject behind it, which is why `GridAccessible` registers it
    // by hand and `parent` names the grid explicitly.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return cells_->window()->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(cells_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? finder_->grid().names[i_] : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Screen coordinates, as accessibility clients expect: the corner is mapped and the size is
    // carried over.
    QRect rect() const override {
        const QRectF r = cells_->cell_rect(i_);
        return QRect(cells_->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        s.selected = finder_->grid().selected == i_;
        s.focused = cells_->hasFocus() && finder_->cursor() == i_;
        return s;
    }
    // The action interface is the second base class and lies at another address than `this`; the
    // cast adjusts the pointer before it becomes a `void*`.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) finder_->pick(i_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<GlyphCells> cells_;
    GlyphFinder* finder_;
    std::size_t i_;
};

// Presents the grid as a list whose child index is the glyph index, headings left out. Children
// are made when first asked for and kept by id, so a client gets the same object again for the
// same index; they survive `set_grid` because they read names and selection afresh.
class GridAccessible : public QAccessibleWidget {
  public:
    GridAccessible(GlyphCells* cells, GlyphFinder* finder)
        : QAccessibleWidget(cells, QAccessible::List), finder_(finder) {}
    ~GridAccessible() override {
        // Qt's registry holds the children by id, so they are removed together with their list.
        for (auto [_, id] : children_) QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return int(finder_->glyph_count()); }
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= childCount()) return nullptr;
        auto it = children_.find(i);
        if (it == children_.end()) {
            auto* cell = new CellAccessible(static_cast<GlyphCells*>(widget()), finder_, std::size_t(i));
            it = children_.emplace(i, QAccessible::registerAccessibleInterface(cell)).first;
        }
        return QAccessible::accessibleInterface(it->second);
    }
    // Compares against the children made so far; an interface that did not come from `child` gives
    // -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto [i, id] : children_)
            if (QAccessible::accessibleInterface(id) == child) return i;
        return -1;
    }
    // Arrives in screen coordinates. Headings and blank space give null.
    QAccessibleInterface* childAt(int x, int y) const override {
        auto* cells = static_cast<GlyphCells*>(widget());
        auto at = cells->glyph_at(cells->mapFromGlobal(QPoint(x, y)));
        return at ? child(int(*at)) : nullptr;
    }

  private:
    GlyphFinder* finder_;
    mutable std::map<int, QAccessible::Id> children_;
};

// Qt offers objects of other classes here too, and null lets it try elsewhere. `GlyphCells` has no
// Q_OBJECT, so neither the class name passed in nor `qobject_cast` could tell it apart;
// `dynamic_cast` can.
QAccessibleInterface* grid_factory(const QString&, QObject* object) {
    auto* cells = dynamic_cast<GlyphCells*>(object);
    if (!cells) return nullptr;
    return new GridAccessible(cells, cells->owner());
}

}  // namespace

GlyphFinder::GlyphFinder(std::string_view id, QString label, QWidget* parent) : QWidget(parent) {
    // A static initialiser runs once per process, so further finders do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(grid_factory);
        return true;
    }();
    (void)installed;
    vorn_qt::ids::set_id(this, id);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    finder_.input = new text::TextInput;
    finder_.input->set_label(label.toStdString());
    field_ = new Input(finder_.input);
    field_->set_size(buttons::Size::Medium);
    auto* search = new primitives::Icon(primitives::IconName::Search);
    search->set_size(primitives::IconSize::Medium);
    search->set_color(th().palette.fg_subtle);
    field_->set_prefix(search);
    search_row_ = new QWidget;
    vorn_qt::ids::set_id(search_row_, "search");
    auto* row = new QVBoxLayout(search_row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field_);
    col->addWidget(search_row_);
    // The search field's Down and Enter are the grid's while there are glyphs to move to or pick.
    vorn_qt::actions::on_action(
        search_row_, "vorn_input::Down",
        [this] {
            if (glyph_count() == 0) return false;
            cells_->setFocus(Qt::TabFocusReason);
            return true;
        },
        vorn_qt::actions::Phase::Capture);
    vorn_qt::actions::on_action(
        search_row_, "vorn_input::Enter",
        [this] {
            if (glyph_count() == 0) return false;
            pick(cursor());
            return true;
        },
        vorn_qt::actions::Phase::Capture);
    connect(finder_.input, &text::TextInput::input_event, this, [this](text::TextInputEvent e) {
        if (e == text::TextInputEvent::Changed) text_changed();
    });

    cells_ = new GlyphCells(this);
    finder_.scroll = new layout::scroll::ScrollArea("rows", cells_, layout::scroll::Axes::Vertical);
    finder_.scroll->setFixedHeight(int(grid_height));
    col->addWidget(finder_.scroll);
    empty_ = new QLabel;
    vorn_qt::ids::set_id(empty_, "empty");
    empty_->setFixedHeight(int(grid_height));
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->setContentsMargins(0, 24, 0, 0);
    col->addWidget(empty_);
    connect(&th(), &theme::Theme::changed, this, [this, search] {
        search->set_color(th().palette.fg_subtle);
        // The empty text's colour is fixed when a grid is set, so the current grid is set again.
        // It moves into the by-value parameter and back into `grid_`, without copying names or
        // rows.
        set_grid(std::move(grid_));
    });
    // Puts the finder into its empty state until the owner sends a grid: scroll area hidden, empty
    // text visible, width 8 × 2 × 16 = 256 px from the defaults.
    set_grid({});
}

QWidget* GlyphFinder::cells() const { return glyph_count() > 0 ? cells_ : nullptr; }

// Clamped on reading, and the stored value stays: a stored 12 reads as 4 while there are 5 glyphs
// and as 12 again once there are enough. With no glyphs the 0 is not a valid index, so callers
// check `glyph_count` first.
std::size_t GlyphFinder::cursor() const {
    return glyph_count() == 0 ? 0 : std::min(finder_.cursor, glyph_count() - 1);
}

// Stores the grid first, because the counts and sizes below are read from `grid_`. The cursor and
// the scroll offset are not reset here but in `text_changed`, so sending the same grid again does
// not throw the user back to the top.
void GlyphFinder::set_grid(GlyphGrid grid) {
    grid_ = std::move(grid);
    const bool any = glyph_count() > 0;
    setFixedWidth(int(std::lround(grid_.columns * grid_.cell_size * rem)));
    empty_->setText(grid_.empty_text);
    empty_->setFont(buttons::ui_font(13, QFont::Normal));
    QPalette p = empty_->palette();
    p.setColor(QPalette::WindowText, th().palette.fg_subtle.qcolor());
    empty_->setPalette(p);
    empty_->setVisible(!any);
    // Without glyphs there is no grid to focus or to take keys.
    if (!any && cells_->hasFocus()) finder_.input->setFocus();
    // Comes after the focus check: hiding the cells first would already have taken the focus from
    // them, and the search field would not receive it.
    finder_.scroll->setVisible(any);
    cells_->setFixedSize(cells_->sizeHint());
    cells_->update();
}

void GlyphFinder::text_changed() {
    const QString q = normalised_query(QString::fromStdString(finder_.input->text()));
    // Changes of case or outer white space are no new query: going from "cat" to "Cat " keeps the
    // cursor and emits nothing.
    if (q == finder_.query) return;
    finder_.query = q;
    finder_.cursor = 0;
    finder_.scroll->set_offset(QPointF(0, 0));
    // Last, because a directly connected slot runs right here and may read `query()` and call
    // `set_grid`; it must find the new query, cursor and offset in place.
    Q_EMIT query_changed();
}

void GlyphFinder::move_to(std::size_t cursor) {
    // A row below comes in to the bottom edge, one above to the top edge; a row in view stays put.
    finder_.cursor = cursor;
    // Looked up in the current rows, so the cursor must be a glyph of the present grid.
    const QRectF cell = cells_->cell_rect(cursor);
    finder_.scroll->reveal(QRectF(0, cell.top(), cells_->width(), cell.height()),
                           layout::scroll::Axis::Vertical);
    cells_->update();
}

// The index is not checked here: keys, clicks and accessible actions each make sure of it before
// calling. The handler is optional and runs after the cursor is stored, so it reads the new one.
void GlyphFinder::pick(std::size_t i) {
    finder_.cursor = i;
    cells_->update();
    if (grid_.on_pick) grid_.on_pick(i);
}

}  // namespace vorn_widgets::forms::picks
