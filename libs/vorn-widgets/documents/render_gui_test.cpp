/*
 * Draws whole markdown texts through MarkdownRenderer and checks the resulting widgets: their ids,
 * texts, styles, sizes and reactions to clicks. Drawing finishes some time after a source is set,
 * so the tests first call settle, which shows the renderer and polls until formulas, diagrams and
 * pictures have an outcome. Widgets are then looked up by object name and concrete type. The ids
 * come from one counter per document, so an expected id also tells how many numbered elements came
 * before it.
 */
#include "vorn-widgets/documents/render.hpp"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>

#include "vorn-widgets/documents/diagram.hpp"
#include "vorn-widgets/documents/picture.hpp"
#include "vorn-widgets/documents/render/boxes.hpp"
#include "vorn-widgets/documents/render/math_text.hpp"
#include "vorn-widgets/documents/render/text.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/navigation/toc.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/typography/latex.hpp"

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be in the namespace of
// QString, which these macros open when Qt is built inside one.
QT_BEGIN_NAMESPACE
// Failures show ids as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

namespace vorn_widgets::documents::render {
namespace {

using namespace std::chrono_literals;
using vorn_qt::testing::grab_png;
using vorn_qt::testing::screenshot_dir;
using vorn_qt::testing::was_logged;

// Every block kind the template previews use, with a table, a task list, a footnote, formulas, code, two
// diagrams and a picture.
constexpr const char* report = R"(# Quarterly report

Sales rose, see [the summary](https://example.com/summary) and $x^2$ growth.

| Region | Units |
|:-|-:|
| North | 12 |
| South | 7 |

- [ ] Check the figures
- [x] Send the draft

The method is standard.[^1]

$$
\int_0^1 x^2\,dx = \frac{1}{3}
$$

```python
def total(rows):
    return sum(r.units for r in rows)  # all regions
```

```mermaid
flowchart LR
  A[Plan] --> B[Build]
  B --> C[Ship]
```

```mermaid
sequenceDiagram
  Alice->>Bob: Draft ready
  Bob-->>Alice: Thanks
```

![Chart](chart.png)

[^1]: Counted by hand.
)";

// Matches numbered ids such as "math-1" but not fixed names such as "table" or "code-text", so
// child_ids leaves those out.
const QRegularExpression child_id_form(R"(^[a-z]+-\d+$)");

// The kit's widgets carry no meta-object of their own, so they are found by name and checked by type.
template <class T>
QList<T*> all(QWidget& root, const QString& name = {}) {
    // Keeps the order of findChildren, which walks the tree from parents to children in the order
    // they were added. Tests that compare lists of texts or ids rely on this being document order.
    // The default null name matches every widget.
    QList<T*> out;
    for (QWidget* w : root.findChildren<QWidget*>(name))
        if (auto* t = dynamic_cast<T*>(w)) out << t;
    return out;
}

template <class T>
T* one(QWidget& root, const QString& name) {
    // Gives the first match in tree order, or null when there is none or when the widget with that
    // name has another type. Tests check for null before using the result unless a null is itself
    // the failure looked for.
    const QList<T*> found = all<T>(root, name);
    return found.isEmpty() ? nullptr : found.front();
}

class RenderTest : public test::KitTest {
  protected:
    // The opener is global and may capture a test's local variables by reference, so it is removed
    // before the next test can reach it.
    void TearDown() override {
        set_url_opener({});
        KitTest::TearDown();
    }

