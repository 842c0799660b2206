/*
 * Exercises the three script engines with their real bundles: loading, sharing of equal calls,
 * error texts, background parsing and timings. The engines are shared by all tests in the process,
 * so run counts are compared with a value read at the start of the test and texts are varied where
 * a kept answer would spoil the check. Each test first makes sure an application exists, because
 * the engine accessors stop without one.
 */
#include "vorn-widgets/documents/script_engine.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "vorn-widgets/documents/documents_test_support.hpp"
#include "vorn-widgets/documents/markdown.hpp"

namespace vorn_widgets::documents {
namespace {

using Clock = std::chrono::steady_clock;

// Blocking is fine here: the engine answers on its own thread and needs no event loop on this one.
// The by-value future is a handle to the same shared result.
vorn::Result<std::string> answer(QFuture<vorn::Result<std::string>> f) {
    f.waitForFinished();
    return f.result();
}

// A report template of about 2 KB, as the template picker previews them.
std::string template_text() {
    // Mixes tables, tasks, formulas, code, a diagram, footnotes and raw HTML so the timings cover
    // more than plain paragraphs. The loop at the end pads it to at least 2048 bytes, which the
    // timing test asserts.
    std::string t =
        "# Quarterly report\n\n[toc]\n\n"
        "> [!note]\n> Figures are in thousands; see the footnote[^src].\n\n"
        "## Summary\n\nRevenue grew **12 %** over the quarter, with *steady* margins :tada:. "
        "The model is $r = \\frac{p}{c}$ and the trend \\(y = ax + b\\).\n\n"
        "| Region | Q1 | Q2 | Change |\n|:-|-:|-:|:-:|\n"
        "| North | 120 | 134 | +11 % |\n| South | 98 | 110 | +12 % |\n| East | 143 | 151 | +6 % |\n\n"
        "- [x] Close the books\n- [ ] Review the forecast\n- [ ] Send to the board\n\n"
        "$$\n\\sum_{i=1}^{n} x_i = \\bar{x} n\n$$\n\n"
        "```python\ndef growth(a, b):\n    return (b - a) / a\n```\n\n"
        "```mermaid\ngraph TD\n  A[Plan] --> B{Approved?}\n  B -->|yes| C[Ship]\n  B -->|no| A\n```\n\n"
        "![chart](chart.png)\n\n"
        "<details><summary>Notes</summary>Some <b>HTML</b> &amp; more.</details>\n\n"
        "[^src]: From the ledger of <https://example.com/ledger>.\n";
    while (t.size() < 2048) t += "\nA closing paragraph with a [link](https://example.com) and `code`.\n";
    return t;
}

// Takes a copy, so sorting leaves the caller's samples in order. Needs at least one value; with
// nine samples it picks index 4, the true middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TEST(ScriptEngines, EachBundleLoadsAndAnswers) {
    testing::ensure_app();
    struct Case {
        ScriptEngine* engine;
        const char* function;
        std::vector<std::string> args;
        const char* key;  // in the JSON answer
    };
    for (const Case& c : {Case{&markdown_engine(), "vornMarkdown", {"*x*"}, "t"},
                          Case{&tex_engine(), "vornTex", {"x^2", ""}, "svg"},
                          Case{&mermaid_engine(), "vornMermaid", {"graph TD\n  A --> B", "{}"}, "svg"}}) {
        vorn::Result<std::string> out = answer(c.engine->call(c.function, c.args));
        // Has to be an assertion that ends the test, since the answer is dereferenced right after.
        ASSERT_TRUE(out.has_value()) << c.engine->name() << ": " << out.error().message;
        const nlohmann::json j = nlohmann::json::parse(*out);
        EXPECT_TRUE(j.contains(c.key)) << *out;
        // Already set by now: the worker stores the load time before it runs the first function.
        ASSERT_TRUE(c.engine->start_ms().has_value());
        std::printf("figure: %s start %.0f ms\n", c.engine->name().c_str(), *c.engine->start_ms());
    }
}

TEST(ScriptEngines, EqualCallsShareOneRun) {
    testing::ensure_app();
    // Other tests may have used this engine before, so only the difference in runs means anything.
    const std::uint64_t before = markdown_engine().runs();
    const vorn::Result<std::string> a = answer(markdown_engine().call("vornMarkdown", {"same text"}));
    const vorn::Result<std::string> b = answer(markdown_engine().call("vornMarkdown", {"same text"}));
    EXPECT_EQ(markdown_engine().runs(), before + 1);
    EXPECT_EQ(a, b);
    // A different text gives a different key, which shows that the count does rise when a call
    // really goes to the engine.
    answer(markdown_engine().call("vornMarkdown", {"other text"}));
    EXPECT_EQ(markdown_engine().runs(), before + 2);
}

TEST(ScriptEngines, FailuresComeBackAsErrorsThatNameTheEngine) {
    testing::ensure_app();
    // The bundle itself loads here; it is the lookup of the global function that fails.
    const vorn::Result<std::string> missing = answer(markdown_engine().call("vornNoSuchFunction", {}));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "markdown engine: the bundle has no vornNoSuchFunction");

