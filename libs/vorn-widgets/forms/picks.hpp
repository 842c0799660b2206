#pragma once
// The glyph finder: a search field above a 280 px scrolling grid of glyph cells in headed sections, with a
// keyboard cursor, tooltips and a pick handler. It knows nothing of what a glyph is: the owner gives a name
// per glyph (the tooltip and accessible name), a painter for a cell and the row layout, and hears picks as
// indices. The owner rebuilds its request whenever `query_changed` tells it the search moved on:
//
//     auto* finder = new GlyphFinder("emoji", "Search emoji");
//     connect(finder, &GlyphFinder::query_changed, [=] { finder->set_grid(request_for(finder->query())); });
//
// Down in the search field moves focus to the grid and Enter there picks the cursor's glyph; in the grid the
// arrows move the cursor (`move_cursor`) and Enter or Space picks.
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QLabel;
class QPainter;

namespace vorn_widgets::layout::scroll {
class ScrollArea;
}

namespace vorn_widgets::forms {
class Input;
namespace text {
class TextInput;
}
}  // namespace vorn_widgets::forms

namespace vorn_widgets::forms::picks {

// One row of the grid: a section's heading, or the glyphs start ≤ i < end.
struct GridRow {
    enum class Kind { Heading, Glyphs } kind;
    QString heading;
    std::size_t start = 0, end = 0;

    static GridRow title(QString text) { return {Kind::Heading, std::move(text), 0, 0}; }
    static GridRow glyphs(std::size_t start, std::size_t end) { return {Kind::Glyphs, {}, start, end}; }
    bool is_glyphs() const { return kind == Kind::Glyphs; }
    bool operator==(const GridRow&) const = default;
};

// A section of glyphs: an optional heading and how many glyphs it holds (numbered on from the section
// before).
struct Section {
    std::optional<QString> heading;
    std::size_t count = 0;
};

// Each section's heading row (when it has one), then its glyphs in runs of `columns`.
std::vector<GridRow> grid_rows(std::span<const Section> sections, std::size_t columns);

// The cursor after the key "left", "right", "up" or "down"; none when it does not move (nothing wraps; up and
// down keep the column, landing on the last glyph of a shorter row). A cursor in no glyph row, or rows
// without glyphs, stop the program.
std::optional<std::size_t> move_cursor(std::span<const GridRow> rows, std::size_t cursor,
                                       std::string_view key);

// Paints what glyph i shows inside its cell.
using CellPainter = std::function<void(QPainter& p, const QRectF& cell, std::size_t i)>;

// One state of the grid, built by the owner.
struct GlyphGrid {
    std::optional<std::size_t> selected;
    std::vector<QString> names;
    std::vector<GridRow> rows;
    CellPainter cell;
    std::function<void(std::size_t i)> on_pick;
    QString empty_text;
    std::size_t columns = 8;
    float cell_size = 2.0f;  // rems: a cell's width and height, and every row's height
};

// What the finder keeps: the normalised query (trimmed, lower case), the search field, the grid's scroll
// position and the keyboard cursor.
struct Finder {
    QString query;
    text::TextInput* input = nullptr;
    layout::scroll::ScrollArea* scroll = nullptr;
    std::size_t cursor = 0;
};

// The field's text as a query: trimmed of white space at both ends and lower-cased.
QString normalised_query(const QString& text);

class GlyphCells;

class GlyphFinder : public QWidget {
    Q_OBJECT
  public:
    // `label` is the search field's accessible name; nothing is drawn in the empty field.
    GlyphFinder(std::string_view id, QString label, QWidget* parent = nullptr);

    const Finder& finder() const { return finder_; }
    const QString& query() const { return finder_.query; }
    void set_grid(GlyphGrid grid);
    const GlyphGrid& grid() const { return grid_; }
    // The cursor as drawn: the finder's, limited to the last glyph.
    std::size_t cursor() const;
    std::size_t glyph_count() const { return grid_.names.size(); }

    // The grid's focus target (null while there are no glyphs to show), the search row and the empty text.
    QWidget* cells() const;
    QWidget* search_row() const { return search_row_; }
    Input* field() const { return field_; }
    QLabel* empty_label() const { return empty_; }

    // Stores i as the cursor and calls the pick handler.
    void pick(std::size_t i);

  Q_SIGNALS:
    // The normalised query changed; the cursor is back on the first glyph and the grid at its top.
    void query_changed();

  private:
    friend class GlyphCells;
    void text_changed();
    void move_to(std::size_t cursor);

    Finder finder_;
    GlyphGrid grid_;
    QWidget* search_row_;
    Input* field_;
    QLabel* empty_;
    GlyphCells* cells_;
};

}  // namespace vorn_widgets::forms::picks
