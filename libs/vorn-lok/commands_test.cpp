/*
 * Pins the contents of the command table and the behaviour of the functions that read it. The
 * first tests walk the whole table and hold its order, counts and argument shapes as fixed
 * numbers, so adding, moving or reclassifying a record means updating them too. Later tests reach
 * single records through spec_of and compare exact JSON or exact failure texts, which makes key
 * order, escaping and message wording part of the contract. The tests share no mutable state and
 * can run in any order.
 */
#include "vorn-lok/commands.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "vorn-lok/white_space.hpp"

namespace vorn_lok::commands {
namespace {

using Values = std::vector<std::string>;

// Callers pass only ids that the table holds. The result carries a pointer to a record, hence the
// two dereferences, and the returned reference outlives the local result because the record
// belongs to the constant table.
const CommandSpec& spec_of(std::string_view id) {
    auto found = find_command(id);
    EXPECT_TRUE(found.has_value()) << id;
    return **found;
}

TEST(CommandTable, HasEveryRecordOnceInItsGroupOrder) {
    auto table = command_table();
    // This has to be a fatal assertion, because the group loop below indexes the table by offset
    // and would read past the end of a shorter one.
    ASSERT_EQ(table.size(), 256u);

    // The set compares the id texts, not their addresses, so insert reports false in `second` as
    // soon as two records spell the same id.
    std::set<std::string_view> ids;
    for (const CommandSpec& spec : table) {
        EXPECT_TRUE(ids.insert(spec.id).second) << "duplicate id " << spec.id;
        EXPECT_TRUE(spec.uno.starts_with(".uno:")) << spec.id;
        // The prefix ".uno:" is five characters long, so a longer text proves that a command name
        // follows it.
        EXPECT_GT(spec.uno.size(), 5u) << spec.id;
    }

    // Each group's first and last record at its offset: 31, 50, 17, 6, 33, 9, 29, 5, 8, 24, 37, 7.
    struct Group {
        std::size_t size;
        std::string_view first, last;
    };
    // The rows must stay in table order, since each group's position follows from the sizes before
    // it: the groups start at 0, 31, 81, 98 and so on.
    const Group groups[] = {
        {31, "edit.undo", "style.update"},
        {50, "page.size", "image.size"},
        {17, "note.footnote", "track.reject_all"},
        {6, "find.run", "doc.compare"},
        {33, "sheet.insert", "fill.auto"},
        {9, "calc.auto", "trace.clear"},
        {29, "number.general", "rules.conditional"},
        {5, "pivot.make", "chart.change"},
        {8, "print.area", "cells.lock"},
        {24, "slide.insert", "remark.delete"},
        {37, "draw.text", "guide.delete"},
        {7, "caption.number", "line.break"},
    };
    // Start of the current group. The first group covers indexes 0 to 30, so "style.update" is
    // expected at 0 + 31 - 1 = 30 and "page.size" at 31.
    std::size_t at = 0;
    for (const Group& g : groups) {
        EXPECT_EQ(table[at].id, g.first);
        EXPECT_EQ(table[at + g.size - 1].id, g.last);
        at += g.size;
    }
    // The sizes must add up to all 256 records. Without this, records after the last listed group
    // would go unnoticed.
    EXPECT_EQ(at, table.size());
}

TEST(CommandTable, CheckKindsAndArgumentShapes) {
    // Indexing the map creates a missing entry as 0, so a check kind that no record uses shows up
    // below as a wrong count.
    std::map<CommandCheck, int> checks;
    int without_args = 0;
    for (const CommandSpec& spec : command_table()) {
        ++checks[spec.check];
        if (spec.args.empty()) ++without_args;
        // The conditional expression in the loop picks one of these two flags and sets it, so
        // afterwards they tell which sorts of argument the record has.
        bool borders = false, values = false;
        // Argument names become the keys of one JSON object, so a name repeated within a record
        // would give a duplicate key. Different records may use the same name.
        std::set<std::string_view> names;
        for (const ArgSpec& arg : spec.args) {
            EXPECT_TRUE(names.insert(arg.name).second) << spec.id << " repeats " << arg.name;
            EXPECT_FALSE(arg.name.empty()) << spec.id;
            (arg.kind == ArgKind::BorderLine ? borders : values) = true;
            if (arg.kind == ArgKind::Integer) {
                EXPECT_LE(arg.min, arg.max) << spec.id << " " << arg.name;
                std::set<std::string_view> types = {"long", "short", "unsigned short", "uint32"};
                EXPECT_TRUE(types.contains(arg.uno_type)) << spec.id << " " << arg.name;
            } else {
                // The other kinds each have a fixed JSON type, so only Integer records carry a
                // type name of their own.
                EXPECT_TRUE(arg.uno_type.empty()) << spec.id << " " << arg.name;
            }
        }
        // A record has either border lines or values, never both. That is why a border record can
        // be called with an empty value list.
        EXPECT_FALSE(borders && values) << spec.id << " mixes border lines and values";
    }
    // The seven counts add up to 256. Changing the check of one record therefore alters two of
    // them, one down and one up.
    EXPECT_EQ(checks[CommandCheck::Succeeds], 29);
    EXPECT_EQ(checks[CommandCheck::UndoMoves], 2);
    EXPECT_EQ(checks[CommandCheck::StateShows], 5);
    EXPECT_EQ(checks[CommandCheck::Undoable], 195);
    EXPECT_EQ(checks[CommandCheck::StyleListed], 1);
    EXPECT_EQ(checks[CommandCheck::CropMode], 1);
    EXPECT_EQ(checks[CommandCheck::Reported], 23);
    // Counts records with no arguments at all. Border records are not among them, although they
    // take no values either.
    EXPECT_EQ(without_args, 133);
}

TEST(CommandTable, RecordsSpotChecked) {
    const CommandSpec& replace = spec_of("find.replace");
    EXPECT_EQ(replace.uno, ".uno:ExecuteSearch");
    EXPECT_EQ(replace.check, CommandCheck::Reported);
    // Fatal, because the lines below index up to args[6].
    ASSERT_EQ(replace.args.size(), 7u);
    EXPECT_EQ(replace.args[0].kind, ArgKind::SearchText);
    EXPECT_EQ(replace.args[2].name, "SearchItem.Command");
    EXPECT_EQ(replace.args[2].min, 2);
    EXPECT_EQ(replace.args[2].max, 3);
    EXPECT_EQ(replace.args[2].uno_type, "unsigned short");
    EXPECT_EQ(replace.args[6].name, "SearchItem.ReplaceString");

    const CommandSpec& accept = spec_of("track.accept");
    ASSERT_EQ(accept.args.size(), 1u);
    // This is 2^32 - 1, the largest uint32. The bound is kept in a signed 64-bit field, so it
    // stays positive.
    EXPECT_EQ(accept.args[0].max, 4294967295);
    EXPECT_EQ(accept.args[0].uno_type, "uint32");

    EXPECT_EQ(spec_of("format.font").args[0].kind, ArgKind::FontName);
    EXPECT_EQ(spec_of("format.font").check, CommandCheck::StateShows);
    EXPECT_EQ(spec_of("style.new").check, CommandCheck::StyleListed);
    EXPECT_EQ(spec_of("image.crop").check, CommandCheck::CropMode);
    EXPECT_EQ(spec_of("edit.redo").check, CommandCheck::UndoMoves);
    EXPECT_EQ(spec_of("cell.goto").check, CommandCheck::Succeeds);
    // Only ids are unique. Two ids may lead to the same UNO command, so a record cannot be looked
    // up by its `uno` text.
    EXPECT_EQ(spec_of("rows.insert_above").uno, spec_of("table.row_above").uno);
    EXPECT_EQ(spec_of("object.lock").uno, ".uno:TransformDialog");
}

TEST(CommandTable, OnlyTheNumberedItemRecordsCanNeedARevision) {
    std::set<std::string_view> expected = {"paragraph.tab", "table.border",  "sheet.insert", "sheet.rename",
                                           "sheet.move",    "sheet.delete",  "sheet.hide",   "data.dedupe",
                                           "notes.set",     "object.select", "guide.move",   "guide.delete"};
    std::set<std::string_view> found;
    for (const CommandSpec& spec : command_table()) {
        // Any in-range value other than -1 asks for the check; min is such a value unless it is -1.
        Values values;
        for (const ArgSpec& arg : spec.args) {
            // A BorderLine consumes no value, so adding one here would shift the values that
            // follow against their arguments.
            if (arg.kind == ArgKind::BorderLine) continue;
            // The "x" need not be valid for its kind, because needs_revision_check is called here
            // directly, without build_command_arguments having validated the values.
            values.push_back(arg.kind == ArgKind::Integer ? std::to_string(arg.min == -1 ? 0 : arg.min)
                                                          : "x");
        }
        if (needs_revision_check(spec, values)) found.insert(spec.id);
    }
    // Comparing whole sets catches both a record that stopped asking for the check and a new one
    // that started to.
    EXPECT_EQ(found, expected);
}

TEST(FindCommand, MatchesExactlyOrFails) {
    auto found = find_command("table.insert");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ((*found)->uno, ".uno:InsertTable");

    // Covers a different case, a space on either side and a mere prefix of an id: the lookup
    // neither folds case, trims nor completes.
    for (std::string_view id : {"Table.insert", "table.insert ", " table.insert", "table", ""}) {
        auto missing = find_command(id);
        ASSERT_FALSE(missing.has_value()) << id;
        EXPECT_EQ(missing.error().kind, vorn::ErrorKind::InvalidInput);
        EXPECT_EQ(missing.error().message, "no command " + std::string(id));
    }
}

// One row of the parameterized test. `ok` decides how `expected` is read, so a failing row holds
// the full message, not a part of it.
struct BuildCase {
    std::string id;
    Values values;
    std::string expected;  // the JSON, or the failure text
    bool ok;
};

class BuildArguments : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildArguments, ValidatesAndTypes) {
    const BuildCase& c = GetParam();
    auto built = build_command_arguments(spec_of(c.id), c.values);
    if (c.ok) {
        ASSERT_TRUE(built.has_value()) << built.error().message;
        // The outer result says that validation passed, the inner optional that there is JSON.
        // Rows marked ok need both, so a record without arguments cannot be an ok row.
        ASSERT_TRUE(built->has_value());
        EXPECT_EQ(**built, c.expected);
    } else {
        ASSERT_FALSE(built.has_value()) << built->value_or("no arguments");
        EXPECT_EQ(built.error().kind, vorn::ErrorKind::InvalidInput);
        EXPECT_EQ(built.error().message, c.expected);
    }
}

// Puts the text in unchanged. The row "01.00" therefore shows that a valid number is sent as it
// was typed, not normalised to "1".
std::string size_json(std::string_view v) {
    return R"({"FontHeight.Height":{"type":"float","value":")" + std::string(v) + R"("}})";
}

std::string table_json(std::string_view cols, std::string_view rows) {
    return R"({"Columns":{"type":"unsigned short","value":")" + std::string(cols) +
           R"("},"Rows":{"type":"unsigned short","value":")" + std::string(rows) + R"("}})";
}

