// The worker's own reads of what the installed engine does not answer, read back by the window side's
// readers and held against what the engine itself shows.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "support/files.hpp"
#include "support/worker.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/review.hpp"

namespace {

using namespace vorn_test_support;
using namespace vorn_lok::client;
namespace review = vorn_lok::review;
using Pair = std::pair<std::uint64_t, std::uint64_t>;
namespace fs = std::filesystem;

// The two numbers of a pushed ".uno:StateWordCount" ("9 words, 42 characters", "Selected: 1 word, ...").
std::optional<Pair> pushed_numbers(const std::string& state) {
    std::smatch m;
    if (!std::regex_search(state, m, std::regex(R"(([\d,]+) words?, ([\d,]+) characters?)")))
        return std::nullopt;
    // Long documents' counts carry thousands separators ("68,200 words").
    auto number = [](std::string digits) {
        std::erase(digits, ',');
        return std::stoull(digits);
    };
    return Pair{number(m[1]), number(m[2])};
}

class Reads : public WorkerSuite {
  protected:
    // The counts of the engine's pushed word-count state that satisfies `wanted`.
    std::optional<Pair> pushed_count(std::uint64_t doc,
                                     const std::function<bool(const std::string&)>& wanted) {
        std::string last;
        w().wait_for_record(doc, [&](const DocState& s) {
            for (const auto& c : s.state_changes)
                if (c.command == ".uno:StateWordCount" && wanted(c.state)) last = c.state;
            return !last.empty();
        });
        return pushed_numbers(last);
    }
    // Types, moves, deletes, splits a paragraph and undoes, holding the counts against the engine's.
    void typing_follows(std::uint64_t doc);
    review::DocumentCounts counts(std::uint64_t doc) {
        std::string json = values(doc, ".uno:WordCount");
        auto read = review::read_statistics(json);
        EXPECT_TRUE(read) << json;
        return read.value_or(review::DocumentCounts{});
    }
    // The body as an .odt-like flat text and as the .docx the engine writes from it.
    std::vector<std::uint64_t> open_both(std::string_view name, std::string_view body) {
        std::uint64_t flat = open_text(fmt::format("{}.fodt", name), body);
        auto docx = file(fmt::format("{}.docx", name));
        WorkerReply saved = w().send(SaveAsRequest{flat, vorn_ipc::file_url(docx), "docx", ""});
        EXPECT_TRUE(saved.ok()) << saved.error();
        return {flat, open(docx)};
    }
};

// A red picture of 40 x 40 pixels as a flat ODF frame: inline (as a character) or anchored to the paragraph.
std::string picture(std::string_view anchor) {
    return fmt::format(
        "<draw:frame text:anchor-type=\"{}\" svg:width=\"1cm\" "
        "svg:height=\"1cm\"><draw:image><office:binary-data>"
        "iVBORw0KGgoAAAANSUhEUgAAACgAAAAoCAIAAAADnC86AAAALElEQVR42u3NsQkAAAjAsP7/"
        "tD4huASyp6kXicVisVgsFovFYrFYLBaLxXcW"
        "qvU6G92VM/sAAAAASUVORK5CYII=</office:binary-data></draw:image></draw:frame>",
        anchor);
}

// A flat ODF text with a numbered list style "L1" and the namespaces of pictures.
std::string full_document(std::string_view body) {
    return fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
        R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
        R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
        R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
        R"(xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2" )"
        R"(office:mimetype="application/vnd.oasis.opendocument.text">)"
        R"(<office:automatic-styles><text:list-style style:name="L1">)"
        R"(<text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"/>)"
        R"x(<text:list-level-style-number text:level="2" style:num-suffix=")" style:num-format="a"/>)x"
        R"(</text:list-style><style:style style:name="P1" style:family="paragraph" style:list-style-name="L1"/>)"
        R"(</office:automatic-styles><office:body><office:text>{}</office:text></office:body></office:document>)",
        body);
}

// The counts the engine stores with a copy it saves ("meta:word-count", "meta:character-count").
std::optional<Pair> stored_statistics(const std::string& flat) {
    std::smatch words, characters;
    if (!std::regex_search(flat, words, std::regex(R"x(meta:word-count="(\d+)")x")) ||
        !std::regex_search(flat, characters, std::regex(R"x(meta:character-count="(\d+)")x")))
        return std::nullopt;
    return Pair{std::stoull(words[1]), std::stoull(characters[1])};
}

