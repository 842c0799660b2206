// The worker's own counts and its reading of flat ODF copies, without the engine (the engine test holds
// the same rules against the engine's own counts).
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "vorn-lok/worker/counts.hpp"
#include "vorn-lok/worker/flat_text.hpp"
#include "vorn-lok/worker/outline.hpp"
#include "vorn-lok/worker/typed_counts.hpp"

namespace {

using namespace vorn_lok::worker;

TEST(OwnCounts, WordsAndCharactersFollowTheEnginesRules) {
    struct Case {
        std::string_view text;
        TextCounts counts;
    };
    const Case cases[] = {
        {"", {0, 0}},
        {"a \u2013 b\u2014c", {3, 7}},             // the dashes separate, and count as characters
        {"e-mail ... !!", {3, 13}},                // punctuation alone is a word
        {"\u6211\u4eec\u3002Hi", {4, 5}},          // each CJK character and mark is a word
        {"\uc548\ub155 x", {3, 4}},                // so is each Hangul syllable
        {"\U0001F44D\U0001F3FD e\u0301", {2, 3}},  // a tone-modified emoji and an accented e are one each
        {"x\ny\tz", {3, 5}},                       // a line break and a tab separate and count
    };
    for (const Case& c : cases) EXPECT_EQ(count_paragraph(c.text), c.counts) << c.text;
    // A selection's lines are paragraphs: their ends count nothing, their leading spaces neither.
    EXPECT_EQ(count_paragraphs("  Intro\none two\n"), (TextCounts{3, 12}));
}

TEST(FlatText, ParagraphsHeadingsAndBookmarksInDocumentOrder) {
    auto text = read_flat_text(
        R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)"
        R"(<text:h text:outline-level="2">  Two   words<text:bookmark text:name="b1"/></text:h>)"
        R"(<text:p>a<text:s text:c="2"/>b<text:tab/>c<text:line-break/>d<text:note><text:note-citation>12)"
        R"(</text:note-citation><text:note-body>
      <text:p>foot</text:p></text:note-body></text:note></text:p>)"
        R"(<text:p><office:annotation><text:p>hidden<text:bookmark text:name="no"/></text:p></office:annotation>)"
        R"(<text:bookmark-start text:name="b2"/>e</text:p></office:text></office:body></office:document>)");
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(text->paragraphs, (std::vector<std::string>{"Two words", "foot", "a  b\tc\nd", "e"}));
    EXPECT_EQ(text->headings, (std::vector<FlatHeading>{{"Two words", 2}}));
    EXPECT_EQ(text->bookmarks, (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(text->citation_characters, 2u);
}

TEST(FlatText, ACopyThatIsNoXmlFailsClearly) {
    auto text = read_flat_text("<office:document><text:p>open");
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().message.starts_with("a bad snapshot: ")) << text.error().message;
}

// A reads view whose jumps and searches answer from a table, recording what was asked.
struct TableView : ReadsView {
    std::map<std::string, TwipRect> marks;
    std::vector<TwipRect> paragraphs;  // the places of whole-paragraph matches, in order
    std::vector<std::string> asked;
    std::optional<TwipRect> jump_to_mark(std::string_view mark) override {
        asked.push_back("jump " + std::string(mark));
        auto it = marks.find(std::string(mark));
        if (it == marks.end()) return std::nullopt;
        return it->second;
    }
    std::optional<TwipRect> find_paragraph(std::string_view text) override {
        asked.push_back("find " + std::string(text));
        if (paragraphs.empty()) return std::nullopt;
        TwipRect at = paragraphs.front();
        paragraphs.erase(paragraphs.begin());
        return at;
    }
};

