#pragma once
// Readers of the engine's command-values answers and context menus: the font list (".uno:CharFontName"),
// the style lists of a family (".uno:StyleApply") and the engine's own context menu over the document.
// Each takes the JSON text exactly as the engine returned it; one fault fails the whole read.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_lok::values {

// What a context menu is about, from the commands it holds.
enum class MenuKind : std::uint8_t {
    Text = 0,
    Table = 1,
    Frame = 2,
    Cell = 3,
    Object = 4,
    Picture = 5,
    Slide = 6
};

// "Text", "Table", ... as the logs print the kind.
std::string_view menu_kind_name(MenuKind kind);

struct Suggestion {
    std::string text;  // the item's label as the engine gave it
    std::string word;  // the replacement word
    bool operator==(const Suggestion&) const = default;
};

struct EngineMenu {
    std::map<std::string, bool, std::less<>> commands;   // every command in the tree, last enabled flag wins
    std::optional<std::vector<Suggestion>> suggestions;  // only for a spelling menu
    MenuKind kind = MenuKind::Text;

    // The enabled flag recorded for exactly this command; false when the menu holds no such command.
    bool command_flag(std::string_view command) const;
};

// Parses an engine reply whole, in document order; a text that is not JSON fails with the given kind and
// "a bad kernel list: {the parser's description}".
vorn::Result<nlohmann::ordered_json> parse_engine_json(std::string_view text, vorn::ErrorKind kind);

// The font family names in the engine's order.
vorn::Result<std::vector<std::string>> read_font_list(std::string_view json);

// The style names of one family: "1" character, "2" paragraph, "8" page styles.
vorn::Result<std::vector<std::string>> read_style_families(std::string_view json, std::string_view family);

vorn::Result<EngineMenu> read_context_menu(std::string_view json);

}  // namespace vorn_lok::values