TEST_F(Reads, CountsAreTheKernelsOwnStatisticsOfTheDocumentAndTheSelection) {
    const std::string item = "<text:list-item><text:p text:style-name=\"P1\">";
    const std::string list = "<text:list text:style-name=\"L1\">" + item +
                             "First point here</text:p></text:list-item>" + item +
                             "Second point</text:p><text:list text:style-name=\"L1\">" + item +
                             "Nested one</text:p></text:list-item>" + item +
                             "Nested two words</text:p></text:list-item></text:list></text:list-item>" +
                             item + "Third</text:p></text:list-item></text:list>";
    struct Case {
        std::string_view name;
        std::string body;
    };
    const Case cases[] = {
        {"latin",
         "<text:h text:outline-level=\"1\">Intro</text:h>"
         "<text:p>Hello, world! e-mail foo/bar a.b don't</text:p>"
         "<text:p>a \u2013 b \u2014 c - d ... 42 3.14 !!</text:p><text:p/>"},
        {"spaces", "<text:p>  spaced <text:s text:c=\"3\"/>words<text:tab/>x<text:line-break/>y</text:p>"},
        {"chinese",
         "<text:p>\u6211\u4eec\u662f\u4e2d\u56fd\u4eba\u3002Hello \u4e16\u754c</text:p>"
         "<text:p>\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\uff0c\uc548\ub155 \uc138\uacc4</text:p>"},
        {"notes",
         "<text:p>Body<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
         "<text:note-body><text:p>Foot note</text:p></text:note-body></text:note> end"
         "<office:annotation><dc:creator xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Cara</dc:creator>"
         "<text:p>A remark</text:p></office:annotation></text:p>"},
        {"pictures", "<text:p>One short line</text:p><text:p>" + picture("paragraph") +
                         "Two short lines</text:p><text:p>Three</text:p><text:p>Four and done</text:p>"},
        {"inline",
         "<text:p>Before " + picture("as-char") + " after the picture " + picture("as-char") + "</text:p>"},
        {"list", "<text:p>A list:</text:p>" + list},
    };
    for (const Case& c : cases) {
        write_file(file(fmt::format("{}.fodt", c.name)), full_document(c.body));
        std::uint64_t flat = open(file(fmt::format("{}.fodt", c.name)));
        auto docx = file(fmt::format("{}.docx", c.name));
        WorkerReply saved = w().send(SaveAsRequest{flat, vorn_ipc::file_url(docx), "docx", ""});
        ASSERT_TRUE(saved.ok()) << saved.error();
        for (std::uint64_t doc : {flat, open(docx)}) {
            SCOPED_TRACE(fmt::format("{} #{}", c.name, doc));
            auto shown = pushed_count(doc, [](const std::string& s) { return !s.starts_with("Selected"); });
            ASSERT_TRUE(shown);
            auto copy = file(fmt::format("{}-{}-copy.fodt", c.name, doc));
            saved = w().send(SaveAsRequest{doc, vorn_ipc::file_url(copy), "fodt", ""});
            ASSERT_TRUE(saved.ok()) << saved.error();
            auto stored = stored_statistics(read_file(copy));
            ASSERT_TRUE(stored);
            review::DocumentCounts read = counts(doc);
            EXPECT_EQ(Pair(read.document_words, read.document_characters), *stored);
            EXPECT_EQ(Pair(read.selection_words, read.selection_characters), Pair(0, 0));

            ASSERT_TRUE(command(doc, "edit.select_all").ok());
            auto selected = pushed_count(doc, [](const std::string& s) { return s.starts_with("Selected"); });
            ASSERT_TRUE(selected);
            read = counts(doc);
            EXPECT_EQ(Pair(read.selection_words, read.selection_characters), *selected);
            EXPECT_EQ(Pair(read.document_words, read.document_characters), *stored);
        }
    }
}

// Right after the load the engine may not have pushed a count yet, and it counts a long document a part
// at a time in its idle time, pushing the count so far after each part: the read answers at once, and with
// the whole count, the one a copy stores, once the engine has counted everything.
TEST_F(Reads, ALongDocumentIsCountedRightAfterItsLoad) {
    std::string body;
    for (int i = 0; i < 1500; ++i)
        body += fmt::format("<text:p>Paragraph {}: one two three four five</text:p>", i);
    std::uint64_t doc = open_text("long.fodt", body);
    review::DocumentCounts read = counts(doc);
    EXPECT_LE(read.document_words, 1500u * 7);
    EXPECT_EQ(Pair(read.selection_words, read.selection_characters), Pair(0, 0));

    auto whole = pushed_count(doc, [](const std::string& s) { return s.starts_with("10,500 words"); });
    ASSERT_TRUE(whole);
    read = counts(doc);
    auto copy = file("long-copy.fodt");
    WorkerReply saved = w().send(SaveAsRequest{doc, vorn_ipc::file_url(copy), "fodt", ""});
    ASSERT_TRUE(saved.ok()) << saved.error();
    auto stored = stored_statistics(read_file(copy));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, 1500u * 7);
    EXPECT_EQ(Pair(read.document_words, read.document_characters), *stored);
    EXPECT_EQ(Pair(read.selection_words, read.selection_characters), Pair(0, 0));
}

TEST_F(Reads, CountsFollowTheTextAsItIsTypedMovedAndEdited) {
    // Typing in a body of plain paragraphs moves the counts on from the plain text; a body with a note
    // takes a new snapshot every time.
    const std::string body =
        "<text:h text:outline-level=\"1\">Head</text:h><text:p>one two</text:p><text:p>\u6211\u4eec "
        "three<text:line-break/>four</text:p><text:p>x z</text:p><text:p>last</text:p>";
    std::string noted = body;
    noted.replace(noted.find("x z</text:p>"), 12,
                  "x z<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
                  "<text:note-body><text:p>Foot</text:p></text:note-body></text:note></text:p>");
    for (const auto& [name, text] : {std::pair{"typed.fodt", body}, std::pair{"typed-noted.fodt", noted}}) {
        SCOPED_TRACE(name);
        typing_follows(open_text(name, text));
    }
}

