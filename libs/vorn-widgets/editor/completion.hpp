#pragma once
// The completion popup of the editing hints: the host's candidates filtered and ranked by the typed query,
// one row marked as selected, an icon and colour per kind, the detail at a row's right end, and the
// selected item's documentation in a panel beside the list. The host owns the items, the query, the
// selection and closing; the menu only ranks, draws and reports a clicked row.
//
//     auto* menu = new CompletionMenu("formula-names", functions);
//     menu->set_query("sm");
//     menu->set_selected(cursor);
//     menu->set_on_pick([this](const CompletionItem& item) { insert(item.label); });
//
// A host that accepts the selected item on a key press ranks with `sorted_items` to find the same row.
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/primitives/icon_name.hpp"
#include "vorn-widgets/theme/palette.hpp"
#include "vorn-widgets/typography/byte_range.hpp"

namespace vorn_widgets::typography {
class StyledText;
}

namespace vorn_widgets::editor::hints {

enum class CompletionKind : std::uint8_t {
    Module,
    Struct,
    Enum,
    Interface,
    Function,
    Method,
    Property,
    Variable,
    Constant,
    Keyword,
    Snippet,
};

primitives::IconName kind_icon(CompletionKind kind);
// The kind's icon colour in `palette`: a syntax colour, or `fg_muted` for modules and snippets.
theme::Hsla kind_color(CompletionKind kind, const theme::Palette& palette);

struct CompletionItem {
    std::string label;  // matched, shown and accepted
    std::optional<std::string> detail;
    std::optional<std::string> documentation;
    CompletionKind kind = CompletionKind::Function;
    bool operator==(const CompletionItem&) const = default;
};

struct CompletionRow {
    CompletionItem item;
    typography::ByteRanges ranges;  // matched bytes of the label; none for an empty query
};

// The items matching `query`, best score first; equal scores put the shorter label (in bytes) first and
// otherwise keep the host's order. An empty query keeps every item.
std::vector<CompletionRow> sorted_items(const std::vector<CompletionItem>& items, std::string_view query);

class CompletionMenu : public QWidget {
  public:
    using OnPick = std::function<void(const CompletionItem&)>;

    CompletionMenu(std::string_view id, std::vector<CompletionItem> items, QWidget* parent = nullptr);

    void set_items(std::vector<CompletionItem> items);
    void set_query(std::string query);
    void set_selected(std::size_t index);
    // Without it the rows cannot be clicked.
    void set_on_pick(OnPick on_pick);

    const std::vector<CompletionRow>& rows() const { return rows_; }
    // `selected` held to the last row; none without rows.
    std::optional<std::size_t> shown_selection() const;

    static constexpr int list_width = 440;           // 27.5 rem
    static constexpr int documentation_width = 400;  // 25 rem

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    class RowView;
    void refresh();

    std::vector<CompletionItem> items_;
    std::string query_;
    std::size_t selected_ = 0;
    OnPick on_pick_;
    std::vector<CompletionRow> rows_;
    QWidget* list_;
    QWidget* documentation_panel_;
    typography::StyledText* documentation_detail_;
    typography::StyledText* documentation_text_;
};

}  // namespace vorn_widgets::editor::hints
