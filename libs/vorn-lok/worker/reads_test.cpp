// The worker's own counts and its reading of flat ODF copies, without the engine (the engine test holds
// the same rules against the engine's own counts).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "vorn-lok/worker/flat_text.hpp"
#include "vorn-lok/worker/outline.hpp"
#include "vorn-lok/worker/pushed_counts.hpp"
#include "vorn-lok/worker/typed_edits.hpp"

namespace {

using namespace vorn_lok::worker;

// Each pushed text must read back as a flag for the selection, a word count and a character count.
// "68,200 words" gives 68200, and the separator may be a comma, a dot or a no-break space, even
// two different ones in the same text. A separator counts only with three digits after it, so
// "1,23 words" is refused instead of being read as 123.
TEST(PushedCounts, TheEnginesCountTextsReadAsCounts) {
    struct Case {
        std::string_view state;
        // No value here marks a text that must be refused, which is not the same as a count of
        // zero: "0 words, 0 characters" is a valid reading.
        std::optional<PushedCount> count;
    };
    const Case cases[] = {
        {"9 words, 42 characters", PushedCount{false, 9, 42}},
        {"1 word, 1 character", PushedCount{false, 1, 1}},
        {"0 words, 0 characters", PushedCount{false, 0, 0}},
        {"Selected: 2 words, 10 characters", PushedCount{true, 2, 10}},
        {"68,200 words, 1,234,567 characters", PushedCount{false, 68200, 1234567}},  // thousands separators
        {"68.200 words, 1\u00a0234 characters", PushedCount{false, 68200, 1234}},
        {"1,23 words, 4 characters", std::nullopt},  // no group of three after the separator
        {"9 words", std::nullopt},
        {"words, characters", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The result is turned into an optional so that one comparison covers both outcomes. The
        // error is looked at only for a refused text and must quote that text whole; for the empty
        // text the message ends right after the colon and space.
        auto read = read_pushed_count(c.state);
        EXPECT_EQ(read ? std::optional(*read) : std::nullopt, c.count) << c.state;
        if (!read) {
            EXPECT_EQ(read.error().message, fmt::format("not a word count: {}", c.state));
        }
    }
}

// The second argument is the last count text for the whole document. A count of the whole document
// needs none and sets the selection to zeros, while a selection's count fills only its own half
// and takes the document's half from that argument.
TEST(PushedCounts, ASelectionsCountKeepsTheDocumentsLastCount) {
    // On a failure, value_or gives an empty string, so the comparison reports a mismatch and no
    // missing value is read.
    EXPECT_EQ(pushed_statistics("9 words, 42 characters", std::nullopt).value_or(""),
              R"({"document":{"words":9,"characters":42},"selection":{"words":0,"characters":0}})");
    EXPECT_EQ(pushed_statistics("Selected: 2 words, 10 characters", "9 words, 42 characters").value_or(""),
              R"({"document":{"words":9,"characters":42},"selection":{"words":2,"characters":10}})");
    // With no earlier document count the call must fail: the selection's 2 words say nothing about
    // the document's total.
    auto alone = pushed_statistics("Selected: 2 words, 10 characters", std::nullopt);
    ASSERT_FALSE(alone);
    EXPECT_EQ(alone.error().message, "the kernel has counted only the selection so far");
}

TEST(FlatText, HeadingsInDocumentOrder) {
    // The adjacent literals join into one document. The line break after the opening note body tag
    // lies inside a raw string, so that white space is part of the input. Around the one heading
    // stand a note, tabs, spaces, line breaks, bookmarks and a comment, none of which may add a
    // heading.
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
    // The heading's leading blanks go and its inner run of three becomes one, so "  Two   words"
    // reads as "Two words"; the bookmark inside it adds nothing. The level stays as the copy
    // writes it, counted from 1.
    EXPECT_EQ(text->headings, (std::vector<FlatHeading>{{"Two words", 2}}));
}

// Both the word count and the character count must be there and be numbers, or the copy has no
// stored counts at all. A word count of 12 alone gives nothing, and so does "many" beside a good
// character count. Zeros are real counts and are kept.
TEST(FlatText, TheStoredCountsAreReadFromTheCopysStatistics) {
    const std::string head =
        R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"><office:meta>)";
    const std::string tail = "</office:meta><office:body><office:text/></office:body></office:document>";
    struct Case {
        std::string statistic;
        std::optional<StoredCount> counts;
    };
    const Case cases[] = {
        {R"(<meta:document-statistic meta:paragraph-count="3" meta:word-count="55500" )"
         R"(meta:character-count="279390"/>)",
         StoredCount{55500, 279390}},
        {R"(<meta:document-statistic meta:word-count="0" meta:character-count="0"/>)", StoredCount{0, 0}},
        {R"(<meta:document-statistic meta:word-count="12"/>)", std::nullopt},
        {R"(<meta:document-statistic meta:word-count="many" meta:character-count="3"/>)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The statistic is set between a fixed head and tail. Reading must succeed in each case,
        // since a missing or unreadable statistic leaves the counts empty and does not spoil the
        // rest of the copy.
        auto text = read_flat_text(head + c.statistic + tail);
        ASSERT_TRUE(text) << text.error().message;
        EXPECT_EQ(text->counts, c.counts) << c.statistic;
    }
}

// Typing makes a heading only from a paragraph that has an outline level or from a style that a new
// paragraph takes (Enter gives it the next style): the copy tells whether any such style is in reach.
TEST(FlatText, TypingMakesNoHeadingWhenNoStyleInReachHasAnOutlineLevel) {
    // Builds a flat copy around three fixed paragraph styles: the first placeholder takes further
    // styles, the second the body. Heading_20_1 is defined in each case, so the cases also show
    // that a heading style merely being defined does not count; a paragraph has to reach it.
    auto copy = [](std::string_view styles, std::string_view body) {
        return fmt::format(
            R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
            R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
            R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:styles>)"
            R"(<style:style style:name="Standard" style:family="paragraph"/>)"
            R"(<style:style style:name="Heading_20_1" style:family="paragraph" )"
            R"(style:default-outline-level="1" style:next-style-name="Text_20_body"/>)"
            R"(<style:style style:name="Text_20_body" style:family="paragraph" style:parent-style-name="Standard"/>)"
            R"({}</office:styles><office:body><office:text>{}</office:text></office:body></office:document>)",
            styles, body);
    };
    struct Case {
        std::string_view what;
        std::string styles;
        std::string body;
        // True is the promise that typing cannot make a heading, so doubt has to give false: a
        // paragraph whose style the copy does not define gives false, although nothing shows an
        // outline level.
        bool no_heading;
    };
    // A style reaches an outline level by its own attribute, through its parent or through its
    // next style. Lead has no level itself, but its next style Heading_20_1 has level 1, so the
    // answer is false; P1 gets there through its parent. An empty level counts as none. Styles are
    // looked up by family as well as by name, so the text style T1 with level 1 does not affect
    // the paragraph style T1. A heading element gives false even when empty, hidden or inside a
    // comment.
    const Case cases[] = {
        {"plain paragraphs, an unused heading style", "",
         R"(<text:p text:style-name="Standard">a</text:p><text:p text:style-name="Text_20_body">b</text:p>)",
         true},
        {"a paragraph without a style name takes the default one", "", "<text:p>a</text:p>", true},
        {"a heading", "", R"(<text:h text:outline-level="1">A</text:h><text:p text:style-name="Standard"/>)",
         false},
        {"an empty heading", "", R"(<text:h text:style-name="Heading_20_1"/>)", false},
        {"a heading in a hidden section", "",
         R"(<text:section text:name="S" text:display="none"><text:h>H</text:h></text:section>)", false},
        {"a heading in a comment", "",
         R"(<text:p><office:annotation><text:h>H</text:h></office:annotation>x</text:p>)", false},
        {"a style whose next style is a heading style",
         R"(<style:style style:name="Lead" style:family="paragraph" style:next-style-name="Heading_20_1"/>)",
         R"(<text:p text:style-name="Lead">a</text:p>)", false},
        {"an automatic style under a heading style",
         R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Heading_20_1"/>)",
         R"(<text:p text:style-name="P1">a</text:p>)", false},
        {"an automatic style with an outline level of its own",
         R"(<style:style style:name="P2" style:family="paragraph" style:default-outline-level="3"/>)",
         R"(<text:p text:style-name="P2"/>)", false},
        {"an outline level of none",
         R"(<style:style style:name="P3" style:family="paragraph" style:default-outline-level=""/>)",
         R"(<text:p text:style-name="P3">a</text:p>)", true},
        {"a style the copy does not define", "", R"(<text:p text:style-name="Unknown">a</text:p>)", false},
        {"a text style of the same name is no paragraph style",
         R"(<style:style style:name="T1" style:family="text" style:default-outline-level="1"/>)"
         R"(<style:style style:name="T1" style:family="paragraph"/>)",
         R"(<text:p text:style-name="T1">a</text:p>)", true},
    };
    for (const Case& c : cases) {
        auto text = read_flat_text(copy(c.styles, c.body));
        ASSERT_TRUE(text) << c.what << ": " << text.error().message;
        EXPECT_EQ(text->typing_makes_no_heading, c.no_heading) << c.what;
    }
}

// The body's paragraphs, which the plain text shows one for one; a paragraph in the body's notes, tables or
// frames, which the plain text shows otherwise, leaves the list empty, and so does a heading outside the
// body, which it does not show. A header's or a footer's paragraph is no paragraph of the list.
TEST(FlatText, TheBodysParagraphsAreListedWithTheirHeadings) {
    using Listed = std::vector<std::optional<std::size_t>>;
    // The list has one entry for each body paragraph: the heading's index in the list of headings,
    // counted from 0, or no value for a paragraph that is not a listed heading. An empty list
    // means that the paragraphs cannot be matched one for one with the plain text.
    struct Case {
        std::string_view name;
        std::string master;  // the footer's content
        std::string body;
        Listed paragraphs;
    };
    // In the first case "One" is heading 0 and "Two" is heading 1. The hidden heading between them
    // keeps its place in the list but has no value, so it does not move the index of "Two". The
    // comment's paragraph gets no entry, which leaves five. A plain footer paragraph changes
    // nothing, but a heading in the footer empties the whole list, as do the frame and the
    // footnote.
    const Case cases[] = {
        {"headings, a hidden one and a comment",
         "",
         "<text:h text:outline-level=\"1\">One</text:h><text:p>body</text:p>"
         "<text:section text:name=\"S\" text:display=\"none\"><text:h "
         "text:outline-level=\"2\">Hidden</text:h></text:section>"
         "<text:p>x<office:annotation><text:p>note</text:p></office:annotation></text:p>"
         "<text:h text:outline-level=\"2\">Two</text:h>",
         {0, std::nullopt, std::nullopt, std::nullopt, 1}},
        {"a footer",
         "<text:p>Page</text:p>",
         "<text:h text:outline-level=\"1\">One</text:h><text:p>b</text:p>",
         {0, std::nullopt}},
        {"a heading in the footer",
         "<text:h text:outline-level=\"1\">Foot</text:h>",
         "<text:p>b</text:p>",
         {}},
        {"a frame",
         "",
         "<text:p>a<draw:frame><draw:text-box><text:p>in a "
         "frame</text:p></draw:text-box></draw:frame></text:p>",
         {}},
        {"a footnote",
         "",
         "<text:p>a<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>n</text:p>"
         "</text:note-body></text:note></text:p>",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string master;
        // The master styles are written only for the cases with footer content; the others go
        // without that element altogether.
        if (!c.master.empty())
            master = "<office:master-styles><style:master-page style:name=\"Standard\"><style:footer>" +
                     c.master + "</style:footer></style:master-page></office:master-styles>";
        auto text = read_flat_text(
            R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
            R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
            R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
            R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)" +
            master + "<office:body><office:text>" + c.body +
            "</office:text></office:body></office:document>");
        ASSERT_TRUE(text) << text.error().message;
        EXPECT_EQ(text->paragraphs, c.paragraphs);
    }
}

// A carriage return ends a paragraph and does not separate two. So "one\r" is one paragraph, with
// no empty one after it, "\r" is one empty paragraph, and the empty text has none. A line feed is
// a break inside a paragraph and stays in its text.
TEST(TypedEdits, PlainTextParagraphsEndAtEachCarriageReturn) {
    using Views = std::vector<std::string_view>;
    EXPECT_EQ(plain_paragraphs("one\rtwo\nlines\r\rlast"), (Views{"one", "two\nlines", "", "last"}));
    EXPECT_EQ(plain_paragraphs("one\r"), (Views{"one"}));
    EXPECT_EQ(plain_paragraphs("\r"), (Views{""}));
    EXPECT_TRUE(plain_paragraphs("").empty());
}

// Undo lists as the engine writes them, newest first.
std::string undo_list(std::initializer_list<std::pair<std::string_view, std::string_view>> actions) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [comment, time] : actions)
        list.push_back({{"index", std::to_string(list.size())},
                        {"comment", comment},
                        {"viewId", "0"},
                        {"dateTime", time}});
    return nlohmann::json{{"actions", list}}.dump();
}

