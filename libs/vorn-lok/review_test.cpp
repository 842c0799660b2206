/*
 * Feeds hand-written JSON and rectangle texts to the review readers and compares the parsed result
 * or the exact error. Failures go through one helper, which expects InvalidData unless told
 * otherwise, except where the parser's own wording ends the message. Messages quote a bad entry as
 * compact JSON with its members in the given order, so the bad entries here are written without
 * spaces and reused as the expected text. Lists that put a good entry before a bad one show that
 * the read fails as a whole.
 */
#include "vorn-lok/review.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn_lok::review {
namespace {

// A failed ASSERT leaves only this helper, not the calling test, so a read that wrongly succeeds
// is reported and the remaining cases still run. The early return also keeps error() from being
// called on a result that holds a value.
template <class T>
void expect_failure(const vorn::Result<T>& r, std::string_view message,
                    vorn::ErrorKind kind = vorn::ErrorKind::InvalidData) {
    ASSERT_FALSE(r.has_value()) << "expected: " << message;
    EXPECT_EQ(r.error().kind, kind);
    EXPECT_EQ(r.error().message, message);
}

TEST(Rectangles, ReadsFourTrimmedIntegers) {
    struct Case {
        std::string_view text;
        TwipRect rect;
    };
    // Blanks and tabs around a number and a leading plus are accepted, and both ends of the signed
    // 32-bit range are read exactly. The smallest value is spelled -2147483647 - 1 because the
    // literal 2147483648 does not fit a 32-bit int.
    for (const Case& c :
         {Case{"1,2,3,4", {1, 2, 3, 4}}, Case{"4148, 2197, 1003, 279", {4148, 2197, 1003, 279}},
          Case{" -5 ,+6,\t0 , 2147483647 ", {-5, 6, 0, 2147483647}},
          Case{"-2147483648,0,0,0", {-2147483647 - 1, 0, 0, 0}}}) {
        auto rect = read_rect(c.text);
        ASSERT_TRUE(rect.has_value()) << c.text;
        EXPECT_EQ(*rect, c.rect) << c.text;
    }
    // Among the refused texts are wrong counts of numbers, empty pieces, a doubled sign, a sign
    // without digits, and 2147483648, one above the 32-bit maximum. The message repeats the input,
    // so for the empty text it ends right after the colon and blank.
    for (std::string_view text : {"", "1,2,3", "1,2,3,4,5", "1,2,,4", "1,2,3,4,", "1,2,3,x", "1,2,3,4.0",
                                  "1,2,3,2147483648", "1,2,3,--4", "1,2,3,+", "EMPTY", "1;2;3;4"}) {
        expect_failure(read_rect(text), "a bad rectangle: " + std::string(text));
    }
}

TEST(Rectangles, PageRectsSkipEmptyPieces) {
    // The semicolon after the last rectangle leaves an empty piece, which adds no page: two
    // rectangles come back, not three.
    auto rects = read_page_rects("284, 284, 12240, 15840; 284, 16408, 12240, 15840;");
    ASSERT_TRUE(rects.has_value()) << rects.error().message;
    EXPECT_EQ(*rects, (std::vector<TwipRect>{{284, 284, 12240, 15840}, {284, 16408, 12240, 15840}}));

    auto none = read_page_rects(" ; ;");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    // Only the bad piece is quoted, and the good rectangle before it is not returned.
    expect_failure(read_page_rects("1,2,3,4;1,2,3,4,5"), "a bad page rect: 1,2,3,4,5",
                   vorn::ErrorKind::Other);
}

// A complete, valid entry, also placed in front of the bad ones in the failure test.
constexpr std::string_view kComment =
    R"({"id":7,"parentId":0,"author":"Bob","html":"<p>one</p><p>two</p>","resolved":"false",)"
    R"("dateTime":"2024-01-02T03:04:05","anchorPos":"1440, 2880, 0, 0","textRange":"ignored"})";

TEST(Comments, ReadsEntriesInOrder) {
    std::string json = R"({"comments":[)" + std::string(kComment) +
                       R"(,{"id":8,"parentId":7,"author":"Ann","html":"ok","resolved":"true",)"
                       R"("dateTime":"","anchorPos":"0,0,0,0"}]})";
    auto comments = read_comments(json);
    ASSERT_TRUE(comments.has_value()) << comments.error().message;
    ASSERT_EQ(comments->size(), 2u);
    // The numeric ids come back as decimal text. The end of the last paragraph adds nothing, so
    // two paragraphs are joined by a single newline.
    EXPECT_EQ((*comments)[0],
              (CommentEntry{"7", "0", "Bob", "one\ntwo", false, "2024-01-02T03:04:05", {1440, 2880, 0, 0}}));
    EXPECT_EQ((*comments)[1].parent_id, "7");
    EXPECT_TRUE((*comments)[1].resolved);

    auto empty = read_comments(R"({"comments":[]})");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST(Comments, TheShapeOfTheEngine) {
    // As the engine answers for a comment and its reply: the paragraphs as "html" divs with entities, and
    // members the reader does not use ("textRange", "layoutStatus").
    auto comments = read_comments(
        R"({ "comments": [ { "id": 1, "parentId": 0, "author": "Cara Example", "html": "<div>First &lt;note&gt; )"
        R"(&amp; more<\/div><div>second line<\/div>", "resolved": "false", "dateTime": "2024-03-04T05:06:07", )"
        R"("anchorPos": "3050, 1418, 1, 276", "textRange": "1931, 1418, 1119, 275", "layoutStatus": 1}, )"
        R"({ "id": 2, "parentId": 1, "author": "Dan Example", "html": "<div>a reply<\/div>", "resolved": "true", )"
        R"("dateTime": "2024-03-05T06:07:08", "anchorPos": "3050, 1418, 1, 276", "textRange": "", )"
        R"("layoutStatus": 1}]})");
    ASSERT_TRUE(comments.has_value()) << comments.error().message;
    // JSON parsing turns the escaped slashes of the closing tags into plain ones before the HTML
    // is read. The first div's end becomes the newline, the last one's is dropped.
    EXPECT_EQ(*comments,
              (std::vector<CommentEntry>{
                  {"1",
                   "0",
                   "Cara Example",
                   "First <note> & more\nsecond line",
                   false,
                   "2024-03-04T05:06:07",
                   {3050, 1418, 1, 276}},
                  {"2", "1", "Dan Example", "a reply", true, "2024-03-05T06:07:08", {3050, 1418, 1, 276}}}));
}

