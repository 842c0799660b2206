// The readers of the engine's JSON answers, one fuzz target each: VORN_FUZZ_READER names the reader this
// build of the file exercises. The readers must refuse what they cannot use with an error, never a fault.
#include <string_view>

#include "fuzz.hpp"
#include "vorn-lok/events/parse.hpp"
#include "vorn-lok/review.hpp"
#include "vorn-lok/values.hpp"

namespace {

namespace review = vorn_lok::review;
namespace values = vorn_lok::values;

void read(std::string_view reader, std::string_view json) {
    if (reader == "comments") {
        (void)review::read_comments(json);
    } else if (reader == "tracked_changes") {
        (void)review::read_redlines(json);
    } else if (reader == "outline") {
        (void)review::read_outline(json);
    } else if (reader == "bookmarks") {
        (void)review::read_bookmarks(json);
    } else if (reader == "counts") {
        (void)review::read_statistics(json);
    } else if (reader == "fonts") {
        (void)values::read_font_list(json);
    } else if (reader == "styles") {
        // The family asked for comes from a command's arguments: the first line, then the answer.
        auto cut = json.find('\n');
        std::string_view family = cut == std::string_view::npos ? std::string_view{} : json.substr(0, cut);
        (void)values::read_style_families(cut == std::string_view::npos ? json : json.substr(cut + 1),
                                          family);
    } else if (reader == "context_menu") {
        auto menu = values::read_context_menu(json);
        if (menu) (void)values::menu_kind_name(menu->kind);
    } else if (reader == "command_values") {
        (void)vorn_lok::events::parse::read_undo_list(json);
        (void)review::read_formula(json);
    } else if (reader == "page_rects") {
        (void)review::read_page_rects(json);
        (void)review::read_rect(json);
    } else {
        vorn_fuzz::broken("an unknown reader");
    }
}

}  // namespace

VORN_FUZZ_TARGET {
    read(VORN_FUZZ_READER, vorn_fuzz::as_text(data, size));
    return 0;
}