void Reads::typing_follows(std::uint64_t doc) {
    // Each step's counts as the worker reads them must be the counts the engine shows next.
    auto holds_with_the_kernel = [&](std::string_view step) {
        SCOPED_TRACE(step);
        review::DocumentCounts read = counts(doc);
        Pair mine(read.document_words, read.document_characters);
        std::string last;
        w().wait_for_record(doc, [&](const DocState& st) {
            for (const auto& c : st.state_changes)
                if (c.command == ".uno:StateWordCount" && !c.state.starts_with("Selected")) last = c.state;
            return pushed_numbers(last) == mine;
        });
        EXPECT_EQ(pushed_numbers(last), mine) << last;
    };
    constexpr int kDown = 1024;
    constexpr int kBackspace = 1283;
    constexpr int kReturn = 1280;
    auto key = [&](int char_code, int key_code) {
        ASSERT_TRUE(w().send(KeyRequest{doc, static_cast<std::uint8_t>(char_code), key_code}).ok());
    };
    holds_with_the_kernel("opened");
    type(doc, "new ");
    holds_with_the_kernel("typed at the start");
    key(0, kDown);
    key(0, kDown);
    type(doc, "more-");
    holds_with_the_kernel("typed in the paragraph with a line break");
    key(8, kBackspace);
    key(8, kBackspace);
    holds_with_the_kernel("deleted");
    key(13, kReturn);
    holds_with_the_kernel("a new paragraph");
    key(0, kDown);
    type(doc, "y ");
    holds_with_the_kernel("typed before the footnote");
    ASSERT_TRUE(command(doc, "edit.undo").ok());
    holds_with_the_kernel("undone");
}

// Three levels of headings (one text twice), bookmarks in headings and body, Chinese text, and enough
// paragraphs between the chapters to fill pages.
std::string navigation_body() {
    std::string body;
    std::string filler;
    for (int i = 0; i < 45; ++i)
        filler += "<text:p>\u6211\u4eec\u662f\u4e2d\u56fd\u4eba filler line.</text:p>";
    body += "<text:h text:outline-level=\"1\">Chapter one<text:bookmark text:name=\"first\"/></text:h>";
    body += "<text:p>before <text:bookmark text:name=\"\u4e2d\u6587_mark\"/>AFTER1 rest</text:p>" + filler;
    body += "<text:h text:outline-level=\"2\">Intro</text:h><text:p>one</text:p>";
    body += "<text:h text:outline-level=\"3\">Details (1.2)</text:h>" + filler;
    body += "<text:h text:outline-level=\"1\">\u7b2c\u4e8c\u7ae0 Chapter two</text:h>";
    body += "<text:h text:outline-level=\"2\">Intro</text:h>";
    // A click in a paragraph that holds a comment's anchor lands one character early on 7.4, so the
    // comment stands apart from the mark.
    body +=
        "<text:p>x <office:annotation><text:p>no mark</text:p></office:annotation>y</text:p>"
        "<text:p>z <text:bookmark text:name=\"last\"/>AFTER3</text:p>";
    return body;
}

constexpr int kHome = 1028;
constexpr int kShiftEnd = 1029 | 4096;

class Navigation : public Reads {
  protected:
    std::vector<review::OutlineEntry> outline(std::uint64_t doc) {
        std::string json = values(doc, ".uno:Outline");
        auto read = review::read_outline(json);
        EXPECT_TRUE(read) << json;
        return read.value_or(std::vector<review::OutlineEntry>{});
    }
    std::vector<review::BookmarkEntry> bookmarks(std::uint64_t doc) {
        std::string json = values(doc, ".uno:Bookmarks");
        auto read = review::read_bookmarks(json);
        EXPECT_TRUE(read) << json;
        return read.value_or(std::vector<review::BookmarkEntry>{});
    }
    std::vector<review::TwipRect> pages(std::uint64_t doc) {
        WorkerReply reply = w().send(PageRectsRequest{doc});
        auto text = PageRectsReply::decode(reply.payload);
        if (!reply.ok() || !text) return {};
        return review::read_page_rects(text->text).value_or(std::vector<review::TwipRect>{});
    }
    // The page that holds the rectangle's start; -1 for none.
    int page_of(std::uint64_t doc, const review::TwipRect& r) {
        auto all = pages(doc);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (r.x >= all[i].x && r.x <= all[i].x + all[i].width && r.y >= all[i].y &&
                r.y + r.height <= all[i].y + all[i].height)
                return static_cast<int>(i);
        return -1;
    }
    // Clicks at the rectangle's middle, as the navigator places the cursor.
    void click(std::uint64_t doc, const review::TwipRect& r) {
        std::int64_t x = r.x + r.width / 2;
        std::int64_t y = r.y + r.height / 2;
        ASSERT_TRUE(w().send(MouseRequest{doc, 0, x, y, 1, 1, 0}).ok());
        ASSERT_TRUE(w().send(MouseRequest{doc, 1, x, y, 1, 1, 0}).ok());
    }
    void key(std::uint64_t doc, int code) { ASSERT_TRUE(w().send(KeyRequest{doc, 0, code}).ok()); }
    // The selected text once it is `expected`, or as it is after 5 s: the engine may run keys a few
    // milliseconds after a read that follows them.
    std::string selection_when(std::uint64_t doc, std::string_view expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string text = selection_text(doc);
        while (text != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            text = selection_text(doc);
        }
        return text;
    }
    // The text from the cursor to the end of its line.
    std::string rest_of_line(std::uint64_t doc, std::string_view expected) {
        key(doc, kShiftEnd);
        return selection_when(doc, expected);
    }
    std::vector<std::uint64_t> open_all(std::string_view name, std::string_view body) {
        auto docs = open_both(name, body);
        auto odt = file(fmt::format("{}.odt", name));
        WorkerReply saved = w().send(SaveAsRequest{docs.front(), vorn_ipc::file_url(odt), "odt", ""});
        EXPECT_TRUE(saved.ok()) << saved.error();
        return {open(odt), docs.back()};
    }
};