// The rows separate four failures. Blank text counts as missing; a wrong form, such as four whole
// digits or three decimals, is not a plain decimal; 0.95 and 999.05 have the form but miss the
// range; 12.53 is in range but off the grid, as 1253 hundredths is not a multiple of 5, while 1255
// is. Surrounding spaces are not trimmed away, so " 12" fails.
INSTANTIATE_TEST_SUITE_P(
    Floats, BuildArguments,
    testing::Values(
        BuildCase{"format.size", {"12"}, size_json("12"), true},
        BuildCase{"format.size", {"12.5"}, size_json("12.5"), true},
        BuildCase{"format.size", {"12.55"}, size_json("12.55"), true},
        BuildCase{"format.size", {"1"}, size_json("1"), true},
        BuildCase{"format.size", {"999"}, size_json("999"), true},
        BuildCase{"format.size", {"01.00"}, size_json("01.00"), true},
        BuildCase{"format.size", {"12.53"}, "FontHeight.Height takes 0.05 steps: 12.53", false},
        BuildCase{"format.size", {"0.95"}, "FontHeight.Height is out of 1..999: 0.95", false},
        BuildCase{"format.size", {"999.05"}, "FontHeight.Height is out of 1..999: 999.05", false},
        BuildCase{"format.size", {"1000"}, "FontHeight.Height is not a plain decimal: 1000", false},
        BuildCase{"format.size", {"12."}, "FontHeight.Height is not a plain decimal: 12.", false},
        BuildCase{"format.size", {".5"}, "FontHeight.Height is not a plain decimal: .5", false},
        BuildCase{"format.size", {"+12"}, "FontHeight.Height is not a plain decimal: +12", false},
        BuildCase{"format.size", {"12,5"}, "FontHeight.Height is not a plain decimal: 12,5", false},
        BuildCase{"format.size", {" 12"}, "FontHeight.Height is not a plain decimal:  12", false},
        BuildCase{"format.size", {"1e2"}, "FontHeight.Height is not a plain decimal: 1e2", false},
        BuildCase{"format.size", {"12.125"}, "FontHeight.Height is not a plain decimal: 12.125", false},
        BuildCase{"format.size", {"1.2.3"}, "FontHeight.Height is not a plain decimal: 1.2.3", false},
        BuildCase{"format.size", {""}, "format.size needs FontHeight.Height", false},
        BuildCase{"format.size", {" \t"}, "format.size needs FontHeight.Height", false}));