// The flag arrives as text and is matched exactly, case included; other text reads as false and
// does not fail. A real JSON boolean is refused, as the failure test below shows.
TEST(Comments, ResolvedIsTrueOnlyForTheTextTrue) {
    struct Case {
        std::string_view value;
        bool resolved;
    };
    for (const Case& c : {Case{R"("true")", true}, Case{R"("false")", false}, Case{R"("")", false},
                          Case{R"("yes")", false}, Case{R"("TRUE")", false}}) {
        std::string json = R"({"comments":[{"id":1,"parentId":0,"author":"a","html":"","resolved":)" +
                           std::string(c.value) + R"(,"dateTime":"","anchorPos":"0,0,0,0"}]})";
        auto comments = read_comments(json);
        ASSERT_TRUE(comments.has_value()) << c.value;
        EXPECT_EQ((*comments)[0].resolved, c.resolved) << c.value;
    }
}

TEST(Comments, Failures) {
    struct Case {
        std::string entry, member;
    };
    // Each row is valid up to the member it names, which pins the order of the checks: id,
    // parentId, author, html, resolved, dateTime, anchorPos. An id must be a whole number not
    // below 0, and "parent" or "text" does not stand in for "parentId" or "html".
    const Case cases[] = {
        {R"({"parentId":0})", "id"},  // members are checked in order: "id" before "author"
        {R"({"id":"7","parentId":0})", "id"},
        {R"({"id":-7,"parentId":0})", "id"},
        {R"({"id":7.5,"parentId":0})", "id"},
        {R"({"id":7,"parentId":null})", "parentId"},
        {R"({"id":7,"parentId":null,"parent":0})", "parentId"},
        {R"({"id":7,"parent":"0"})", "parentId"},
        {R"({"id":7})", "parentId"},
        {R"({"id":7,"parentId":0,"author":null})", "author"},
        {R"({"id":7,"parentId":0,"author":"a"})", "html"},
        {R"({"id":7,"parentId":0,"author":"a","html":5,"text":"t"})", "html"},
        {R"({"id":7,"parentId":0,"author":"a","html":"","resolved":true})", "resolved"},
        {R"({"id":7,"parentId":0,"author":"a","html":"","resolved":"true","dateTime":1})", "dateTime"},
        {R"({"id":7,"parentId":0,"author":"a","html":"","resolved":"true","dateTime":""})", "anchorPos"},
    };
    for (const Case& c : cases) {
        // With the valid entry first, a reader that returned what it had gathered so far would
        // fail this test.
        std::string json = R"({"comments":[)" + std::string(kComment) + "," + c.entry + "]}";
        expect_failure(read_comments(json), "an entry has no " + c.member + ": " + c.entry);
    }
    // Here anchorPos is present but malformed, so the message has the rectangle reader's wording
    // and quotes the rectangle, not the entry.
    expect_failure(read_comments(R"({"comments":[{"id":1,"parentId":0,"author":"a","html":"","resolved":"",)"
                                 R"("dateTime":"","anchorPos":"1,2,3"}]})"),
                   "a bad rectangle: 1,2,3");
    // A missing list and a list that is no array give the same message.
    expect_failure(read_comments(R"({"redlines":[]})"), "the list has no comments");
    expect_failure(read_comments(R"({"comments":{}})"), "the list has no comments");
    auto broken = read_comments(R"({"comments":[)");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().kind, vorn::ErrorKind::InvalidData);
    // The JSON parser's own text follows this prefix, so only the start is compared.
    EXPECT_TRUE(broken.error().message.starts_with("a bad kernel list: "));
}