TEST_F(Navigation, HeadingsAndBookmarksArePlacedWhereAClickLandsInThem) {
    for (std::uint64_t doc : open_all("navigation", navigation_body())) {
        SCOPED_TRACE(doc);
        auto heads = outline(doc);
        std::vector<std::pair<std::string, std::uint64_t>> listed;
        for (const auto& h : heads) listed.emplace_back(h.text, h.level);
        ASSERT_EQ(listed,
                  (std::vector<std::pair<std::string, std::uint64_t>>{{"Chapter one", 0},
                                                                      {"Intro", 1},
                                                                      {"Details (1.2)", 2},
                                                                      {"\u7b2c\u4e8c\u7ae0 Chapter two", 0},
                                                                      {"Intro", 1}}));
        auto marks = bookmarks(doc);
        std::vector<std::string> names;
        for (const auto& m : marks) names.push_back(m.name);
        ASSERT_EQ(names, (std::vector<std::string>{"first", "\u4e2d\u6587_mark", "last"}));

        std::set<int> chapter_pages;
        for (const auto& h : heads) {
            SCOPED_TRACE(h.text);
            int page = page_of(doc, h.rect);
            EXPECT_GE(page, 0) << h.rect.x << "," << h.rect.y;
            if (h.level == 0) chapter_pages.insert(page);
            click(doc, h.rect);
            key(doc, kHome);
            EXPECT_EQ(rest_of_line(doc, h.text), h.text);
        }
        EXPECT_EQ(chapter_pages.size(), 2u) << "the chapters lie on pages of their own";
        EXPECT_GT(heads[4].rect.y, heads[1].rect.y) << "the second Intro is placed after the first";

        const std::string after[] = {"", "AFTER1 rest", "AFTER3"};
        for (std::size_t i = 0; i < marks.size(); ++i) {
            SCOPED_TRACE(marks[i].name);
            ASSERT_TRUE(marks[i].rect);
            EXPECT_GE(page_of(doc, *marks[i].rect), 0);
            click(doc, *marks[i].rect);
            EXPECT_EQ(rest_of_line(doc, after[i]), after[i])
                << page_of(doc, *marks[i].rect) << " " << marks[i].rect->x << "," << marks[i].rect->y;
        }
    }
}

TEST_F(Navigation, TheCurrentHeadingFollowsTheUsersCursor) {
    std::uint64_t doc = open_all("current", navigation_body()).front();
    auto heads = outline(doc);
    ASSERT_EQ(heads.size(), 5u);
    auto current = [&] {
        std::vector<std::size_t> at;
        auto now = outline(doc);
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i].current) at.push_back(i);
        return at;
    };
    EXPECT_EQ(current(), std::vector<std::size_t>{0}) << "a new document's cursor is in its first heading";
    for (std::size_t i : {3u, 1u, 4u}) {
        click(doc, heads[i].rect);
        EXPECT_EQ(current(), std::vector<std::size_t>{i});
    }
    // In the body after a heading, that heading is current.
    auto marks = bookmarks(doc);
    click(doc, *marks[1].rect);
    EXPECT_EQ(current(), std::vector<std::size_t>{0});
}

TEST_F(Navigation, AReadMovesNeitherTheUsersCursorNorSelectionNorTheDocument) {
    std::uint64_t doc = open_all("still", navigation_body()).front();
    auto heads = outline(doc);
    ASSERT_EQ(heads.size(), 5u);
    click(doc, heads[3].rect);
    std::string selected = rest_of_line(doc, "\u7b2c\u4e8c\u7ae0 Chapter two");
    ASSERT_EQ(selected, "\u7b2c\u4e8c\u7ae0 Chapter two");
    auto settled = w().wait_for_record(doc, [](const DocState& s) { return !s.selection.empty(); });
    ASSERT_TRUE(settled);
    std::string undo = values(doc, ".uno:Undo");
    WorkerReply before = w().send(RevisionRequest{doc});

    EXPECT_EQ(outline(doc).size(), 5u);
    EXPECT_EQ(bookmarks(doc).size(), 3u);
    WorkerReply after = w().send(RevisionRequest{doc});
    // No cursor or selection of the user's view came from the reads: what the records during the reads say
    // is what the view held when they began (the selection may have come in more than one record).
    auto held = w().records_between(0, before.at, doc);
    ASSERT_TRUE(held);
    auto moved = w().records_between(before.at, after.at, doc);
    if (moved) {
        EXPECT_EQ(moved->cursor, held->cursor);
        EXPECT_EQ(moved->selection, held->selection);
    }
    EXPECT_EQ(selection_text(doc), selected);
    EXPECT_EQ(values(doc, ".uno:Undo"), undo);

    // The reads view closes with its document, and the worker serves on.
    ASSERT_TRUE(w().send(CloseRequest{doc}).ok());
    std::uint64_t next = open_text("after-close.fodt", "<text:h text:outline-level=\"1\">Next</text:h>");
    auto again = outline(next);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, "Next");
}