// A number too large for 64 bits, such as the twenty nines, is reported as not whole, while the
// smallest 64-bit value still parses and fails on the range. 4294967296 is one above its bound and
// must be refused, not wrapped to 0. Signs and leading zeros are accepted and sent as typed. Too
// few values gives the "takes" message, a blank one the "needs" message.
INSTANTIATE_TEST_SUITE_P(
    Integers, BuildArguments,
    testing::Values(
        BuildCase{"table.insert", {"3", "4"}, table_json("3", "4"), true},
        BuildCase{"table.insert", {"+3", "007"}, table_json("+3", "007"), true},
        BuildCase{"table.insert", {"99", "999"}, table_json("99", "999"), true},
        BuildCase{"table.insert", {"0", "4"}, "Columns is out of 1..99: 0", false},
        BuildCase{"table.insert", {"100", "4"}, "Columns is out of 1..99: 100", false},
        BuildCase{"table.insert", {"3", "1000"}, "Rows is out of 1..999: 1000", false},
        BuildCase{"table.insert", {"3.0", "4"}, "Columns is not a whole number: 3.0", false},
        BuildCase{"table.insert", {"-", "4"}, "Columns is not a whole number: -", false},
        BuildCase{"table.insert", {"+-3", "4"}, "Columns is not a whole number: +-3", false},
        BuildCase{"table.insert", {"3 ", "4"}, "Columns is not a whole number: 3 ", false},
        BuildCase{"table.insert",
                  {"99999999999999999999", "4"},
                  "Columns is not a whole number: 99999999999999999999",
                  false},
        BuildCase{"table.insert", {"3", ""}, "table.insert needs Rows", false},
        BuildCase{"table.insert", {"3"}, "table.insert takes 2 values", false},
        BuildCase{
            "format.highlight", {"-1"}, R"({"CharBackColor.Color":{"type":"long","value":"-1"}})", true},
        BuildCase{"format.color", {"-1"}, "FontColor.Color is out of 0..16777215: -1", false},
        BuildCase{"track.accept",
                  {"4294967295"},
                  R"({"AcceptTrackedChange":{"type":"uint32","value":"4294967295"}})",
                  true},
        BuildCase{
            "track.accept", {"4294967296"}, "AcceptTrackedChange is out of 1..4294967295: 4294967296", false},
        BuildCase{"object.x",
                  {"-9223372036854775808"},
                  "TransformPosX is out of -1000000..1000000: -9223372036854775808",
                  false},
        BuildCase{"page.columns", {"2"}, R"({"PageColumnType":{"type":"short","value":"2"}})", true}));

