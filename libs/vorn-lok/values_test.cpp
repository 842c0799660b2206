/*
 * Feeds hand-written engine JSON to the font list, style list and context menu readers and checks
 * both the values and the exact error texts. The font and style readers report their faults as
 * InvalidInput and the menu reader as InvalidData, while text that does not parse gets the same
 * message prefix from all three. Small helpers build the menu items as JSON text, so that a menu
 * test states only commands, flags and labels. The tests share no mutable state and can run in any
 * order.
 */
#include "vorn-lok/values.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn_lok::values {
namespace {

using Names = std::vector<std::string>;

// The expected order is that of the document, not of the alphabet: a sorted JSON object would put
// "DejaVu Serif" before "Noto Sans". Only the keys matter, so a filled array, an empty one and
// null are equally good values.
TEST(FontList, NamesInEngineOrder) {
    auto fonts = read_font_list(
        R"({"commandName":".uno:CharFontName","commandValues":{"Noto Sans":["8","9"],"DejaVu Serif":[],"Ärial":null}})");
    ASSERT_TRUE(fonts.has_value()) << fonts.error().message;
    EXPECT_EQ(*fonts, (Names{"Noto Sans", "DejaVu Serif", "Ärial"}));

    // An object without families is a successful read of no fonts, unlike a missing object, which
    // is an error.
    auto empty = read_font_list(R"({"commandValues":{}})");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

// Valid JSON of the wrong shape gets one fixed message, whether commandValues is an array, null or
// absent, or the top level is itself no object.
TEST(FontList, RefusesWhatIsNoFamilyObject) {
    for (std::string_view text : {R"({"commandValues":["Noto Sans"]})", R"({"commandValues":null})", R"({})",
                                  R"([{"commandValues":{}}])", R"("x")"}) {
        auto fonts = read_font_list(text);
        ASSERT_FALSE(fonts.has_value()) << text;
        EXPECT_EQ(fonts.error().kind, vorn::ErrorKind::InvalidInput);
        EXPECT_EQ(fonts.error().message, "the font list has no families") << text;
    }
    auto broken = read_font_list(R"({"commandValues":{)");
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().message.starts_with("a bad kernel list: ")) << broken.error().message;
    // The message must be longer than its prefix, so the parser's description may not get lost;
    // its wording is left open because it belongs to the JSON library.
    EXPECT_GT(broken.error().message.size(), std::string_view("a bad kernel list: ").size());
}

// FrameStyles holds a number on purpose: reads of the other families must succeed beside it, so
// entries are checked only in the family asked for.
constexpr std::string_view kStyles =
    R"({"commandName":".uno:StyleApply","commandValues":{"ParagraphStyles":["Standard","Heading 1"],)"
    R"("CharacterStyles":["Emphasis"],"PageStyles":[],"FrameStyles":[1]}})";

TEST(StyleFamilies, ReadsTheChosenFamily) {
    struct Case {
        std::string_view code;
        Names names;
    };
    // Code "8" meets an empty PageStyles array, which must give an empty list and not the error
    // for a missing family.
    for (const Case& c : {Case{"1", {"Emphasis"}}, Case{"2", {"Standard", "Heading 1"}}, Case{"8", {}}}) {
        auto styles = read_style_families(kStyles, c.code);
        ASSERT_TRUE(styles.has_value()) << c.code << ": " << styles.error().message;
        EXPECT_EQ(*styles, c.names) << c.code;
    }
}

TEST(StyleFamilies, Failures) {
    struct Case {
        std::string_view json, code, message;
    };
    // "12" shows that a code must match whole and not by its first character. Of the bad entries
    // 12.5 and null, only the first is reported, printed as JSON. A family found outside
    // commandValues counts as missing.
    const Case cases[] = {
        {"not json", "4", "no style family 4"},  // the code is checked before the text
        {kStyles, "12", "no style family 12"},
        {kStyles, "", "no style family "},
        {R"({"commandValues":{"CharacterStyles":[]}})", "2", "the style list has no ParagraphStyles"},
        {R"({"commandValues":{"ParagraphStyles":{"a":1}}})", "2", "the style list has no ParagraphStyles"},
        {R"({"ParagraphStyles":["Standard"]})", "2", "the style list has no ParagraphStyles"},
        {R"({"commandValues":{"PageStyles":["Default",12.5,null]}})", "8", "a bad PageStyles entry: 12.5"},
        {R"({"commandValues":{"CharacterStyles":[{"name":"x"}]}})", "1",
         R"(a bad CharacterStyles entry: {"name":"x"})"},
    };
    for (const Case& c : cases) {
        auto styles = read_style_families(c.json, c.code);
        ASSERT_FALSE(styles.has_value()) << c.json;
        EXPECT_EQ(styles.error().kind, vorn::ErrorKind::InvalidInput);
        EXPECT_EQ(styles.error().message, c.message);
    }
    // With a valid code the read gets as far as the parser, so here the broken text is what fails.
    auto broken = read_style_families("{", "2");
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().message.starts_with("a bad kernel list: "));
}