    // Waits until the tree is drawn and every formula, diagram and picture has come in or failed.
    void settle(MarkdownRenderer& renderer) {
        // The size is set before showing, so the first layout already has a realistic width. The
        // function returns void because the ASSERT macros return from the function they stand in.
        renderer.resize(640, 400);
        renderer.show();
        ASSERT_TRUE(wait_until([&] { return renderer.drawn(); }, 30s));
        ASSERT_TRUE(wait_until(
            [&] {
                // The tree is searched afresh in each round, so no pointer is kept across event
                // processing that might replace a widget. One pending element is enough to keep
                // waiting.
                bool waiting = false;
                for (QWidget* w : all<QWidget>(renderer)) {
                    w->repaint();
                    if (auto* f = dynamic_cast<typography::math::Latex*>(w);
                        f && f->state() == primitives::HeldPoll::Pending)
                        waiting = true;
                    if (auto* d = dynamic_cast<diagram::Diagram*>(w);
                        d && d->state() == primitives::HeldPoll::Pending)
                        waiting = true;
                    if (auto* p = dynamic_cast<picture::Picture*>(w);
                        p && p->shows() == picture::Picture::Shows::Pending)
                        waiting = true;
                    // MathText exposes no state to poll here. An outcome shows in its lists
                    // instead: a formula that was set leaves a placement, and one that failed
                    // leaves a replacement for its error note, so both being empty means it is
                    // still pending.
                    if (auto* m = dynamic_cast<MathText*>(w);
                        m && m->placements().empty() && m->replacements().empty())
                        waiting = true;
                }
                return !waiting;
            },
            60s));
    }

    static QStringList child_ids(QWidget& root) {
        QStringList ids;
        // Collects ids in tree order. With a links id of "links-0" and an object name of "math-1",
        // one widget adds two entries, in the order the ids were handed out.
        for (QWidget* w : root.findChildren<QWidget*>()) {
            // A text with formulas and links holds both ids, its links' first.
            if (auto* m = dynamic_cast<MathText*>(w); m && m->links_id()) ids << *m->links_id();
            if (child_id_form.match(w->objectName()).hasMatch()) ids << w->objectName();
        }
        return ids;
    }