// Trimming only decides whether a text is blank: " DejaVu Sans " keeps its spaces in the JSON.
// Search texts skip even that test, so "cell.enter" accepts two spaces. Quotes, backslashes and
// control characters are escaped, while other UTF-8 text passes through as it is. The border
// record has arguments but still takes 0 values.
INSTANTIATE_TEST_SUITE_P(
    TextsAndBooleans, BuildArguments,
    testing::Values(
        BuildCase{"header.on", {"true"}, R"({"SwPageHeaderItem":{"type":"boolean","value":"true"}})", true},
        BuildCase{"header.on", {"false"}, R"({"SwPageHeaderItem":{"type":"boolean","value":"false"}})", true},
        BuildCase{"header.on", {"True"}, "SwPageHeaderItem is not true or false: True", false},
        BuildCase{"header.on", {"1"}, "SwPageHeaderItem is not true or false: 1", false},
        BuildCase{"header.on", {" "}, "header.on needs SwPageHeaderItem", false},
        BuildCase{"format.font",
                  {" DejaVu Sans "},
                  R"({"CharFontName.FamilyName":{"type":"string","value":" DejaVu Sans "}})",
                  true},
        BuildCase{"format.font", {"\u3000\u00a0"}, "format.font needs CharFontName.FamilyName", false},
        BuildCase{"comment.insert",
                  {"say \"hi\"\\\n\x01 ünï"},
                  R"({"Text":{"type":"string","value":"say \"hi\"\\\n\u0001 ünï"}})",
                  true},
        BuildCase{"comment.insert", {"\n"}, "comment.insert needs Text", false},
        BuildCase{"cell.enter", {"  "}, R"({"StringName":{"type":"string","value":"  "}})", true},
        BuildCase{"find.run",
                  {"", "false", "0", "0", "0", "1"},
                  R"({"SearchItem.SearchString":{"type":"string","value":""},)"
                  R"("SearchItem.Backward":{"type":"boolean","value":"false"},)"
                  R"("SearchItem.Command":{"type":"unsigned short","value":"0"},)"
                  R"("SearchItem.TransliterateFlags":{"type":"long","value":"0"},)"
                  R"("SearchItem.SearchFlags":{"type":"long","value":"0"},)"
                  R"("SearchItem.AlgorithmType2":{"type":"short","value":"1"}})",
                  true},
        // The first bad value in table order is the one reported.
        BuildCase{"find.run",
                  {"x", "no", "9", "0", "0", "1"},
                  "SearchItem.Backward is not true or false: no",
                  false},
        BuildCase{"edit.undo", {"1"}, "edit.undo takes 0 values", false},
        BuildCase{"table.borders_all", {"1"}, "table.borders_all takes 0 values", false}));