    // A bad option text makes the script throw; the engine goes on answering.
    const vorn::Result<std::string> thrown = answer(mermaid_engine().call("vornMermaid", {"graph TD", "{"}));
    ASSERT_FALSE(thrown.has_value());
    EXPECT_TRUE(thrown.error().message.starts_with("mermaid engine: vornMermaid failed: SyntaxError"))
        << thrown.error().message;
    EXPECT_TRUE(answer(mermaid_engine().call("vornMermaid", {"graph TD\n  X --> Y", "{}"})).has_value());

    // A private engine, so the shared ones are untouched. The load fails before the function is
    // looked up, which is why the message names the bundle and not "f". Leaving the scope joins
    // its thread.
    ScriptEngine absent("test engine", "scripts/none.js");
    const vorn::Result<std::string> none = answer(absent.call("f", {}));
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, vorn::ErrorKind::NotFound);
    EXPECT_EQ(none.error().message, "test engine: no bundled scripts/none.js");
}

TEST(ScriptEngines, TexErrorsCarryWhereTheParserStopped) {
    testing::ensure_app();
    struct Case {
        const char* tex;
        const char* error;
        int at;
    };
    // The positions count characters from 0. The first two inputs end too early, so they stop at
    // their full length, 9 and 2. In the third the macro name takes 12 characters and the space
    // one more, giving 13, where the x stands.
    for (const Case& c : {Case{"\\frac{1}{", "Missing close brace", 9},
                          Case{"x^", "Missing superscript or subscript argument", 2},
                          Case{"\\nosuchmacro x", "Undefined control sequence \\nosuchmacro", 13}}) {
        const vorn::Result<std::string> out = answer(tex_engine().call("vornTex", {c.tex, ""}));
        // A formula error is still a successful call: the script reports it inside its JSON
        // answer, not by throwing.
        ASSERT_TRUE(out.has_value());
        const nlohmann::json j = nlohmann::json::parse(*out);
        EXPECT_EQ(j.value("error", ""), c.error) << c.tex;
        // The fallback of -1 matches no expected position, so a missing field fails the check.
        EXPECT_EQ(j.value("at", -1), c.at) << c.tex;
    }
}