    // Sends the events straight to the widget, so neither window stacking nor the real pointer
    // matters. Press and release may differ, which lets a test drag off a link. The release
    // reports no held buttons, because the left one has just gone up.
    static void click(QWidget* w, QPoint press, QPoint release) {
        QMouseEvent down(QEvent::MouseButtonPress, press, w->mapToGlobal(press), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, release, w->mapToGlobal(release), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    }
};

TEST_F(RenderTest, ATemplateTextNamesItsChildrenInDocumentOrder) {
    // The picture is written before the renderer is made, and the folder is deleted only when this
    // object goes, after both renderers below.
    QTemporaryDir folder;
    QImage chart(40, 20, QImage::Format_RGB32);
    chart.fill(Qt::darkCyan);
    ASSERT_TRUE(chart.save(folder.filePath("chart.png")));
    MarkdownRenderer renderer("preview", report);
    renderer.set_base(folder.path());
    settle(renderer);
    // The first paragraph uses 0 and 1 for its link and its formula, the display formula takes 2,
    // the diagrams 3 and 4, and the picture takes two numbers, one for its frame and one for the
    // picture inside. The table, the lists and the code box show no numbered id.
    EXPECT_EQ(child_ids(renderer),
              (QStringList{"links-0", "math-1", "math-2", "diagram-3", "diagram-4", "image-5", "picture-6"}));

    auto* inline_math = one<MathText>(renderer, "math-1");
    ASSERT_NE(inline_math, nullptr);
    // One widget stands for both ids: "math-1" is its object name, and the links id is kept beside
    // it.
    EXPECT_EQ(inline_math->links_id(), QString("links-0"));
    EXPECT_EQ(inline_math->placements().size(), 1u);
    EXPECT_EQ(one<typography::math::Latex>(renderer, "math-2")->state(), primitives::HeldPoll::Ready);
    EXPECT_EQ(one<diagram::Diagram>(renderer, "diagram-3")->state(), primitives::HeldPoll::Ready);
    EXPECT_EQ(one<diagram::Diagram>(renderer, "diagram-4")->state(), primitives::HeldPoll::Ready);
    EXPECT_EQ(one<picture::Picture>(renderer, "picture-6")->shows(), picture::Picture::Shows::Picture);
    EXPECT_NE(one<QWidget>(renderer, "table"), nullptr);
    EXPECT_NE(one<QWidget>(renderer, "checked"), nullptr);
    EXPECT_NE(one<QWidget>(renderer, "unchecked"), nullptr);

    // The same text drawn again gives the same ids.
    MarkdownRenderer again("preview", report);
    again.set_base(folder.path());
    settle(again);
    EXPECT_EQ(child_ids(again), child_ids(renderer));

    grab_png(&renderer, screenshot_dir() / "render-report.png");
}

TEST_F(RenderTest, AFormulaThatFailsStaysReadableWithItsError) {
    // The inline formula lacks a closing brace and the display formula opens an environment that
    // does not exist, so the two ways of failing are covered by one text.
    MarkdownRenderer renderer("preview", "Area $\\frac{1$ here\n\n$$\n\\begin{x}\n$$");
    settle(renderer);
    auto* text = one<MathText>(renderer, "math-0");
    ASSERT_NE(text, nullptr);
    const std::string drawn = text->text();
    // rfind with position 0 can match only at the start, so this tests a prefix. The wording of
    // the error between "(" and ")" is left open, since it comes from the formula code.
    EXPECT_EQ(drawn.rfind("Area \\frac{1 (", 0), 0u) << drawn;
    EXPECT_NE(drawn.find(") here"), std::string::npos) << drawn;
    EXPECT_TRUE(text->placements().empty());
    // The note is drawn in "danger" over the formula's code background.
    const std::size_t note = drawn.find(" (");
    bool danger = false;
    for (const typography::Highlight& run : text->runs())
        if (run.start <= note + 2 && note + 2 < run.end)
            danger = run.style.color == theme::Theme::global().palette.danger && run.style.background_color;
    EXPECT_TRUE(danger);
    EXPECT_TRUE(was_logged(vorn::LogLevel::Warn, "vorn_widgets::documents::render::math_text",
                           "markdown: an inline formula shows as TeX, unset"));

    auto* display = one<typography::math::Latex>(renderer, "math-1");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->state(), primitives::HeldPoll::Failed);
    auto* tex = display->findChild<QLabel*>("tex");
    ASSERT_NE(tex, nullptr);
    // The source between the dollar signs has a line feed on either side, and the label shows it
    // without them.
    EXPECT_EQ(tex->text(), "\\begin{x}");
}

TEST_F(RenderTest, ADiagramThatFailsShowsItsSource) {
    MarkdownRenderer renderer("preview", "```mermaid\nnot a diagram at all\n```");
    settle(renderer);
    auto* d = one<diagram::Diagram>(renderer, "diagram-0");
    ASSERT_NE(d, nullptr);
    // The failed diagram keeps its widget and id, and its source appears in a label inside it
    // without the closing line feed.
    EXPECT_EQ(d->state(), primitives::HeldPoll::Failed);
    auto* source = d->findChild<QLabel*>("source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->text(), "not a diagram at all");
}

TEST_F(RenderTest, AnInlineFormulaIsDrawnOverARunOfSpacesAndLinksAfterItMove) {
    std::vector<std::string> opened;
    // The link takes number 0, although it stands after the formula, so the formula's widget is
    // "math-1".
    MarkdownRenderer renderer("preview", "a $x$ [l](u)");
    renderer.set_on_link([&](const std::string& url) { opened.push_back(url); });
    settle(renderer);
    auto* text = one<MathText>(renderer, "math-1");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->placements().size(), 1u);
    // The formula starts at byte 2, after "a ". Each no-break space takes two bytes in UTF-8, so a
    // formula covered by three of them would end at 8 and the link would start at 9, past the
    // plain space.
    const FormulaPlacement& p = text->placements()[0];
    EXPECT_EQ(p.start, 2u);
    const std::string drawn = text->text();
    std::string spaces;
    while (spaces.size() < p.end - p.start) spaces += "\u00A0";
    EXPECT_EQ(drawn, "a " + spaces + " l");
    ASSERT_EQ(text->links().size(), 1u);
    EXPECT_EQ(text->links()[0].start, p.end + 1);

    // A click on the moved link opens it.
    const int x = text->width() - 2;
    int link_x = 0;
    for (int at = 0; at < x; ++at)
        if (auto i = text->index_at(QPointF(at, text->height() / 2.0)); i && *i >= text->links()[0].start) {
            link_x = at + 1;
            break;
        }
    ASSERT_GT(link_x, 0);
    click(text, QPoint(link_x, text->height() / 2), QPoint(link_x, text->height() / 2));
    // The bare address "u" arrives unchanged because a handler is set; without one it would be
    // refused for having no scheme.
    EXPECT_EQ(opened, std::vector<std::string>{"u"});
    EXPECT_FALSE(
        vorn_qt::testing::logged("markdown: a link opens", "vorn_widgets::documents::render").empty());
}

TEST_F(RenderTest, LinksOpenOnAClickInsideThemAndOnlyWebAndMailAddressesReachTheSystem) {
    // No link handler is set in this test, since one would take the clicks before the scheme
    // check. The opener records addresses instead of starting a browser.
    std::vector<QUrl> system;
    set_url_opener([&](const QUrl& url) { system.push_back(url); });
    MarkdownRenderer renderer(
        "preview", "[web](https://example.com) plain text here [mail](mailto:a@b.c) [run](file:///bin/sh)");
    settle(renderer);
    auto* text = one<InlineText>(renderer, "links-0");
    ASSERT_NE(text, nullptr);
    // The first x whose character belongs to link `n`.
    auto x_of = [&](std::size_t n) {
        for (int x = 0; x < text->width(); ++x)
            if (auto i = text->index_at(QPointF(x, text->height() / 2.0));
                i && *i >= text->links()[n].start && *i < text->links()[n].end)
                return x + 1;
        return -1;
    };
    // Finds the first letter of "plain", which lies outside all three links.
    auto x_plain = [&] {
        for (int x = 0; x < text->width(); ++x)
            if (auto i = text->index_at(QPointF(x, text->height() / 2.0));
                i && *i == text->text().find("plain"))
                return x + 1;
        return -1;
    };
    ASSERT_EQ(text->links().size(), 3u);
    // The text takes its width from the page's layout a moment after the page was drawn.
    ASSERT_TRUE(wait_until([&] { return x_of(2) > 0 && x_plain() > 0; }, 30s));
    const int y = text->height() / 2;
    // Pressed on a link and released on plain text: nothing opens.
    click(text, QPoint(x_of(0), y), QPoint(x_plain(), y));
    EXPECT_TRUE(system.empty());
    click(text, QPoint(x_of(0), y), QPoint(x_of(0), y));
    click(text, QPoint(x_of(1), y), QPoint(x_of(1), y));
    click(text, QPoint(x_of(2), y), QPoint(x_of(2), y));
    // Three links were clicked but only two addresses arrive; the file address ends in the logged
    // warning instead.
    EXPECT_EQ(system, (std::vector<QUrl>{QUrl("https://example.com"), QUrl("mailto:a@b.c")}));
    EXPECT_TRUE(was_logged(vorn::LogLevel::Warn, "vorn_widgets::documents::render",
                           "markdown: a link was not opened: only web and mail addresses open"));
}

TEST_F(RenderTest, HeadingsBecomeAnchorsNumberedInDocumentOrderWhenSectionsAreGiven) {
    // Declared before the renderer that gets its address, so it is destroyed after it.
    navigation::toc::Sections sections;
    MarkdownRenderer renderer("preview", "# A\n\n> ## Quoted\n\n## B");
    renderer.set_sections(&sections);
    settle(renderer);
    QStringList anchors;
    for (auto* a : all<navigation::toc::Anchor>(renderer)) anchors << QString::fromStdString(a->id());
    // The heading inside the quote is counted where it stands, so "B" becomes 2. Anchors carry
    // their id in id() and not as an object name that child_ids would match, hence the empty list
    // below.
    EXPECT_EQ(anchors, (QStringList{"heading-0", "heading-1", "heading-2"}));
    EXPECT_TRUE(child_ids(renderer).isEmpty());

    // Without sections, headings are drawn but get no anchor.
    MarkdownRenderer plain("preview", "# A\n\n## B");
    settle(plain);
    EXPECT_TRUE(all<navigation::toc::Anchor>(plain).isEmpty());
}

TEST_F(RenderTest, ListMarkersFollowNumberingDepthAndTaskState) {
    MarkdownRenderer renderer(
        "preview",
        "7. a\n8. b\n\n- one\n  - two\n    - three\n      - four\n- back\n\n1. x\n2. [ ] task\n3. y");
    settle(renderer);
    QStringList markers;
    for (auto* m : all<InlineText>(renderer, "marker")) markers << QString::fromStdString(m->text());
    // The bullets follow depths 0, 1, 2 and 3, where 2 and 3 share the last shape, and "back" at
    // depth 0 shows that the depth was restored. The task item has an icon and no text marker, so
    // "2." is missing while "3." keeps its number.
    EXPECT_EQ(markers,
              (QStringList{"7.", "8.", "\u2022", "\u25E6", "\u25AA", "\u25AA", "\u2022", "1.", "3."}));
    auto* box = one<primitives::Icon>(renderer, "unchecked");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->drawn_color(), theme::Theme::global().palette.fg_subtle);
}

TEST_F(RenderTest, ACodeCallbackDrawsCodeBlocksButMermaidStaysADiagram) {
    std::vector<std::pair<QString, std::optional<std::string>>> asked;
    MarkdownRenderer renderer(
        "preview",
        "```rust\nfn main() {}\n```\n\n```mermaid\nflowchart LR\n  A --> B\n```\n\n```\nplain\n```");
    // The callback's widget takes the id it is handed as its name. The id comes from the
    // document's counter, and the language is empty when the fence names none.
    renderer.set_render_code(
        [&](const QString& id, const std::optional<std::string>& lang, const std::string&) {
            asked.emplace_back(id, lang);
            auto* w = new QLabel("custom");
            w->setObjectName(id);
            return w;
        });
    settle(renderer);
    // The mermaid block never reaches the callback but still takes number 1, so the code blocks
    // are numbered 0 and 2.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (std::pair<QString, std::optional<std::string>>{"code-0", "rust"}));
    EXPECT_EQ(asked[1], (std::pair<QString, std::optional<std::string>>{"code-2", std::nullopt}));
    EXPECT_NE(one<diagram::Diagram>(renderer, "diagram-1"), nullptr);
}

TEST_F(RenderTest, CodeBoxesShowTheFenceLanguageAsWrittenAndColourKeywords) {
    MarkdownRenderer renderer("preview", "```RUST\nlet x = 1;\n```\n\n```text\nlet x = 1;\n```");
    settle(renderer);
    const auto labels = all<InlineText>(renderer, "code-language");
    ASSERT_EQ(labels.size(), 2);
    // The label keeps the capitals of the fence, while the first run below shows that the language
    // was still recognised. "text" has the same content but no runs, so the colours come from the
    // language alone.
    EXPECT_EQ(labels[0]->text(), "RUST");
    const auto codes = all<InlineText>(renderer, "code-text");
    ASSERT_EQ(codes.size(), 2);
    ASSERT_FALSE(codes[0]->runs().empty());
    EXPECT_EQ(codes[0]->runs()[0].style.color, theme::Theme::global().palette.syntax.keyword);
    EXPECT_TRUE(codes[1]->runs().empty());
}

TEST_F(RenderTest, AnEmptyTextIsAnEmptyColumnAndANewTextReplacesTheOld) {
    MarkdownRenderer renderer("preview", "");
    // With no widgets to wait for, settle returns as soon as the renderer counts as drawn.
    settle(renderer);
    EXPECT_TRUE(all<QWidget>(renderer).isEmpty());
    int rendered = 0;
    // Connected after the first draw, so only later ones are counted. The two sources set back to
    // back lead to a single draw, of the second one.
    QObject::connect(&renderer, &MarkdownRenderer::rendered, [&] { ++rendered; });
    renderer.set_source("first [a](u)");
    renderer.set_source("second [b](v)");
    ASSERT_TRUE(wait_until([&] { return renderer.drawn(); }, 30s));
    // The link is "links-0" again: numbering starts over with each new text.
    auto* text = one<InlineText>(renderer, "links-0");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "second b");
    EXPECT_EQ(rendered, 1);
}