// Success with an empty optional is a different outcome from failure, and the parameterized test
// cannot express it, so it is checked here.
TEST(BuildArgumentsShape, NoArgumentsOnlyForRecordsWithoutArgs) {
    auto undo = build_command_arguments(spec_of("edit.undo"), {});
    ASSERT_TRUE(undo.has_value());
    EXPECT_FALSE(undo->has_value());
}

// Builds the expected JSON for one line: six numbers, of which the third and sixth depend on
// `drawn`. A drawn line gives 0, 0, 18, 0, 0, 18 and a removed one six zeros.
std::string border_json(std::string_view name, bool drawn) {
    std::string w = drawn ? "18" : "0";
    std::string out = "\"" + std::string(name) + R"(":{"type":"[]any","value":[)";
    for (const std::string& t :
         {std::string("0"), std::string("0"), w, std::string("0"), std::string("0"), w}) {
        out += R"({"type":"long","value":")" + t + "\"},";
    }
    // Each entry was added with a comma after it. Overwriting the last comma closes the list
    // without a special case in the loop.
    out.back() = ']';
    return out + "}";
}

TEST(BuildArgumentsShape, BorderLinesAreConstants) {
    struct Case {
        std::string_view id;
        bool outer, inner;
    };
    // "cells.borders_outer" is the one row where the flags differ, so it alone would reveal outer
    // and inner lines being swapped.
    for (Case c : {Case{"table.borders_all", true, true}, Case{"table.borders_none", false, false},
                   Case{"cells.borders_all", true, true}, Case{"cells.borders_outer", true, false},
                   Case{"cells.borders_none", false, false}}) {
        auto built = build_command_arguments(spec_of(c.id), {});
        ASSERT_TRUE(built.has_value() && built->has_value()) << c.id;
        // The comparison is on text, so the four outer lines and then the two inner ones must come
        // in exactly this order.
        std::string expected = "{" + border_json("OuterBorder.LeftBorder", c.outer) + "," +
                               border_json("OuterBorder.RightBorder", c.outer) + "," +
                               border_json("OuterBorder.TopBorder", c.outer) + "," +
                               border_json("OuterBorder.BottomBorder", c.outer) + "," +
                               border_json("InnerBorder.Horizontal", c.inner) + "," +
                               border_json("InnerBorder.Vertical", c.inner) + "}";
        EXPECT_EQ(**built, expected) << c.id;
    }
}

