/*
 * Shows the emoji catalogue in a glyph finder, filtered by the finder's query. A change of query,
 * of the selected emoji or of the theme leads to the same full rebuild: it filters the catalogue
 * into a list of indices, cuts that list into sections and hands the finder a new grid. Positions
 * in the grid count into the filtered list, not into the catalogue, so the callbacks translate a
 * position through that list before they read an entry.
 */
#include "vorn-widgets/forms/glyphs.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <memory>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/emoji_catalogue.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/emoji.hpp"
#include "vorn-widgets/typography/rolling.hpp"

namespace vorn_widgets::forms::glyphs {

namespace {


// The query must arrive lower-cased: only the name is lower-cased here, so "Cat" would miss "cat
// with wry smile". Shortcodes are compared byte by byte, exactly as the catalogue spells them.
bool matches_query(const emoji::Entry& e, const QString& query) {
    if (query.isEmpty()) return true;
    if (QString::fromUtf8(e.name.data(), qsizetype(e.name.size())).toLower().contains(query)) return true;
    const QByteArray q = query.toUtf8();
    for (auto code : e.shortcodes)
        if (code.find(std::string_view(q.constData(), std::size_t(q.size()))) != std::string_view::npos)
            return true;
    return false;
}

QString text_of(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

std::vector<std::size_t> emoji_matches(const QString& query) {
    std::vector<std::size_t> out;
    const auto all = emoji::catalogue();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].is_variant() && matches_query(all[i], query)) out.push_back(i);
    return out;
}

// Regular leaves the switch and shares the final return, which gives a function value for a
// density outside the enum too.
float emoji_cell_size() {
    switch (th().density) {
        case theme::Density::Compact:
            return 1.75f;
        case theme::Density::Comfortable:
            return 2.25f;
        case theme::Density::Regular:
            break;
    }
    return 2.0f;
}

EmojiPicker::EmojiPicker(std::string_view id, QWidget* parent) : QWidget(parent) {
    vorn_qt::ids::set_id(this, id);
    // Created without a parent; adding it to the layout below makes it this widget's child. It
    // must exist before the first rebuild, which reads its query.
    finder_ = new picks::GlyphFinder("finder", "Search emoji");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(finder_);
    connect(finder_, &picks::GlyphFinder::query_changed, this, &EmojiPicker::rebuild);
    // The cell follows the density from the next change on.
    connect(&th(), &theme::Theme::changed, this, &EmojiPicker::rebuild);
    rebuild();
}

EmojiPicker& EmojiPicker::selected(std::optional<QString> emoji) {
    selected_ = std::move(emoji);
    rebuild();
    return *this;
}

// No rebuild is needed: the grid's callback reads `on_pick_` at the moment of a pick, so a handler
// set later still takes effect.
EmojiPicker& EmojiPicker::on_pick(OnPick handler) {
    on_pick_ = std::move(handler);
    return *this;
}

void EmojiPicker::rebuild() {
    const auto all = emoji::catalogue();
    const QString& query = finder_->query();
    matches_ = emoji_matches(query);

    std::vector<picks::Section> sections;
    if (!query.isEmpty()) {
        sections.push_back({std::nullopt, matches_.size()});
    } else {
        // A section carries only a count, so its glyphs are the next run of `matches_`. This
        // relies on the catalogue keeping a group's entries together and the groups in enum order:
        // with 171 shown in the first group, the second starts at position 171.
        std::array<std::size_t, emoji::group_count> per_group{};
        for (auto i : matches_) ++per_group[std::size_t(all[i].group)];
        for (std::size_t g = 0; g < emoji::group_count; ++g)
            if (per_group[g] > 0)
                sections.push_back({text_of(emoji::group_heading(emoji::Group(g))), per_group[g]});
    }

    picks::GlyphGrid grid;
    grid.rows = picks::grid_rows(sections, 8);
    grid.names.reserve(matches_.size());
    for (auto i : matches_) grid.names.push_back(text_of(all[i].name));
    // The mark is a position in `matches_`, searched anew on each rebuild. When the emoji is
    // filtered out nothing is marked, but `selected_` stays and marks it again once it is shown.
    if (selected_)
        for (std::size_t k = 0; k < matches_.size(); ++k)
            if (text_of(all[matches_[k]].emoji) == *selected_) {
                grid.selected = k;
                break;
            }
    // The glyphs are painted from a copy of this state's matches, so a later rebuild never shifts them.
    auto shown = std::make_shared<const std::vector<std::size_t>>(matches_);
    grid.cell = [shown](QPainter& p, const QRectF& cell, std::size_t i) {
        p.setFont(typography::emoji::emoji_font(typography::text_size_px(typography::TextSize::Base) *
                                                th().text_scale));
        p.setPen(th().palette.fg.qcolor());
        p.drawText(cell, Qt::AlignCenter, text_of(emoji::catalogue()[shown->at(i)].emoji));
    };
    grid.on_pick = [this, shown](std::size_t i) {
        const auto& e = emoji::catalogue()[shown->at(i)];
        vorn_platform::logging::info("vorn_widgets::forms::glyphs", "emoji picker {}: {}",
                                     vorn_qt::ids::debug_id(this).toStdString(), std::string(e.name));
        if (on_pick_) on_pick_(text_of(e.emoji));
    };
    grid.empty_text = "No emoji match";
    grid.columns = 8;
    grid.cell_size = emoji_cell_size();
    finder_->set_grid(std::move(grid));
}

}  // namespace vorn_widgets::forms::glyphs