// The arguments go into the JSON unescaped, so a quote or backslash in them would break the text.
// The flag is written as the string "true" or "false", because the reader refuses a JSON boolean.
std::string item(std::string_view command, bool enabled, std::string_view text = "x") {
    return fmt::format(R"({{"text":"{}","type":"command","command":"{}","enabled":"{}"}})", text, command,
                       enabled ? "true" : "false");
}

// The word serves as the label and as the command's argument, which is why the expected
// suggestions hold the same string twice.
std::string suggestion(std::string_view word) {
    return item(".uno:SpellCheckApplySuggestion?ApplyRule:string=" + std::string(word), true, word);
}

std::string menu_of(const std::vector<std::string>& items) {
    std::string out = R"({"menu":[)";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]}";
}

// The ignore-all command is what marks a spelling menu. The separator carries no enabled flag and
// must still pass.
TEST(ContextMenu, SpellingMenuKeepsSuggestionsInOrder) {
    const std::vector<std::string> words = {suggestion("their"), suggestion("there"), suggestion("they're")};
    std::vector<std::string> items = words;
    items.push_back(R"({"type":"separator"})");
    items.push_back(item(".uno:SpellCheckIgnoreAll?Type:string=Spelling", true));
    auto menu = read_context_menu(menu_of(items));
    ASSERT_TRUE(menu.has_value()) << menu.error().message;
    ASSERT_TRUE(menu->suggestions.has_value());
    EXPECT_EQ(*menu->suggestions,
              (std::vector<Suggestion>{{"their", "their"}, {"there", "there"}, {"they're", "they're"}}));
    EXPECT_EQ(menu->kind, MenuKind::Text);

    // The same three words without the ignore-all command leave the optional unset, whereas the
    // ignore-all command alone sets it to an empty list.
    auto without_ignore = read_context_menu(menu_of(words));
    ASSERT_TRUE(without_ignore.has_value());
    EXPECT_FALSE(without_ignore->suggestions.has_value());

    auto only_ignore =
        read_context_menu(menu_of({item(".uno:SpellCheckIgnoreAll?Type:string=Spelling", true)}));
    ASSERT_TRUE(only_ignore.has_value());
    ASSERT_TRUE(only_ignore->suggestions.has_value());
    EXPECT_TRUE(only_ignore->suggestions->empty());
}

TEST(ContextMenu, WalksSubmenusAndRecordsFlags) {
    // ".uno:Cut" comes first disabled and later enabled inside a nested submenu, so document order
    // decides its flag. That inner submenu is itself disabled, which must not carry over to its
    // items. The separator's "menu" is a string and would fail the read if it were taken for a
    // submenu.
    const std::string json = menu_of({
        item(".uno:Cut", false),
        R"({"text":"Paste Special","type":"menu","enabled":"true","menu":[)" +
            item(".uno:PasteUnformatted", true) + R"(,{"type":"menu","enabled":"false","menu":[)" +
            item(".uno:Cut", true) + "]}]}",
        item(".uno:Copy", false),
        R"({"type":"separator","menu":"not looked at"})",
    });
    auto menu = read_context_menu(json);
    ASSERT_TRUE(menu.has_value()) << menu.error().message;
    EXPECT_EQ(menu->commands.size(), 3u);         // the "menu" items add only their submenus' commands
    EXPECT_TRUE(menu->command_flag(".uno:Cut"));  // the last occurrence wins
    EXPECT_TRUE(menu->command_flag(".uno:PasteUnformatted"));
    // Copy is recorded as disabled and Paste is not in the menu at all; command_flag answers false
    // for both. The lower-case ".uno:cut" shows that case counts.
    EXPECT_FALSE(menu->command_flag(".uno:Copy"));
    EXPECT_FALSE(menu->command_flag(".uno:Paste"));
    EXPECT_FALSE(menu->command_flag(".uno:cut"));
    EXPECT_FALSE(EngineMenu{}.command_flag(".uno:Cut"));
}

// The reader's own ranking decides, not the order in the menu: ChangePicture stands before
// WrapMenu in the second case, yet the kind is Frame. The pairs fix the ranking TableInsertMenu
// over InsertCell over ArrangeMenu, WrapMenu over ChangePicture over ArrangeMenu, and ArrangeMenu
// over SlideLayoutMenu. ".uno:WrapMenuX" rules out matching by prefix.
TEST(ContextMenu, KindByFirstMatchingCommand) {
    struct Case {
        std::vector<std::string> commands;
        MenuKind kind;
    };
    const Case cases[] = {
        {{".uno:Cut"}, MenuKind::Text},
        {{".uno:ChangePicture", ".uno:WrapMenu"}, MenuKind::Frame},
        {{".uno:ArrangeMenu", ".uno:ChangePicture"}, MenuKind::Picture},
        {{".uno:ArrangeMenu", ".uno:InsertCell"}, MenuKind::Cell},
        {{".uno:InsertCell", ".uno:TableInsertMenu"}, MenuKind::Table},
        {{".uno:ArrangeMenu", ".uno:SlideLayoutMenu"}, MenuKind::Object},
        {{".uno:SlideLayoutMenu"}, MenuKind::Slide},
        {{".uno:WrapMenuX"}, MenuKind::Text},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items;
        // The items are all disabled, so the kind must follow from a command's presence and not
        // from its flag.
        for (const auto& command : c.commands) items.push_back(item(command, false));
        auto menu = read_context_menu(menu_of(items));
        ASSERT_TRUE(menu.has_value());
        EXPECT_EQ(menu->kind, c.kind) << c.commands[0];
    }
    EXPECT_EQ(menu_kind_name(MenuKind::Picture), "Picture");
}

