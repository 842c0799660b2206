/*
 * Builds the Insert, Review and Tools menus from constant tables of label keys and action names.
 * Each call goes through build, which translates the title and appends the table runs in order;
 * append turns a line into a separator or an action and asks engine_gap whether an entry has to be
 * dimmed. Nothing is cached, so a new call picks up the current language.
 */
#include "vorn-doc/menu/app_menus.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vorn-doc/insert/engine_gaps.hpp"
#include "vorn-ui/i18n/i18n.hpp"

namespace vorn_doc::menu {

namespace {

using vorn_widgets::menus::bar::AppMenuItem;
using vorn_widgets::menus::bar::MenuAction;
using vorn_widgets::menus::bar::MenuSeparator;

// One line of a menu table: a label key with its action, or a separator (no key). `command` names the table
// command an entry ends in when the installed engine may lack it: then the entry is dimmed with the reason.
struct Line {
    // Holds a catalog key, not the shown text; none makes the line a separator, and the other
    // fields are then ignored.
    std::optional<std::string_view> key;
    std::string_view action;
    std::string_view command = {};
};
constexpr Line kSeparator{std::nullopt, {}};

void append(std::vector<AppMenuItem>& items, std::span<const Line> lines) {
    for (const Line& line : lines) {
        if (!line.key) {
            items.emplace_back(MenuSeparator{});
            continue;
        }
        MenuAction item{vorn_ui::i18n::i18n_text(*line.key).toStdString(), std::string(line.action)};
        // An entry with no command skips the lookup and stays enabled. A gap is itself a catalog
        // key for the reason, so it is translated like a label.
        if (auto gap = line.command.empty() ? std::nullopt : insert::engine_gap(line.command)) {
            item.disabled = true;
            item.tip = vorn_ui::i18n::i18n_text(*gap).toStdString();
        }
        items.emplace_back(std::move(item));
    }
}

// Runs are joined with nothing between them, so a table that needs a divider before it must bring
// its own.
AppMenu build(std::string_view title, std::initializer_list<std::span<const Line>> runs) {
    AppMenu menu{vorn_ui::i18n::i18n_text(title).toStdString(), {}};
    for (auto run : runs) append(menu.items, run);
    return menu;
}

constexpr Line kInsertPages[] = {
    {"doc.insert.table", "doc::InsertTable"},
    {"doc.insert.image", "doc::InsertImage"},
    kSeparator,
    {"doc.insert.page_break", "doc::InsertPageBreak"},
    {"doc.insert.section_break", "doc::InsertSectionBreak"},
    kSeparator,
    {"doc.insert.page_number", "doc::InsertPageNumber"},
    {"doc.insert.page_count", "doc::InsertPageCount"},
};
// Opens with a separator because insert_menu places this table right after kInsertPages.
constexpr Line kInsertReferences[] = {
    kSeparator,
    {"doc.insert.contents", "doc::InsertContents", "index.insert"},
    {"doc.insert.update_contents", "doc::UpdateContents"},
    {"doc.insert.footnote", "doc::InsertFootnote"},
    {"doc.insert.endnote", "doc::InsertEndnote"},
    {"doc.insert.bookmark", "doc::InsertBookmark"},
    {"doc.insert.link", "doc::InsertLink"},
    {"doc.insert.reference", "doc::InsertReference"},
    {"doc.insert.caption", "doc::InsertCaption", "caption.insert"},
    kSeparator,
    {"doc.insert.formula", "doc::InsertFormula", "formula.insert"},
    {"doc.insert.comment", "doc::InsertComment"},
};
// Comment is listed here and under Insert with the same key and action; a change to one belongs in
// the other too.
constexpr Line kReview[] = {
    {"doc.insert.comment", "doc::InsertComment"},
    {"doc.review.panel", "doc::ShowReview"},
    kSeparator,
    {"doc.review.track", "doc::TrackChanges"},
    {"doc.review.accept_all", "doc::AcceptAll"},
    {"doc.review.reject_all", "doc::RejectAll"},
    kSeparator,
    {"doc.compare.open", "doc::CompareWith"},
};
constexpr Line kTools[] = {
    {"office.find.open", "office::FindReplace"}, {"doc.merge.open", "doc::MailMerge"}, kSeparator,
    {"doc.nav.open", "doc::ToggleNavigator"},    {"doc.nav.back", "doc::GoBack"},
};

}  // namespace

// The order of the tables is the order of the entries on screen.
AppMenu insert_menu() { return build("menu.insert", {kInsertPages, kInsertReferences}); }
AppMenu review_menu() { return build("menu.review", {kReview}); }
AppMenu tools_menu() { return build("menu.tools", {kTools}); }

}  // namespace vorn_doc::menu