// The test for "no item" is made on the text, not the number, which is why "-01" still needs the
// check. With several numbered arguments one is enough: the last "data.dedupe" row has four "-1"
// and a single "0". Plain amounts, as in "table.insert", never count as items.
TEST(NeedsRevisionCheck, OnlyNumberedItemsOtherThanMinusOne) {
    struct Case {
        std::string_view id;
        Values values;
        bool needed;
    };
    const Case cases[] = {
        {"paragraph.tab", {"-1", "100", "false"}, false},
        {"paragraph.tab", {"0", "100", "false"}, true},
        {"paragraph.tab", {"-01", "100", "false"}, true},  // only exactly "-1" means no item
        {"notes.set", {"text", "3"}, true},
        {"notes.set", {"text"}, false},  // pairs only as far as both lists go
        {"sheet.hide", {"0"}, true},
        {"data.dedupe", {"true", "true", "true", "-1", "-1", "-1", "-1", "-1"}, false},
        {"data.dedupe", {"true", "true", "true", "-1", "-1", "-1", "-1", "0"}, true},
        {"format.size", {"12"}, false},
        {"table.insert", {"3", "4"}, false},
        {"object.deselect", {"true"}, false},
    };
    for (const Case& c : cases) {
        // The failure message prints the first value, so each row above needs at least one.
        EXPECT_EQ(needs_revision_check(spec_of(c.id), c.values), c.needed) << c.id << " " << c.values[0];
    }
}

TEST(CollectCommands, KeepsAllOrNothing) {
    std::vector<CommandCall> batch = {{"table.border", {"row", "2", "-300"}}, {"edit.undo", {}}};
    auto collected = collect_commands(batch);
    ASSERT_TRUE(collected.has_value()) << collected.error().message;
    // The collected calls equal the input, ids and value texts alike: validation does not rewrite
    // them.
    EXPECT_EQ(*collected, batch);

    // Two bad calls follow the two good ones. The expected message belongs to the earlier of them,
    // so the batch is checked in order and stops before "no.such" is looked up.
    batch.push_back({"table.border", {"row", "1000", "0"}});
    batch.push_back({"no.such", {}});
    auto refused = collect_commands(batch);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "Index is out of 0..999: 1000");

    // The unknown id comes first here, so its message wins over the surplus value given to
    // "edit.undo".
    auto unknown = collect_commands(std::vector<CommandCall>{{"no.such", {}}, {"edit.undo", {"x"}}});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message, "no command no.such");

    // An empty batch is a success with an empty list, not an error.
    auto empty = collect_commands({});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

// Only the ends are trimmed, so the space inside "a b" stays. White space is recognised as whole
// UTF-8 sequences: U+00A0 is the bytes C2 A0, so a lone A0 or a C2 at the end of the text is kept.
TEST(WhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(white_space::trim(" \t\n a b \r\v\f"), "a b");
    EXPECT_EQ(white_space::trim("\u00a0\u2003x\u3000\u2029"), "x");
    EXPECT_EQ(white_space::trim("\u200bx"), "\u200bx");      // zero width space is not white space
    EXPECT_EQ(white_space::trim("\xa0x\xc2"), "\xa0x\xc2");  // stray bytes are text
    EXPECT_EQ(white_space::trim("\u0085"), "");
    EXPECT_EQ(white_space::trim(""), "");
}

}  // namespace
}  // namespace vorn_lok::commands