TEST(TypedEdits, OnlyTypingAndDeletingInsideParagraphsCountAsTyping) {
    // Both starting lists have the same older action at t2 and differ only in the newest one at
    // t3, so that a typing and a deletion can each be seen to go on.
    const std::string before = undo_list({{"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t2"}});
    const std::string after_delete = undo_list({{"Delete \u201cb\u201d", "t3"}, {"New Paragraph", "t2"}});
    // Two undo lists are compared, an earlier and a later one. An action that grows keeps its time
    // and changes its comment, as when "ab" at t3 becomes "abc" at t3; a new action has a time of
    // its own.
    struct Case {
        std::string before;
        std::string now;
        // Inserted means that text was only added, or nothing happened; Edited means that text was
        // also deleted or replaced; Other means that the change cannot be taken as typing inside
        // paragraphs.
        Typed typed;
        std::string_view why;
    };
    // The new actions are those above the earlier list's newest one, and what lies below must
    // still match: t2 turned into t9 gives Other. The oldest may drop off only when a new action
    // has come in, so [t4, t3] after [t3, t2] is typing but [t3] alone is not. Deletions count
    // only when they quote their text. A replacement shown with "..." may hide a paragraph end in
    // the part left out, so it gives Other, while a long typed word does not.
    const Case cases[] = {
        {before, before, Typed::Inserted, "nothing new"},
        {before, undo_list({{"Typing: \u201cabc\u201d", "t3"}, {"New Paragraph", "t2"}}), Typed::Inserted,
         "the typing went on"},
        {before,
         undo_list(
             {{"Typing: \u201cd\u201d", "t4"}, {"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t2"}}),
         Typed::Inserted, "typed elsewhere"},
        {before,
         undo_list({{"Delete \u201cb\u201d", "t5"},
                    {"Replace: \u201cx\u201d \u2192 \u201cy\u201d", "t4"},
                    {"Typing: \u201cab\u201d", "t3"},
                    {"New Paragraph", "t2"}}),
         Typed::Edited, "deleted and replaced"},
        {after_delete, undo_list({{"Delete \u201cbc\u201d", "t3"}, {"New Paragraph", "t2"}}), Typed::Edited,
         "the deletion went on"},
        {before,
         undo_list({{"New Paragraph", "t4"}, {"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t2"}}),
         Typed::Other, "a paragraph made"},
        {before,
         undo_list({{"Delete paragraph", "t4"}, {"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t2"}}),
         Typed::Other, "paragraphs joined"},
        {before,
         undo_list({{"Delete field", "t4"}, {"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t2"}}),
         Typed::Other, "a selection over a paragraph's end deleted"},
        {before, undo_list({{"Paste", "t4"}, {"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t2"}}),
         Typed::Other, "pasted"},
        {before, undo_list({{"Typing: \u201cab\u201d", "t3"}}), Typed::Other, "an older action gone"},
        {before, undo_list({{"Typing: \u201cc\u201d", "t4"}, {"Typing: \u201cab\u201d", "t3"}}),
         Typed::Inserted, "the oldest action dropped off a full list"},
        {before, undo_list({{"New Paragraph", "t4"}, {"Typing: \u201cab\u201d", "t3"}}), Typed::Other,
         "a paragraph made while the oldest dropped off"},
        {before,
         undo_list(
             {{"Typing: \u201cx\u201d", "t5"}, {"Apply Paragraph Styles", "t4"}, {"New Paragraph", "t2"}}),
         Typed::Other, "the newest action is another one"},
        {before, undo_list({{"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t9"}}), Typed::Other,
         "an older action changed"},
        {before, "null", Typed::Other, "no list"},
        {before,
         undo_list(
             {{"Typing: \u201c\r\u201d", "t5"}, {"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t2"}}),
         Typed::Other, "a paragraph end typed"},
        {before,
         undo_list({{"Replace: \u201cx\u201d \u2192 \u201cy\rz\u201d", "t5"},
                    {"Typing: \u201cab\u201d", "t3"},
                    {"New Paragraph", "t2"}}),
         Typed::Other, "a selection replaced with a paragraph end"},
        {before,
         undo_list({{"Replace: \u201cx\u201d \u2192 \u201cabcdefgh...defghij\u201d", "t5"},
                    {"Typing: \u201cab\u201d", "t3"},
                    {"New Paragraph", "t2"}}),
         Typed::Other, "a selection replaced with a text too long to show whole"},
        {before,
         undo_list({{"Typing: \u201cabcdefgh...defghij\u201d", "t5"},
                    {"Typing: \u201cab\u201d", "t3"},
                    {"New Paragraph", "t2"}}),
         Typed::Inserted, "a long word typed"},
        {before,
         undo_list({{"Replace: Paragraphs \u2192 \u201cz\u201d", "t5"},
                    {"Typing: \u201cab\u201d", "t3"},
                    {"New Paragraph", "t2"}}),
         Typed::Edited, "paragraphs replaced: a join, which their number shows"},
        {before,
         undo_list({{"Delete Paragraphs", "t5"}, {"Typing: \u201cab\u201d", "t3"}, {"New Paragraph", "t2"}}),
         Typed::Other, "paragraphs deleted"},
        {R"({"actions": ""})", undo_list({{"Typing: \u201cab\u201d", "t1"}}), Typed::Inserted,
         "the engine's empty list"},
        {R"({"actions": ""})", undo_list({{"Delete \u201ca\u201d", "t1"}}), Typed::Edited,
         "a deletion into the empty list"},
        {R"({"actions": ""})", undo_list({{"New Paragraph", "t1"}}), Typed::Other, "a paragraph into it"},
        {undo_list({{"New Paragraph", "t1"}}), undo_list({{"Typing: \u201cab\u201d", "t1"}}), Typed::Other,
         "the newest action became typing"},
    };
    // The reason is printed with a mismatch, since the lists themselves look much alike.
    for (const Case& c : cases) EXPECT_EQ(typed_since(c.before, c.now), c.typed) << c.why;
}