using Nested = std::vector<std::pair<std::string, std::uint64_t>>;

// The engine's own outline of a document: the bookmarks of the PDF it exports, which it makes from the
// paragraphs whose outline level is not zero, as (title, depth in the bookmark tree), depth first.
Nested pdf_outline(const fs::path& pdf) {
    std::string cmd = "qpdf --json --json-key=outlines '" + pdf.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
        ::pclose(pipe);
    }
    Nested listed;
    auto json = nlohmann::json::parse(out, nullptr, false);
    if (json.is_discarded() || !json.contains("outlines")) {
        ADD_FAILURE() << "no outline read from " << pdf << ": " << out;
        return listed;
    }
    std::function<void(const nlohmann::json&, std::uint64_t)> walk = [&](const nlohmann::json& items,
                                                                         std::uint64_t level) {
        for (const auto& item : items) {
            listed.emplace_back(item.value("title", ""), level);
            walk(item.value("kids", nlohmann::json::array()), level + 1);
        }
    };
    walk(json["outlines"], 0);
    return listed;
}

// Headings as the bookmark tree nests them: under the nearest heading before of a higher level, so a
// document whose first heading has level 2 starts at depth 0.
Nested nested(const std::vector<review::OutlineEntry>& headings) {
    Nested out;
    std::vector<std::uint64_t> above;
    for (const auto& h : headings) {
        while (!above.empty() && above.back() >= h.level) above.pop_back();
        out.emplace_back(h.text, above.size());
        above.push_back(h.level);
    }
    return out;
}

// What the engine makes of headings when it reads HTML and writes it on as .docx, and the .docx as .rtf,
// .odt and .doc: a Heading 1 keeps no outline level in some of them. Beside them a flat text with a heading
// in a hidden section and a paragraph in a heading style that is not a heading.
TEST_F(Navigation, TheHeadingsListedAreTheEnginesOwnOutlineInEveryFormat) {
    auto html = file("report.html");
    write_file(html,
               "<html><body><h1>Quarterly Report</h1><p>Intro text.</p><h2>Section Two</h2>"
               "<p>More text.</p><h3>Details</h3><p>Last.</p></body></html>");
    std::uint64_t from_html = open(html);
    std::vector<std::pair<std::string, std::uint64_t>> docs;  // (format, document)
    auto docx = file("report.docx");
    ASSERT_TRUE(w().send(SaveAsRequest{from_html, vorn_ipc::file_url(docx), "docx", ""}).ok());
    std::uint64_t opened_docx = open(docx);
    docs.emplace_back("docx", opened_docx);
    for (std::string_view format : {"rtf", "odt", "doc"}) {
        auto copy = file(fmt::format("report.{}", format));
        WorkerReply saved =
            w().send(SaveAsRequest{opened_docx, vorn_ipc::file_url(copy), std::string(format), ""});
        ASSERT_TRUE(saved.ok()) << format << ": " << saved.error();
        docs.emplace_back(format, open(copy));
    }
    docs.emplace_back("flat",
                      open_text("hidden.fodt",
                                "<text:h text:outline-level=\"1\">Shown</text:h>"
                                "<text:p text:style-name=\"Heading_20_1\">Styled, not a heading</text:p>"
                                "<text:section text:name=\"S1\" text:display=\"none\">"
                                "<text:h text:outline-level=\"2\">Hidden</text:h></text:section>"
                                "<text:h text:outline-level=\"2\">After</text:h>"));
    std::size_t with_headings = 0;
    for (const auto& [name, doc] : docs) {
        SCOPED_TRACE(name);
        auto pdf = file(fmt::format("outline-{}.pdf", name));
        ASSERT_TRUE(w().send(ExportPdfRequest{doc, vorn_ipc::file_url(pdf), 0, 0, false, false, 0}).ok());
        Nested listed = nested(outline(doc));
        EXPECT_EQ(listed, pdf_outline(pdf));
        if (!listed.empty()) ++with_headings;
    }
    EXPECT_GE(with_headings, 3u) << "most copies keep some heading";
}

