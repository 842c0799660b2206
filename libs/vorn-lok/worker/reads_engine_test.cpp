// The worker's own reads of what the installed engine does not answer, read back by the window side's
// readers and held against what the engine itself shows.
#include <fmt/format.h>

#include <regex>

#include "support/worker.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/review.hpp"

namespace {

using namespace vorn_test_support;
using namespace vorn_lok::client;
namespace review = vorn_lok::review;
using Pair = std::pair<std::uint64_t, std::uint64_t>;

// The two numbers of a pushed ".uno:StateWordCount" ("9 words, 42 characters", "Selected: 1 word, ...").
std::optional<Pair> pushed_numbers(const std::string& state) {
    std::smatch m;
    if (!std::regex_search(state, m, std::regex(R"((\d+) words?, (\d+) characters?)"))) return std::nullopt;
    return Pair{std::stoull(m[1]), std::stoull(m[2])};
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

TEST_F(Reads, DocumentAndSelectionCountsMatchTheCountsTheKernelShows) {
    struct Case {
        std::string_view name;
        std::string_view body;
        // The plain-text selection writes a line break as a paragraph end, which counts no character.
        std::uint64_t line_breaks = 0;
    };
    const Case cases[] = {
        {"latin",
         "<text:h text:outline-level=\"1\">Intro</text:h>"
         "<text:p>Hello, world! e-mail foo/bar a.b don't</text:p>"
         "<text:p>a \u2013 b \u2014 c - d ... 42 3.14 !!</text:p><text:p/>"},
        {"spaces", "<text:p>  spaced <text:s text:c=\"3\"/>words<text:tab/>x<text:line-break/>y</text:p>", 1},
        {"chinese",
         "<text:p>\u6211\u4eec\u662f\u4e2d\u56fd\u4eba\u3002Hello \u4e16\u754c</text:p>"
         "<text:p>\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\uff0c\uc548\ub155 \uc138\uacc4</text:p>"},
        {"notes",
         "<text:p>Body<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
         "<text:note-body><text:p>Foot note</text:p></text:note-body></text:note> end"
         "<office:annotation><dc:creator xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Cara</dc:creator>"
         "<text:p>A remark</text:p></office:annotation></text:p>"},
        {"marks", "<text:p>\U0001F44D\U0001F3FD ok e\u0301 <text:bookmark text:name=\"here\"/>x</text:p>"},
    };
    for (const Case& c : cases) {
        for (std::uint64_t doc : open_both(c.name, c.body)) {
            SCOPED_TRACE(fmt::format("{} #{}", c.name, doc));
            auto shown = pushed_count(doc, [](const std::string& s) { return !s.starts_with("Selected"); });
            ASSERT_TRUE(shown);
            review::DocumentCounts read = counts(doc);
            EXPECT_EQ(Pair(read.document_words, read.document_characters), *shown);
            EXPECT_EQ(Pair(read.selection_words, read.selection_characters), Pair(0, 0));

            ASSERT_TRUE(command(doc, "edit.select_all").ok());
            auto selected = pushed_count(doc, [](const std::string& s) { return s.starts_with("Selected"); });
            ASSERT_TRUE(selected);
            read = counts(doc);
            EXPECT_EQ(Pair(read.selection_words, read.selection_characters + c.line_breaks), *selected);
            EXPECT_EQ(Pair(read.document_words, read.document_characters), *shown);
        }
    }
}

TEST_F(Reads, CountsFollowTheTextAsItIsTyped) {
    std::uint64_t doc = open_text("typed.fodt", "<text:p>one two</text:p>");
    EXPECT_EQ(counts(doc).document_words, 2u);
    type(doc, "new ");
    review::DocumentCounts read = counts(doc);
    EXPECT_EQ(Pair(read.document_words, read.document_characters), Pair(3, 11));
    auto shown = pushed_count(doc, [](const std::string& s) { return s.starts_with("3 words"); });
    EXPECT_EQ(shown, Pair(read.document_words, read.document_characters));
}

TEST_F(Reads, BookmarksAreListedByNameInDocumentOrder) {
    std::string_view body =
        "<text:h text:outline-level=\"1\">Top<text:bookmark text:name=\"first\"/></text:h>"
        "<text:p>a <text:bookmark-start text:name=\"\u4e2d\u6587_span\"/>b<text:bookmark-end "
        "text:name=\"\u4e2d\u6587_span\"/></text:p>"
        "<text:p><office:annotation><text:p>no mark</text:p></office:annotation>c"
        "<text:bookmark text:name=\"last\"/></text:p>";
    for (std::uint64_t doc : open_both("bookmarks", body)) {
        std::string json = values(doc, ".uno:Bookmarks");
        auto marks = review::read_bookmarks(json);
        ASSERT_TRUE(marks) << json;
        std::vector<std::string> names;
        for (const auto& m : *marks) {
            names.push_back(m.name);
            EXPECT_FALSE(m.rect) << m.name;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"first", "\u4e2d\u6587_span", "last"})) << json;
    }
}

TEST_F(Reads, TheFormulaReadAnswersNoFormula) {
    std::uint64_t doc = open_text("formula.fodt", "<text:p>x</text:p>");
    auto formula = review::read_formula(values(doc, ".uno:Formula"));
    ASSERT_TRUE(formula) << formula.error().message;
    EXPECT_EQ(*formula, std::nullopt);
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