// The elements are left open, so the parser must refuse the copy. Only the start of the message is
// checked, which leaves the detail after it free to change.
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
        // The map's keys are strings and its default ordering does not look up a view, so the view
        // is copied into a string first.
        auto it = marks.find(std::string(mark));
        if (it == marks.end()) return std::nullopt;
        return it->second;
    }
    // The text asked for does not choose the answer: each call uses up the next place, as a search
    // that goes on from the last match would. When no places are left, nothing is found.
    std::optional<TwipRect> find_paragraph(std::string_view text) override {
        asked.push_back("find " + std::string(text));
        if (paragraphs.empty()) return std::nullopt;
        // The place is copied before the erase, because a reference to the first element would no
        // longer stand for it afterwards.
        TwipRect at = paragraphs.front();
        paragraphs.erase(paragraphs.begin());
        return at;
    }
};

TEST(OwnOutline, RepeatedTextsAreSearchedOnwardAndUnplacedHeadingsLeftOut) {
    TableView view;
    view.marks = {{"One|outline", {10, 100, 0, 20}}, {"Fielded|outline", {10, 900, 0, 20}}};
    view.paragraphs = {{10, 300, 50, 20}, {10, 700, 50, 20}};
    // "One" is found by its mark. "Intro" occurs twice, so its mark could not tell the two apart
    // and both are searched for, giving the places at 300 and 700. The empty heading is skipped
    // without a question. "Gone" has no mark and no place left to find, so three of the five
    // headings are placed.
    std::vector<FlatHeading> heads = {{"One", 1}, {"Intro", 2}, {"", 2}, {"Intro", 2}, {"Gone", 1}};
    auto placed = place_headings(heads, view);
    // The size is asserted because the lines below index into the result.
    ASSERT_EQ(placed.size(), 3u);
    // The match is 50 wide, but the placed heading has width 0 at the same left edge, the same
    // form that a jump to a mark gives.
    EXPECT_EQ(placed[1].rect, (TwipRect{10, 300, 0, 20})) << "a search's place is the heading's start";
    EXPECT_EQ(placed[2].rect, (TwipRect{10, 700, 0, 20}));
    // The order matters as well as the calls: a unique text tries its mark first and is searched
    // for only when that fails, while a repeated one goes straight to the search.
    EXPECT_EQ(view.asked, (std::vector<std::string>{"jump One|outline", "find Intro", "find Intro",
                                                    "jump Gone|outline", "find Gone"}));
}