TEST(ScriptEngines, AParseOffTheUiThreadLeavesTheEventLoopFreeAndIsKeptByText) {
    testing::ensure_app();
    // The extra line keeps a tree kept from another test from answering, which would make the wait
    // below pointless.
    const std::string text = template_text() + "\nunique to this test\n";
    QFuture<vorn::Result<markdown::SharedBlocks>> tree = markdown::parse_markdown_async(text);
    // Bounds the loop, so a parse that never ends fails the assertion after it instead of hanging
    // the test run.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!tree.isFinished() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(tree.isFinished());
    ASSERT_TRUE(tree.result().has_value());
    EXPECT_FALSE((*tree.result())->empty());
    // Asked again, the same text is answered at once from the kept tree.
    const std::uint64_t runs = markdown_engine().runs();
    QFuture<vorn::Result<markdown::SharedBlocks>> again = markdown::parse_markdown_async(text);
    // No event is processed between asking and this check, so it passes only if the future was
    // handed back already finished.
    EXPECT_TRUE(again.isFinished());
    // Compares addresses, not contents: both answers must share one tree, where a second equal
    // parse would give another.
    EXPECT_EQ(again.result()->get(), tree.result()->get());
    EXPECT_EQ(markdown_engine().runs(), runs);
}

TEST(ScriptEngines, AFailedCallIsNotKeptAndRunsAgain) {
    testing::ensure_app();
    ScriptEngine& engine = markdown_engine();
    const auto ask = [&] {
        QFuture<vorn::Result<std::string>> answer = engine.call("vornNoSuchFunction", {"x"});
        answer.waitForFinished();
        return answer.result();
    };
    const std::uint64_t runs = engine.runs();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const vorn::Result<std::string> failed = ask();
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().message, "markdown engine: the bundle has no vornNoSuchFunction");
        // Runs are counted when a call is queued, so failures count too. If the failure were kept,
        // the second attempt would stay at runs + 1.
        EXPECT_EQ(engine.runs(), runs + attempt);
    }
}

// Medians of warm runs; the first run of each is left out.
TEST(ScriptEngines, Figures) {
    testing::ensure_app();
    const std::string text = template_text();
    ASSERT_GE(text.size(), 2048u);
    // Loads the markdown bundle before the clock starts, so its start time stays out of the
    // samples.
    ASSERT_TRUE(markdown::parse_markdown(text).has_value());
    std::vector<double> parse, handover, formula, flowchart;
    for (int i = 0; i < 9; ++i) {
        // A fresh text each time, so the engine's cache does not answer.
        const std::string t = text + std::string(static_cast<std::size_t>(i + 1), ' ');
        const auto start = Clock::now();
        ASSERT_TRUE(markdown::parse_markdown(t).has_value());
        parse.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

        // Handing a parse to the background does not wait for it.
        const auto asked = Clock::now();
        // The added newline makes this a new text; otherwise the parse just timed could answer it.
        QFuture<vorn::Result<markdown::SharedBlocks>> off = markdown::parse_markdown_async(t + "\n");
        handover.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        // Waiting outside the timed span keeps this parse from competing with the formula measured
        // next.
        off.waitForFinished();

        // The upper limit runs from 2 to 10, so no formula repeats and each one is really
        // rendered.
        const std::string tex = "\\sum_{k=1}^{" + std::to_string(i + 2) + "} \\frac{x_k^2}{\\sqrt{k}}";
        const auto t0 = Clock::now();
        ASSERT_TRUE(answer(tex_engine().call("vornTex", {tex, "1"})).has_value());
        formula.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

        const std::string chart = "graph TD\n  A[Plan] --> B{Approved " + std::to_string(i) +
                                  "?}\n  B -->|yes| C[Ship]\n  B -->|no| A\n  C --> D[Review]";
        const auto t1 = Clock::now();
        ASSERT_TRUE(answer(mermaid_engine().call("vornMermaid", {chart, "{}"})).has_value());
        flowchart.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    }
    // The figures are only printed. No limit is checked, so a slow machine does not fail the test.
    std::printf("figure: parse of a %zu-byte template text, median %.1f ms\n", text.size(), median(parse));
    std::printf("figure: handing a parse to the background, median %.2f ms\n", median(handover));
    std::printf("figure: one display formula to SVG, median %.1f ms\n", median(formula));
    std::printf("figure: one four-node flowchart to SVG, median %.1f ms\n", median(flowchart));
}

}  // namespace
}  // namespace vorn_widgets::documents