TEST(ContextMenu, Failures) {
    struct Case {
        std::string json, message;
    };
    // The enabled flag is checked before the rest of an item: the innermost submenu with "x" lacks
    // a "menu" too, but the flag is what gets reported. Messages quote just the offending item,
    // not the menu around it.
    const Case cases[] = {
        {R"({"menu":{}})", "the list has no menu"},
        {R"({"items":[]})", "the list has no menu"},
        {R"({"menu":[{"command":".uno:Cut","enabled":true}]})",
         R"(a menu item has no enabled flag: {"command":".uno:Cut","enabled":true})"},
        {R"({"menu":[{"command":".uno:Cut"}]})",
         R"(a menu item has no enabled flag: {"command":".uno:Cut"})"},
        {R"({"menu":[7]})", "a menu item has no enabled flag: 7"},
        {R"({"menu":[{"type":"command","enabled":"true"}]})",
         R"(a menu item has no command: {"type":"command","enabled":"true"})"},
        {R"({"menu":[{"command":".uno:SpellCheckApplySuggestion?ApplyRule:string=a","enabled":"true"}]})",
         R"(a suggestion has no text: {"command":".uno:SpellCheckApplySuggestion?ApplyRule:string=a","enabled":"true"})"},
        {R"({"menu":[{"type":"menu","enabled":"true","menu":null}]})",
         R"(a submenu is no list: {"type":"menu","enabled":"true","menu":null})"},
        // A bad item deep in a submenu fails the whole read.
        {menu_of({item(".uno:Cut", true),
                  R"({"type":"menu","enabled":"true","menu":[{"type":"menu","enabled":"x"}]})"}),
         R"(a menu item has no enabled flag: {"type":"menu","enabled":"x"})"},
    };
    for (const Case& c : cases) {
        auto menu = read_context_menu(c.json);
        ASSERT_FALSE(menu.has_value()) << c.json;
        EXPECT_EQ(menu.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(menu.error().message, c.message);
    }
    auto broken = read_context_menu("");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().kind, vorn::ErrorKind::InvalidData);
    EXPECT_TRUE(broken.error().message.starts_with("a bad kernel list: "));
}

TEST(EngineJson, ANumberBeyondADoubleIsABadList) {
    // The JSON reader reports this overflow with another exception type than its syntax errors.
    auto font = read_font_list(R"({"commandValues":{"Noto Sans":[1e400]}})");
    auto style = read_style_families(R"({"commandValues":{"ParagraphStyles":["Standard",-1e999]}})", "2");
    // The overflowing number sits in a field that the expected result does not use; it still fails
    // the read, since the whole text is parsed first.
    auto menu = read_context_menu(R"({"menu":[{"enabled":"true","command":".uno:Cut","x":1e400}]})");
    ASSERT_FALSE(font.has_value());
    ASSERT_FALSE(style.has_value());
    ASSERT_FALSE(menu.has_value());
    for (const vorn::Error* e : {&font.error(), &style.error(), &menu.error()})
        EXPECT_TRUE(e->message.starts_with("a bad kernel list: ")) << e->message;
    // The fault is the same in each text, but the error kind stays that of the reader called.
    EXPECT_EQ(font.error().kind, vorn::ErrorKind::InvalidInput);
    EXPECT_EQ(menu.error().kind, vorn::ErrorKind::InvalidData);
}

// Each level is an object holding an array, so 5000 submenus make 10000 nested JSON levels.
// Parsing, walking and freeing them must not need stack in proportion to that depth.
TEST(ContextMenu, DeepSubmenusDoNotExhaustTheStack) {
    constexpr int kDepth = 5000;
    std::string json = R"({"menu":[)";
    for (int i = 0; i < kDepth; ++i) json += R"({"type":"menu","enabled":"true","menu":[)";
    json += item(".uno:Deep", true);
    for (int i = 0; i < kDepth; ++i) json += "]}";
    json += "]}";
    auto menu = read_context_menu(json);
    ASSERT_TRUE(menu.has_value()) << menu.error().message;
    // Finding the innermost command shows that the walk reached the bottom and did not stop at
    // some depth limit.
    EXPECT_TRUE(menu->command_flag(".uno:Deep"));
}

}  // namespace
}  // namespace vorn_lok::values