TEST(OwnOutline, TheCurrentHeadingIsTheLastThatStartsOnOrAboveTheCursorsLine) {
    std::vector<PlacedHeading> heads = {{{"A", 1}, {10, 100, 0, 20}}, {{"B", 2}, {10, 500, 0, 20}}};
    // Runs the outline for one cursor and picks out the current flags in the order of the
    // headings, so each check below shows at once which heading was chosen.
    auto current = [&](std::optional<TwipRect> cursor) {
        auto json = nlohmann::json::parse(outline_json(heads, cursor));
        std::vector<bool> flags;
        for (const auto& e : json["outline"]) flags.push_back(e["current"].get<bool>());
        return flags;
    };
    // Only the second number, the height on the page, decides. With headings at 100 and 500, a
    // cursor at 50 has none, 100 and 499 belong to A, and 9000 belongs to B. The cursor at 400
    // across is still on A's line.
    EXPECT_EQ(current(TwipRect{10, 50, 0, 20}), (std::vector<bool>{false, false})) << "before the first";
    EXPECT_EQ(current(TwipRect{400, 100, 0, 20}), (std::vector<bool>{true, false})) << "in the heading";
    EXPECT_EQ(current(TwipRect{10, 499, 0, 20}), (std::vector<bool>{true, false})) << "in its body";
    EXPECT_EQ(current(TwipRect{10, 9000, 0, 20}), (std::vector<bool>{false, true}));
    EXPECT_EQ(current(std::nullopt), (std::vector<bool>{false, false})) << "no cursor";
    // The whole text is compared, which fixes the order of the keys and the rectangle's form as
    // one string. Levels are written from 0 here, so the heading levels 1 and 2 come out as 0 and
    // 1.
    EXPECT_EQ(outline_json(heads, std::nullopt),
              R"({"outline":[{"text":"A","level":0,"rect":"10, 100, 0, 20","current":false},)"
              R"({"text":"B","level":1,"rect":"10, 500, 0, 20","current":false}]})");
}

}  // namespace
