// Scene "markdown": a template text drawn by the markdown renderer, with a table, a task list, a footnote,
// inline and display formulas, highlighted code, a flowchart, a sequence diagram and a picture.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "vorn-widgets/documents/diagram.hpp"
#include "vorn-widgets/documents/picture.hpp"
#include "vorn-widgets/documents/render.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/typography/latex.hpp"

namespace vorn_widgets::gallery {
namespace {

// A small bar chart as a data address, so the scene reads no file.
std::string chart_address() {
    // Each bar is 20 wide and starts 28 after the one before: the last covers 92 to 112, leaving 8
    // free on the right as on the left. Subtracting the height from 48 stands the bars on the
    // bottom edge.
    QImage chart(120, 48, QImage::Format_ARGB32);
    chart.fill(Qt::transparent);
    QPainter p(&chart);
    const int heights[] = {20, 34, 28, 44};
    for (int i = 0; i < 4; ++i)
        p.fillRect(8 + i * 28, 48 - heights[i], 20, heights[i], QColor(0x3b, 0x82, 0xc4));
    // The painter has to finish with the image before it is saved.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    chart.save(&buffer, "PNG");
    return "data:image/png;base64," + png.toBase64().toStdString();
}

// Backslashes are doubled so that the formulas receive single ones. The footnote's definition
// comes last, after the picture, while its mark stands in the tip further up.
std::string text() {
    return "# Quarterly report\n\n"
           "Sales rose by $\\Delta s = 12\\%$; see [the summary](https://example.com) for **every** "
           "*region*, counted ~~by hand~~ by <mark>script</mark>.\n\n"
           "| Region | Units | Share |\n|:-|-:|:-:|\n| North | 12 | 63 % |\n| South | 7 | 37 % |\n\n"
           "- [ ] Check the figures\n- [x] Send the draft\n  1. to the board\n  2. to the team\n\n"
           "> [!TIP]\n> Growth is measured quarter on quarter.[^1]\n\n"
           "$$g_q = \\frac{s_q - s_{q-1}}{s_{q-1}}$$\n\n"
           "```python\ndef growth(now, before):\n    return (now - before) / before  # a share\n```\n\n"
           "```mermaid\nflowchart LR\n  A[Plan] --> B[Build]\n  B --> C[Ship]\n```\n\n"
           "```mermaid\nsequenceDiagram\n  Alice->>Bob: Draft ready\n  Bob-->>Alice: Thanks\n```\n\n"
           "![Units by quarter](" +
           chart_address() + ")\n\n[^1]: Counted at the end of each quarter.\n";
}

// Formulas, diagrams and pictures load off the UI thread and report only to widgets on screen.
bool settled(documents::render::MarkdownRenderer* renderer) {
    if (!renderer->drawn()) return false;
    for (QWidget* w : renderer->findChildren<QWidget*>()) {
        // This only queues a repaint, which is carried out when the caller's loop next processes
        // events. The walk stops at the first pending widget, so those after it wait for a later
        // pass.
        w->update();
        // Only the pending state holds the wait up; a formula, diagram or picture in any other
        // state counts as settled.
        if (auto* f = dynamic_cast<typography::math::Latex*>(w);
            f && f->state() == primitives::HeldPoll::Pending)
            return false;
        if (auto* d = dynamic_cast<documents::diagram::Diagram*>(w);
            d && d->state() == primitives::HeldPoll::Pending)
            return false;
        if (auto* p = dynamic_cast<documents::picture::Picture*>(w);
            p && p->shows() == documents::picture::Picture::Shows::Pending)
            return false;
    }
    return true;
}

std::unique_ptr<QWidget> build_markdown() {
    auto page = themed_page();
    page->resize(720, 1180);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(32, 24, 32, 24);
    auto* renderer = new documents::render::MarkdownRenderer("markdown-preview", text());
    column->addWidget(renderer);
    column->addStretch(1);
    // The page is shown here because the wait below depends on it: widgets that are not on screen
    // would hear nothing of their finished loads.
    page->show();
    QElapsedTimer waited;
    // This measures real time, as the loading does not follow the virtual clock. After 30 seconds
    // the loop gives up and the page is returned as it stands.
    waited.start();
    while (!settled(renderer) && waited.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more pass carries out the repaints queued by the last check.
    QCoreApplication::processEvents();
    return page;
}

const bool markdown_registered = register_scene({"markdown", build_markdown});

}  // namespace
}  // namespace vorn_widgets::gallery
