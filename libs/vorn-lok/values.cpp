/*
 * Turns the engine's JSON answers into font names, style names and a flattened context menu. Each
 * reader parses first-hand text through one function that converts parser exceptions into errors,
 * then looks members up through a helper that yields null for whatever is absent, so one type
 * check covers both missing and mistyped members. The first bad entry ends a read with an error
 * that quotes it. The menu reader gathers commands and suggestions in one walk, and only then
 * decides the menu's kind and whether the suggestions are kept.
 */
#include "vorn-lok/values.hpp"

#include <fmt/format.h>

#include <utility>

namespace vorn_lok::values {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kApplySuggestion = ".uno:SpellCheckApplySuggestion?ApplyRule:string=";
constexpr std::string_view kIgnoreAll = ".uno:SpellCheckIgnoreAll";

// A member of an object; missing members, and members of anything but an object, read as null.
const Json& member(const Json& value, std::string_view name) {
    // One lasting null lets the function return a reference in every case and lets lookups be
    // nested without checks between them. Other results point into the value passed in and are
    // valid only while it lives.
    static const Json null;
    if (!value.is_object()) return null;
    auto it = value.find(name);
    return it == value.end() ? null : *it;
}

vorn::Error bad(vorn::ErrorKind kind, std::string message) { return {kind, std::move(message)}; }

// Compact JSON on one line, for quoting an entry in an error; the ordered type keeps the members
// in the order they were parsed.
std::string as_json(const Json& value) { return value.dump(); }

}  // namespace

std::string_view menu_kind_name(MenuKind kind) {
    switch (kind) {
        case MenuKind::Text:
            return "Text";
        case MenuKind::Table:
            return "Table";
        case MenuKind::Frame:
            return "Frame";
        case MenuKind::Cell:
            return "Cell";
        case MenuKind::Object:
            return "Object";
        case MenuKind::Picture:
            return "Picture";
        case MenuKind::Slide:
            return "Slide";
    }
    // Reached only by a value that matches none of the cases above.
    return "Text";
}

// False both for a command the menu does not hold and for one it holds as disabled.
bool EngineMenu::command_flag(std::string_view command) const {
    auto it = commands.find(command);
    return it != commands.end() && it->second;
}

// The caller picks the error kind: the font and style readers pass InvalidInput, the menu reader
// InvalidData.
vorn::Result<Json> parse_engine_json(std::string_view text, vorn::ErrorKind kind) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {  // a number too large for a double is out_of_range, not parse_error
        return vorn::fail(bad(kind, fmt::format("a bad kernel list: {}", e.what())));
    }
}

vorn::Result<std::vector<std::string>> read_font_list(std::string_view json) {
    auto root = parse_engine_json(json, vorn::ErrorKind::InvalidInput);
    if (!root) return std::unexpected(std::move(root.error()));
    const Json& families = member(*root, "commandValues");
    if (!families.is_object()) {
        return vorn::fail(bad(vorn::ErrorKind::InvalidInput, "the font list has no families"));
    }
    std::vector<std::string> names;
    names.reserve(families.size());
    // The names are the keys, in the order of the answer; the values beside them are not read.
    for (const auto& [name, sizes] : families.items()) names.push_back(name);
    return names;
}

// The family is checked before the JSON is parsed, so an unknown one is reported even when the
// text is malformed. An empty style array gives an empty list, not an error.
vorn::Result<std::vector<std::string>> read_style_families(std::string_view json, std::string_view family) {
    std::string_view key;
    if (family == "1") {
        key = "CharacterStyles";
    } else if (family == "2") {
        key = "ParagraphStyles";
    } else if (family == "8") {
        key = "PageStyles";
    } else {
        return vorn::fail(bad(vorn::ErrorKind::InvalidInput, fmt::format("no style family {}", family)));
    }
    auto root = parse_engine_json(json, vorn::ErrorKind::InvalidInput);
    if (!root) return std::unexpected(std::move(root.error()));
    const Json& list = member(member(*root, "commandValues"), key);
    if (!list.is_array()) {
        return vorn::fail(bad(vorn::ErrorKind::InvalidInput, fmt::format("the style list has no {}", key)));
    }
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const Json& entry : list) {
        if (!entry.is_string()) {
            return vorn::fail(
                bad(vorn::ErrorKind::InvalidInput, fmt::format("a bad {} entry: {}", key, as_json(entry))));
        }
        names.push_back(entry.get<std::string>());
    }
    return names;
}