// Builds an answer with one tracked change around the given range. The text is pasted in
// unescaped, so it must hold no quotes or backslashes.
std::string redline(std::string_view text_range) {
    return R"({"redlines":[{"index":1,"author":"Ann","type":"Insert","comment":"","description":"Insert “x”",)"
           R"("dateTime":"2024-01-02T03:04:05","textRange":")" +
           std::string(text_range) + R"("}]})";
}

TEST(Redlines, FirstRectangleOfTheRange) {
    // The shape the engine answers with.
    auto one = read_redlines(redline("4148, 2197, 1003, 279"));
    ASSERT_TRUE(one.has_value()) << one.error().message;
    EXPECT_EQ((*one)[0], (RedlineEntry{TwipRect{4148, 2197, 1003, 279}, 1, "Ann", "Insert", "Insert “x”",
                                       "2024-01-02T03:04:05"}));

    auto two = read_redlines(redline("1,2,3,4; 5,6,7,8"));
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ((*two)[0].range, (TwipRect{1, 2, 3, 4}));

    // The piece before the first semicolon decides alone: when it is blank the change has no
    // range, even if a valid rectangle follows, and the read still succeeds.
    for (std::string_view range : {"", " ; 1,2,3,4"}) {
        auto none = read_redlines(redline(range));
        ASSERT_TRUE(none.has_value()) << range;
        EXPECT_FALSE((*none)[0].range.has_value()) << range;
    }
    // The piece is trimmed before it is read, so the message lacks the blanks around it.
    expect_failure(read_redlines(redline(" 1,2,3 ;4,5,6,7")), "a bad rectangle: 1,2,3");
}

TEST(Redlines, Failures) {
    struct Case {
        std::string entry, member;
    };
    // The range is checked before the index, so the first row fails on textRange although its
    // index is valid. An index given as text is refused.
    const Case cases[] = {
        {R"({"index":1})", "textRange"},
        {R"({"textRange":"","index":"1"})", "index"},
        {R"({"textRange":"","index":1,"author":"a","type":"Delete"})", "description"},
        {R"({"textRange":"","index":1,"author":"a","type":"Delete","description":"d"})", "dateTime"},
    };
    for (const Case& c : cases) {
        expect_failure(read_redlines(R"({"redlines":[)" + c.entry + "]}"),
                       "an entry has no " + c.member + ": " + c.entry);
    }
    expect_failure(read_redlines(R"({"comments":[]})"), "the list has no redlines");
}

TEST(Outline, ReadsHeadingsAndRefusesAFlagThatIsNoBoolean) {
    auto outline =
        read_outline(R"({"outline":[{"text":"Heading one","level":1,"rect":"1,2,3,4","current":true},)"
                     R"({"text":"Sub","level":2,"rect":"5,6,7,8","current":false}]})");
    ASSERT_TRUE(outline.has_value()) << outline.error().message;
    EXPECT_EQ(*outline, (std::vector<OutlineEntry>{{"Heading one", 1, {1, 2, 3, 4}, true},
                                                   {"Sub", 2, {5, 6, 7, 8}, false}}));

    // A heading's flag must be a JSON boolean, while a comment's resolved flag must be text. A
    // missing flag and a mistyped one give the same message.
    std::string entry = R"({"text":"x","level":1,"rect":"1,2,3,4","current":"true"})";
    expect_failure(read_outline(R"({"outline":[)" + entry + "]}"), "no current flag: " + entry);
    entry = R"({"text":"x","level":1,"rect":"1,2,3,4"})";
    expect_failure(read_outline(R"({"outline":[)" + entry + "]}"), "no current flag: " + entry);
    // This entry has no rect or flag either; the level is reported because it is checked before
    // them.
    entry = R"({"text":"x","level":-1})";
    expect_failure(read_outline(R"({"outline":[)" + entry + "]}"), "an entry has no level: " + entry);
    // An empty rectangle fails a heading, unlike a tracked change, where it means no range.
    expect_failure(read_outline(R"({"outline":[{"text":"x","level":1,"rect":"","current":true}]})"),
                   "a bad rectangle: ");
    expect_failure(read_outline("{}"), "the list has no outline");
}