TEST(OwnOutline, RepeatedTextsAreSearchedOnwardAndUnplacedHeadingsLeftOut) {
    TableView view;
    view.marks = {{"One|outline", {10, 100, 0, 20}}, {"Fielded|outline", {10, 900, 0, 20}}};
    view.paragraphs = {{10, 300, 50, 20}, {10, 700, 50, 20}};
    std::vector<FlatHeading> heads = {{"One", 1}, {"Intro", 2}, {"", 2}, {"Intro", 2}, {"Gone", 1}};
    auto placed = place_headings(heads, view);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[1].rect, (TwipRect{10, 300, 0, 20})) << "a search's place is the heading's start";
    EXPECT_EQ(placed[2].rect, (TwipRect{10, 700, 0, 20}));
    EXPECT_EQ(view.asked, (std::vector<std::string>{"jump One|outline", "find Intro", "find Intro",
                                                    "jump Gone|outline", "find Gone"}));
}

TEST(OwnOutline, TheCurrentHeadingIsTheLastThatStartsOnOrAboveTheCursorsLine) {
    std::vector<PlacedHeading> heads = {{{"A", 1}, {10, 100, 0, 20}}, {{"B", 2}, {10, 500, 0, 20}}};
    auto current = [&](std::optional<TwipRect> cursor) {
        auto json = nlohmann::json::parse(outline_json(heads, cursor));
        std::vector<bool> flags;
        for (const auto& e : json["outline"]) flags.push_back(e["current"].get<bool>());
        return flags;
    };
    EXPECT_EQ(current(TwipRect{10, 50, 0, 20}), (std::vector<bool>{false, false})) << "before the first";
    EXPECT_EQ(current(TwipRect{400, 100, 0, 20}), (std::vector<bool>{true, false})) << "in the heading";
    EXPECT_EQ(current(TwipRect{10, 499, 0, 20}), (std::vector<bool>{true, false})) << "in its body";
    EXPECT_EQ(current(TwipRect{10, 9000, 0, 20}), (std::vector<bool>{false, true}));
    EXPECT_EQ(current(std::nullopt), (std::vector<bool>{false, false})) << "no cursor";
    EXPECT_EQ(outline_json(heads, std::nullopt),
              R"({"outline":[{"text":"A","level":0,"rect":"10, 100, 0, 20","current":false},)"
              R"({"text":"B","level":1,"rect":"10, 500, 0, 20","current":false}]})");
}

TEST(TypedCounts, OnlyTypingOnTopOfTheKeptHistoryCounts) {
    using Steps = std::vector<vorn_lok::events::UndoAction>;
    const vorn_lok::events::UndoAction ab{"Typing: ab", "t1"}, abc{"Typing: abc", "t1"}, x{"Typing: x", "t2"},
        del{"Delete: b", "t3"}, note{"Insert footnote", "t4"}, old{"Apply attributes", "t0"};
    struct Case {
        Steps before, after;
        bool can_redo;
        bool typing;
    };
    const Case cases[] = {
        {{ab, old}, {abc, old}, false, true},        // typing went on in its step
        {{ab, old}, {x, ab, old}, false, true},      // a new typing step
        {{ab, old}, {del, ab}, false, true},         // a deletion; the oldest step dropped off
        {{}, {x}, false, true},                      // the first step
        {{ab, old}, {abc, old}, true, false},        // something can be redone: an undo happened
        {{ab, old}, {note, ab, old}, false, false},  // not typing
        {{ab}, {x, note, ab}, false, false},         // typing on top of a step the kept history lacks
        {{ab, old}, {abc}, false, false},            // a step went
        {{old}, {abc, note}, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moved_by_typing(c.before, c.after, c.can_redo), c.typing)
            << c.before.size() << " -> " << c.after.front().comment;
}

TEST(TypedCounts, CountsMoveByTheParagraphsThatChanged) {
    TextCounts before{5, 20};
    // "one two" became "one new two"; a line break inside a paragraph is a "\n", not an end.
    EXPECT_EQ(counts_after_typing(before, "Head\rone two\ra\nb", "Head\rone new two\ra\nb"),
              (TextCounts{6, 24}));
    EXPECT_EQ(counts_after_typing(before, "Head\ra\nb", "Head\ra\nbc"), (TextCounts{5, 21}));
    EXPECT_EQ(counts_after_typing(before, "a\rb", "a\rb"), before);
    // A paragraph that came or went needs a new snapshot.
    EXPECT_EQ(counts_after_typing(before, "one two", "one\rtwo"), std::nullopt);
}

}  // namespace