vorn::Result<EngineMenu> read_context_menu(std::string_view json) {
    constexpr auto kData = vorn::ErrorKind::InvalidData;
    auto root = parse_engine_json(json, kData);
    if (!root) return std::unexpected(std::move(root.error()));
    const Json& top = member(*root, "menu");
    if (!top.is_array()) return vorn::fail(bad(kData, "the list has no menu"));

    EngineMenu menu;
    // Held back until the walk is over, since the command that decides whether they are kept may
    // come after them.
    std::vector<Suggestion> suggestions;
    // Depth first, in order: an item's submenu is walked before the item's next sibling. An explicit stack
    // keeps a deeply nested menu from exhausting the thread's stack.
    std::vector<std::pair<const Json*, std::size_t>> stack = {{&top, 0}};
    while (!stack.empty()) {
        // Both names refer into the stack's last element, so a pop or a push leaves them dangling;
        // each is followed by no further use of them.
        auto& [items, next] = stack.back();
        if (next == items->size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before the item is handled, so once a submenu is done its parent
        // resumes at the next sibling.
        const Json& item = (*items)[next++];
        const Json& type = member(item, "type");
        // Separators are skipped before the checks below, so they need neither a flag nor a
        // command.
        if (type == "separator") continue;

        const Json& enabled = member(item, "enabled");
        // The flag is the text "true" or "false"; a JSON boolean equals neither and is refused.
        if (enabled != "true" && enabled != "false") {
            return vorn::fail(bad(kData, fmt::format("a menu item has no enabled flag: {}", as_json(item))));
        }
        const Json& command = member(item, "command");
        if (command.is_string()) {
            const std::string& text = command.get_ref<const std::string&>();
            // A command that occurs more than once keeps the flag of its last occurrence.
            menu.commands[text] = enabled == "true";
            if (text.starts_with(kApplySuggestion)) {
                const Json& label = member(item, "text");
                if (!label.is_string()) {
                    return vorn::fail(bad(kData, fmt::format("a suggestion has no text: {}", as_json(item))));
                }
                // Stores the label and what follows the prefix: a command ending in "string=abc"
                // gives "abc". Disabled suggestions are collected too.
                suggestions.push_back({label.get<std::string>(), text.substr(kApplySuggestion.size())});
            }
        } else if (type != "menu") {
            return vorn::fail(bad(kData, fmt::format("a menu item has no command: {}", as_json(item))));
        }
        // The member must be known to exist here, because indexing a const object with a missing
        // key is undefined.
        if (item.is_object() && item.contains("menu")) {
            const Json& submenu = item["menu"];
            if (!submenu.is_array()) {
                return vorn::fail(bad(kData, fmt::format("a submenu is no list: {}", as_json(item))));
            }
            stack.emplace_back(&submenu, 0);  // `items` and `next` are not used after this
        }
    }

    // Suggestions are handed over only if some command starts with the ignore-all name, enabled or
    // not; otherwise they are dropped.
    for (const auto& [command, flag] : menu.commands) {
        if (command.starts_with(kIgnoreAll)) {
            menu.suggestions = std::move(suggestions);
            break;
        }
    }
    // The order is the priority: a menu holding both the table and the cell command is a Table.
    // With no match the kind keeps its initial value.
    const std::pair<std::string_view, MenuKind> kinds[] = {
        {".uno:TableInsertMenu", MenuKind::Table}, {".uno:WrapMenu", MenuKind::Frame},
        {".uno:InsertCell", MenuKind::Cell},       {".uno:ChangePicture", MenuKind::Picture},
        {".uno:ArrangeMenu", MenuKind::Object},    {".uno:SlideLayoutMenu", MenuKind::Slide},
    };
    for (const auto& [command, kind] : kinds) {
        if (menu.commands.contains(command)) {
            menu.kind = kind;
            break;
        }
    }
    return menu;
}

}  // namespace vorn_lok::values