class TypedOutline : public Navigation {
  protected:
    // The engine's own outline of the document as it stands, from the PDF it exports.
    Nested engine_outline(std::uint64_t doc, std::string_view name) {
        auto pdf = file(fmt::format("{}.pdf", name));
        WorkerReply exported =
            w().send(ExportPdfRequest{doc, vorn_ipc::file_url(pdf), 0, 0, false, false, 0});
        EXPECT_TRUE(exported.ok()) << exported.error();
        return pdf_outline(pdf);
    }
    void press(std::uint64_t doc, std::uint8_t char_code, int key_code) {
        ASSERT_TRUE(w().send(KeyRequest{doc, char_code, key_code}).ok());
    }
    // How often the log holds the text, once it holds it at least `least` times or 5 s passed: the log
    // comes on its own stream and may follow the reply written after it.
    std::size_t logged(const std::string& text, std::size_t least = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (true) {
            std::string log = w().log();
            std::size_t n = 0;
            for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
            if (n >= least || std::chrono::steady_clock::now() > deadline) return n;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

constexpr int kReturn = 1280;
constexpr int kBackspace = 1283;
constexpr int kDown = 1024;
constexpr int kCtrlEnd = 1029 | 8192;

// In a document without headings, where no style a new paragraph may take has an outline level, typing
// cannot make a heading: the outline after it is read without a copy of the document (which in a long one
// holds the engine for about a second) and is still the engine's own. Setting a heading style is no typing.
TEST_F(TypedOutline, TypingWhereNoHeadingCanComeReadsTheOutlineWithoutACopy) {
    std::uint64_t doc = open_text("typed-plain.fodt", "<text:p>First</text:p><text:p>Second</text:p>");
    EXPECT_TRUE(outline(doc).empty());
    const std::string copied = fmt::format("document {} copied flat for its reads", doc);
    ASSERT_EQ(logged(copied, 1), 1u);
    type(doc, "Intro");
    press(doc, 13, kReturn);
    type(doc, "Chapter");
    press(doc, 13, kReturn);
    press(doc, 8, kBackspace);
    key(doc, kDown);
    key(doc, kCtrlEnd);
    press(doc, 13, kReturn);
    type(doc, "Last words");
    EXPECT_TRUE(outline(doc).empty());
    const std::size_t exports = logged("lok-worker: exported PDF");
    EXPECT_TRUE(engine_outline(doc, "typed-plain").empty());
    // The export's line follows the read's.
    ASSERT_EQ(logged("lok-worker: exported PDF", exports + 1), exports + 1);
    EXPECT_EQ(logged(copied), 1u) << "typing took a copy";

    ASSERT_TRUE(command(doc, "format.style", {"Heading 1", "ParagraphStyles"}).ok());
    Nested listed = nested(outline(doc));
    EXPECT_EQ(listed, (Nested{{"Last words", 0}}));
    EXPECT_EQ(listed, engine_outline(doc, "typed-styled"));
    // With a heading there, typing may change it: the read takes the typed text from the plain text, after
    // the copy the style command needed.
    const std::size_t copies = logged(copied, 2);
    type(doc, "!");
    EXPECT_EQ(nested(outline(doc)), (Nested{{"Last words!", 0}}));
    EXPECT_EQ(logged(fmt::format("document {} typed into, read without a copy", doc), 1), 1u);
    EXPECT_EQ(logged(copied), copies);
}

// The reads that follow every pause in typing lay nothing out when their answer needs no copy and no
// place: laying out the input (what a copy or a jump needs) repaints the whole view.
TEST_F(TypedOutline, ReadsThatNeedNoLayoutRepaintNothing) {
    // As the window reads the counts: once the engine has pushed them for the text typed.
    auto reads_repaint_all = [&](std::uint64_t doc, Pair counted) {
        type(doc, "more");
        EXPECT_EQ(pushed_count(doc, [&](const std::string& c) { return pushed_numbers(c) == counted; }),
                  counted);
        WorkerReply before = w().send(RevisionRequest{doc});
        EXPECT_TRUE(before.ok()) << before.error();
        outline(doc);
        bookmarks(doc);
        values(doc, ".uno:WordCount");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // for a late record
        WorkerReply after = w().send(RevisionRequest{doc});
        auto records = w().records_between(before.at, after.at, doc);
        return records && records->invalidate_all;
    };
    std::uint64_t plain = open_text("repaint-plain.fodt", "<text:p>only text</text:p>");
    EXPECT_TRUE(outline(plain).empty());
    values(plain, ".uno:WordCount");  // the first read of the counts asks the engine whether it answers
    EXPECT_FALSE(reads_repaint_all(plain, Pair(2, 13)));
    // With a heading the outline takes a copy, which lays the input out first.
    std::uint64_t headed = open_text("repaint-headed.fodt", "<text:h text:outline-level=\"1\">Head</text:h>");
    EXPECT_EQ(outline(headed).size(), 1u);
    EXPECT_TRUE(reads_repaint_all(headed, Pair(1, 8)));
}

// A bookmark keeps its place in the list after an edit moves it, the last one placed too (where the reads
// view's cursor was left), and a lone one.
TEST_F(TypedOutline, BookmarksArePlacedAgainAfterAnEdit) {
    const std::pair<std::string_view, std::string_view> bodies[] = {
        {"marks-two.fodt",
         "<text:p>one <text:bookmark text:name=\"a\"/>two</text:p>"
         "<text:p>three <text:bookmark text:name=\"b\"/>four</text:p>"},
        {"marks-one.fodt", "<text:p>one</text:p><text:p>three <text:bookmark text:name=\"b\"/>four</text:p>"},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        std::uint64_t doc = open_text(name, body);
        auto first = bookmarks(doc);
        ASSERT_FALSE(first.empty());
        press(doc, 13, kReturn);  // the text moves a line down
        auto moved = bookmarks(doc);
        ASSERT_EQ(moved.size(), first.size());
        for (std::size_t i = 0; i < moved.size(); ++i) {
            SCOPED_TRACE(moved[i].name);
            ASSERT_TRUE(first[i].rect);
            ASSERT_TRUE(moved[i].rect);
            EXPECT_GT(moved[i].rect->y, first[i].rect->y);
        }
    }
}

constexpr int kDelete = 1286;
constexpr int kEnd = 1029;
constexpr int kCtrlHome = 1028 | 8192;
constexpr int kShiftDown = 1024 | 4096;
constexpr int kCtrlZ = 537 | 8192;

// Two headings with a paragraph after each, the second one long, and a bookmark in the last.
constexpr std::string_view kHeaded =
    "<text:h text:outline-level=\"1\">Chapter one</text:h><text:p>First body</text:p>"
    "<text:h text:outline-level=\"2\">Intro</text:h><text:p>Second body</text:p>"
    "<text:p>Last <text:bookmark text:name=\"mark\"/>body</text:p>";

// The same as a whole flat file whose pages have a footer with the page's number, which the plain text
// does not show.
std::string with_footer(std::string_view body) {
    return fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
        R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2" )"
        R"(office:mimetype="application/vnd.oasis.opendocument.text">)"
        R"(<office:master-styles><style:master-page style:name="Standard"><style:footer>)"
        R"(<text:p>Page <text:page-number text:select-page="current"/></text:p></style:footer></style:master-page>)"
        R"(</office:master-styles><office:body><office:text>{}</office:text></office:body></office:document>)",
        body);
}

// Typing into paragraphs changes no heading but the ones typed into: the outline after it is read without
// a copy, the headings placed again where the text moved them and a heading typed into with its new text,
// and the bookmarks placed again the same way; with a footer too.
TEST_F(TypedOutline, TypingReadsTheOutlineWithoutACopyAndPlacesTheHeadingsAgain) {
    auto footed = file("typed-footed.fodt");
    write_file(footed, with_footer(kHeaded));
    for (std::uint64_t doc : {open_text("typed-headed.fodt", kHeaded), open(footed)}) {
        SCOPED_TRACE(doc);
        auto before = outline(doc);
        ASSERT_EQ(before.size(), 2u);
        auto mark = bookmarks(doc);
        ASSERT_EQ(mark.size(), 1u);
        ASSERT_TRUE(mark[0].rect);
        const std::string copied = fmt::format("document {} copied flat for its reads", doc);
        const std::string typed = fmt::format("document {} typed into, read without a copy", doc);
        ASSERT_EQ(logged(copied, 1), 1u);
        // Into "First body", long enough to take the lines below one further down; a letter deleted too.
        key(doc, kCtrlHome);
        key(doc, kDown);
        key(doc, kEnd);
        type(
            doc,
            " and a sentence long enough to run on past the end of the line it starts on, and then some more "
            "words to be sure that it wraps onto another line");
        press(doc, 8, kBackspace);
        auto after = outline(doc);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(logged(typed, 1), 1u);
        EXPECT_EQ(nested(after), engine_outline(doc, fmt::format("typed-{}", doc)));
        EXPECT_EQ(after[0].rect, before[0].rect);
        EXPECT_GT(after[1].rect.y, before[1].rect.y)
            << "the heading under the longer paragraph is placed again";
        auto moved = bookmarks(doc);
        ASSERT_EQ(moved.size(), 1u);
        ASSERT_TRUE(moved[0].rect);
        EXPECT_GT(moved[0].rect->y, mark[0].rect->y);
        // Into the second heading's end.
        click(doc, after[1].rect);
        key(doc, kEnd);
        type(doc, " 2");
        auto renamed = outline(doc);
        EXPECT_EQ(logged(typed, 2), 2u);
        EXPECT_EQ(nested(renamed), (Nested{{"Chapter one", 0}, {"Intro 2", 1}}));
        EXPECT_EQ(nested(renamed), engine_outline(doc, fmt::format("renamed-{}", doc)));
        EXPECT_EQ(logged(copied), 1u) << "typing took a copy";
        for (const auto& h : renamed) {
            SCOPED_TRACE(h.text);
            click(doc, h.rect);
            key(doc, kHome);
            EXPECT_EQ(rest_of_line(doc, h.text), h.text);
        }
        click(doc, *moved[0].rect);
        EXPECT_EQ(rest_of_line(doc, "body"), "body");
    }
}

// Edits that change the headings, some while the plain text stays the same: each one's outline is the
// engine's own (that of the PDF it exports), read after the edits following a read before them. Only text
// typed into a heading is read without a copy.
TEST_F(TypedOutline, EditsThatChangeHeadingsReadTheOutlineAsTheEngineHasIt) {
    using Steps = std::function<void(std::uint64_t)>;
    struct Case {
        std::string_view name;
        Steps steps;
        Nested expected;
        bool copies = true;
    };
    auto backspace_then_enter = [&](std::uint64_t doc) {
        key(doc, kCtrlHome);
        key(doc, kDown);
        key(doc, kHome);
        press(doc, 8, kBackspace);
        press(doc, 13, kReturn);
    };
    const Nested as_opened = {{"Chapter one", 0}, {"Intro", 1}};
    const Nested joined = {{"Chapter one", 0}, {"First body", 0}, {"Intro", 1}};
    const Case cases[] = {
        {"typing in a heading",
         [&](std::uint64_t doc) {
             key(doc, kCtrlHome);
             key(doc, kEnd);
             type(doc, " 1");
         },
         {{"Chapter one 1", 0}, {"Intro", 1}},
         false},
        {"deleting in a heading",
         [&](std::uint64_t doc) {
             key(doc, kCtrlHome);
             key(doc, kEnd);
             press(doc, 8, kBackspace);
         },
         {{"Chapter on", 0}, {"Intro", 1}}},
        {"backspace at the start of the paragraph after a heading, then enter", backspace_then_enter, joined},
        {"the same, then typing in the body",
         [&](std::uint64_t doc) {
             backspace_then_enter(doc);
             key(doc, kCtrlEnd);
             type(doc, "x");
         },
         joined},
        {"the same, read, then both undone",
         [&](std::uint64_t doc) {
             backspace_then_enter(doc);
             EXPECT_EQ(nested(outline(doc)), joined);
             press(doc, 'z', kCtrlZ);
             press(doc, 'z', kCtrlZ);
         },
         as_opened},
        {"typing over a selection from a paragraph across a heading",
         [&](std::uint64_t doc) {
             key(doc, kCtrlHome);
             key(doc, kDown);
             key(doc, kEnd);
             key(doc, kShiftDown);
             key(doc, kShiftDown);
             type(doc, "x");
         },
         {{"Chapter one", 0}}},
        {"delete at the end of the paragraph before a heading",
         [&](std::uint64_t doc) {
             key(doc, kCtrlHome);
             key(doc, kDown);
             key(doc, kEnd);
             press(doc, 0, kDelete);
         },
         {{"Chapter one", 0}}},
        {"enter at the end of a heading, then typing",
         [&](std::uint64_t doc) {
             key(doc, kCtrlHome);
             key(doc, kEnd);
             press(doc, 13, kReturn);
             type(doc, "New");
         },
         as_opened},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t doc = open_text(fmt::format("edited-{}.fodt", n), kHeaded);
        ASSERT_EQ(nested(outline(doc)), as_opened);
        const std::string copied = fmt::format("document {} copied flat for its reads", doc);
        ASSERT_EQ(logged(copied, 1), 1u);
        c.steps(doc);
        Nested listed = nested(outline(doc));
        EXPECT_EQ(listed, c.expected);
        if (!c.copies) {
            EXPECT_EQ(logged(fmt::format("document {} typed into, read without a copy", doc), 1), 1u);
        }
        EXPECT_EQ(logged(copied, c.copies ? 2 : 0) > 1, c.copies);
        EXPECT_EQ(listed, engine_outline(doc, fmt::format("edited-{}", n++)));
    }
}

TEST_F(Reads, TheFormulaReadAnswersNoFormula) {
    std::uint64_t doc = open_text("formula.fodt", "<text:p>x</text:p>");
    auto formula = review::read_formula(values(doc, ".uno:Formula"));
    ASSERT_TRUE(formula) << formula.error().message;
    EXPECT_EQ(*formula, std::nullopt);
}

// A document without headings and bookmarks is answered from its flat copy and the engine's empty bookmark
// list alone: no second view is opened on it, so the reads cost nothing next to the first tiles of its load.
TEST_F(Reads, ADocumentWithoutHeadingsOrBookmarksListsBothWithoutAReadsView) {
    std::uint64_t doc = open_text("plain-lists.fodt", "<text:p>plain text only</text:p>");
    // One worker serves the whole binary: only this test's lines count.
    const std::size_t before = w().log().size();
    auto outline = review::read_outline(values(doc, ".uno:Outline"));
    ASSERT_TRUE(outline) << outline.error().message;
    EXPECT_TRUE(outline->empty());
    // The engine's own answer, as it wrote it.
    EXPECT_EQ(values(doc, ".uno:Bookmarks"), R"({ "bookmarks": [ ]})");
    EXPECT_EQ(w().log().find("lok-worker: reads view", before), std::string::npos) << w().log();
}

TEST_F(Reads, TheWorkerLogsOnceWhichSideServesEachRead) {
    std::uint64_t doc = open_text("probe.fodt", "<text:p>x</text:p>");
    values(doc, ".uno:WordCount");
    values(doc, ".uno:WordCount");
    ASSERT_TRUE(w().wait_for_log("lok-worker: .uno:WordCount served by the worker")) << w().log();
    std::string log = w().log();
    std::string line = "lok-worker: .uno:WordCount served by";
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

}  // namespace