TEST(Bookmarks, RectIsOptionalButNotNull) {
    auto marks = read_bookmarks(R"({"bookmarks":[{"name":"Mark1"},{"name":"Mark2","rect":"1,2,3,4"}]})");
    ASSERT_TRUE(marks.has_value()) << marks.error().message;
    EXPECT_EQ(*marks, (std::vector<BookmarkEntry>{{"Mark1", std::nullopt}, {"Mark2", TwipRect{1, 2, 3, 4}}}));

    // Leaving rect out means no rectangle, but a rect that is present must be text, so null fails
    // the read.
    expect_failure(read_bookmarks(R"({"bookmarks":[{"name":"M","rect":null}]})"),
                   R"(an entry has no rect: {"name":"M","rect":null})");
    expect_failure(read_bookmarks(R"({"bookmarks":[{"name":"M"},{"rect":"1,2,3,4"}]})"),
                   R"(an entry has no name: {"rect":"1,2,3,4"})");
    expect_failure(read_bookmarks(R"({"bookmarks":null})"), "the list has no bookmarks");
}

TEST(Statistics, ReadsDocumentAndSelectionCounts) {
    auto counts = read_statistics(
        R"({"document":{"words":12,"characters":70},"selection":{"characters":5,"words":1}})");
    ASSERT_TRUE(counts.has_value()) << counts.error().message;
    // Counts are found by name, not position: the selection lists its characters first, yet 1
    // lands in the words and 5 in the characters.
    EXPECT_EQ(*counts, (DocumentCounts{12, 70, 1, 5}));

    // The selection is missing too, but the error is about the document, whose counts are read
    // first. Only the inner object is quoted.
    expect_failure(read_statistics(R"({"document":{"words":12,"characters":"70"}})"),
                   R"(an entry has no characters: {"words":12,"characters":"70"})");
    // A missing selection reads as null, and words is the first count looked for in it.
    expect_failure(read_statistics(R"({"document":{"words":12,"characters":70}})"),
                   "an entry has no words: null");
    expect_failure(read_statistics(R"({"document":{"words":1.5,"characters":70}})"),
                   R"(an entry has no words: {"words":1.5,"characters":70})");
}

TEST(Formula, NoneTextOrFailure) {
    struct Case {
        std::string_view json;
        std::optional<std::string> formula;
    };
    // A missing formula and a null one both mean none, while an empty text is a formula that is
    // present; callers can tell the two apart.
    for (const Case& c :
         {Case{"{}", std::nullopt}, Case{R"({"formula":null})", std::nullopt},
          Case{R"({"formula":"{a} over {b}"})", "{a} over {b}"}, Case{R"({"formula":""})", ""}}) {
        auto formula = read_formula(c.json);
        ASSERT_TRUE(formula.has_value()) << c.json;
        EXPECT_EQ(*formula, c.formula) << c.json;
    }
    expect_failure(read_formula(R"({"formula":12})"), "a bad formula: 12");
    expect_failure(read_formula(R"({"formula":["x"]})"), R"(a bad formula: ["x"])");
}

TEST(Html, PlainText) {
    struct Case {
        std::string_view html, text;
    };
    // Paragraph ends, div ends and line breaks each give a newline, and one newline at the very
    // end is dropped. In the fourth row the div end and the spaced paragraph end give two, and the
    // last paragraph end's is the one dropped. Where a newline follows the closing paragraph, the
    // text ends in two and keeps one.
    const Case cases[] = {
        {"<p>one</p><p>two</p>", "one\ntwo"},
        {"<p>one<br/></p><p>two</p>", "one\ntwo"},  // a break right before the paragraph end counts once
        {"one<br>two<BR />three", "one\ntwo\nthree"},
        {"<DIV>a</Div >< /P >b</p>", "a\n\nb"},
        {"<p></p><p>x</p>", "\nx"},
        {"a < b", "a < b"},  // no closing ">": kept as text
        {"<b>bold</b> &amp; &lt;i&gt; &quot;q&quot; &#39;s&#39;&nbsp;.", "bold & <i> \"q\" 's' ."},
        {"&amp;lt;", "&lt;"},    // decoded once, the ampersand last
        {"&lt;br&gt;", "<br>"},  // an entity never becomes a tag
        {"<p>x</p>\n", "x\n"},
        {"x\n\n", "x\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plain_text_of_html(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace vorn_lok::review