TEST_F(RenderTest, APictureInsideALinkOpensTheLinkOnAClick) {
    std::vector<std::string> opened;
    QTemporaryDir folder;
    QImage dot(24, 24, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(folder.filePath("dot.png")));
    MarkdownRenderer renderer("preview", "[![dot](dot.png)](https://example.com/dot)\n\n![plain](dot.png)");
    renderer.set_base(folder.path());
    renderer.set_on_link([&](const std::string& url) { opened.push_back(url); });
    settle(renderer);
    // Each picture takes two numbers, "image" for the outer widget and "picture" for the one
    // inside, whether or not a link surrounds it.
    EXPECT_EQ(child_ids(renderer), (QStringList{"image-0", "picture-1", "image-2", "picture-3"}));
    QWidget* linked = one<QWidget>(renderer, "image-0");
    QWidget* plain = one<QWidget>(renderer, "image-2");
    ASSERT_TRUE(linked && plain);
    EXPECT_EQ(linked->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(plain->cursor().shape(), Qt::PointingHandCursor);
    // The clicks go to the outer widget, the one with the hand cursor. The second click shows that
    // a picture without a link opens nothing.
    click(linked, QPoint(4, 4), QPoint(4, 4));
    click(plain, QPoint(4, 4), QPoint(4, 4));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/dot"});
}

TEST_F(RenderTest, ContentsEntriesAreIndentedByTheirDepthBelowTheShallowest) {
    MarkdownRenderer renderer("preview", "[toc]\n\n## Intro\n\n### Detail\n\n##### Deep");
    settle(renderer);
    std::vector<int> indents;
    for (const QString id : {"toc-0", "toc-1", "toc-2"}) {
        auto* entry = one<Box>(renderer, id);
        ASSERT_NE(entry, nullptr) << id.toStdString();
        indents.push_back(entry->box_layout()->contentsMargins().left());
    }
    // The headings have levels 2, 3 and 5, and the shallowest sets the zero point. At 16 px a
    // level, (5 - 2) * 16 gives 48, so the skipped level 4 still counts.
    EXPECT_EQ(indents, (std::vector<int>{0, 16, 48}));
}

TEST_F(RenderTest, FootnotesKeepTheirSmallSizeAndHeadingsScaleWithTheBaseSize) {
    MarkdownRenderer renderer("preview", "# Big\n\n###### Small\n\nText.[^n]\n\n[^n]: The note.");
    renderer.set_size(typography::TextSize::Large);
    settle(renderer);
    QStringList texts;
    std::vector<int> sizes;
    std::vector<QColor> colours;
    for (InlineText* t : all<InlineText>(renderer)) {
        texts << QString::fromStdString(t->text());
        sizes.push_back(QFontInfo(t->font()).pixelSize());
        colours.push_back(t->palette().color(QPalette::WindowText));
    }
    // The footnote is named "n" in the source but shown by its number, as a superscript in the
    // text and as "[1]" before the note. The sizes below are listed in this same order.
    ASSERT_EQ(texts, (QStringList{"Big", "Small", "Text.\u00B9", "[1]", "The note."}));
    // At the large size, body text is 20 px and the top heading 45, which is 2.25 times that. The
    // smallest heading equals body text and differs by its muted colour. The footnote's label and
    // text stay at 12.
    EXPECT_EQ(sizes, (std::vector<int>{45, 20, 20, 12, 12}));
    const theme::Palette& p = theme::Theme::global().palette;
    EXPECT_EQ(colours[0], p.fg.qcolor());
    EXPECT_EQ(colours[1], p.fg_muted.qcolor());
}

TEST_F(RenderTest, CellTextWrapsInsideItsColumnInsteadOfWideningTheTable) {
    MarkdownRenderer renderer(
        "preview",
        "| A | B |\n|-|-|\n| a long cell text that goes on and on past the width of its "
        "column many times over | b |");
    settle(renderer);
    // Narrowed only after settling, so this also covers laying out a table that is already drawn.
    // The new width arrives through the event loop, hence the wait.
    renderer.resize(300, 400);
    ASSERT_TRUE(wait_until([&] {
        QWidget* table = one<QWidget>(renderer, "table");
        return table && table->width() <= 300;
    }));
    QWidget* table = one<QWidget>(renderer, "table");
    InlineText* cell = nullptr;
    for (InlineText* t : all<InlineText>(renderer))
        if (t->text().rfind("a long", 0) == 0) cell = t;
    ASSERT_NE(cell, nullptr);
    // Two columns of equal share leave each at most half of the table. A height above two lines
    // then shows that the text wrapped instead of being cut off.
    EXPECT_LE(cell->width(), table->width() / 2);
    EXPECT_GT(cell->height(), 2 * cell->line_px());
}

TEST_F(RenderTest, ANewAppearanceDrawsTheTextAgainOnceItsTransitionEnds) {
    MarkdownRenderer renderer("preview", "Plain words.");
    settle(renderer);
    int rendered = 0;
    QObject::connect(&renderer, &MarkdownRenderer::rendered, [&] { ++rendered; });
    // The change of mode is animated, so the test moves time forward by 400 ms and expects exactly
    // one new draw, not one for each step of the animation.
    theme::Theme::global().set_mode(theme::ThemeMode::Dark);
    advance(std::chrono::milliseconds(400));
    EXPECT_EQ(rendered, 1);
    auto texts = all<InlineText>(renderer);
    // A single text means that the new tree replaced the old one. The last check confirms that the
    // palette has reached its final dark values, so the colour compared before it was not one from
    // the middle of the transition.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->palette().color(QPalette::WindowText), theme::Theme::global().palette.fg.qcolor());
    EXPECT_EQ(theme::Theme::global().palette, theme::Theme::global().resolve(theme::ThemeMode::Dark));
}

TEST_F(RenderTest, OverlappingSpansMergeTheirStylesIntoOneRunEach) {
    MarkdownRenderer renderer("preview", "**a *b* c** `d` [e](u)");
    settle(renderer);
    auto* text = one<InlineText>(renderer, "links-0");
    ASSERT_NE(text, nullptr);
    // Each letter is one byte followed by a space, so a to e lie at 0, 2, 4, 6 and 8. Bold covers
    // [0, 5) and italic [2, 3), which makes the run at 2 the one that must carry both styles.
    ASSERT_EQ(text->text(), "a b c d e");
    // Gives the style of the run covering a byte, or an empty style where no run does, so a
    // missing run fails the comparisons below instead of crashing the test.
    auto run_at = [&](std::size_t at) {
        for (const typography::Highlight& run : text->runs())
            if (run.start <= at && at < run.end) return run.style;
        return typography::HighlightStyle{};
    };
    const theme::Palette& p = theme::Theme::global().palette;
    EXPECT_EQ(run_at(0).font_weight, 700);
    EXPECT_FALSE(run_at(0).italic);
    EXPECT_EQ(run_at(2).font_weight, 700);
    EXPECT_EQ(run_at(2).italic, true);
    EXPECT_EQ(run_at(6).background_color, p.sunken);
    EXPECT_EQ(run_at(6).color, p.fg);
    EXPECT_EQ(run_at(8).color, p.link);
    ASSERT_TRUE(run_at(8).underline);
    EXPECT_EQ(run_at(8).underline->color, p.link.alpha(0.4f));
}

}  // namespace
}  // namespace vorn_widgets::documents::render
