// Scene "tabs": the strip of open documents over a page: a pinned tab, the active tab, a tab with unsaved
// changes, a preview tab in italics, and more tabs than fit, so the row scrolls; the overflow list of every
// tab is open at the strip's right end.
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-qt/clock.hpp"

#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/navigation/editor_tabs.hpp"
#include "vorn-widgets/navigation/overflow.hpp"

namespace vorn_widgets::gallery {
namespace {

using navigation::editor_tabs::EditorTab;

std::unique_ptr<QWidget> build_tabs() {
    auto page = document_page("Chapter 2",
                              "The active tab merges with the page below it; the others sit on the "
                              "sunken strip.");
    auto* strip = new navigation::editor_tabs::EditorTabs("doc-tabs", page.get());
    const auto doc = primitives::IconName::FileText;
    strip->set_tabs({
        {"pinned", "Style guide.odt", doc, false, true, false},
        {"active", "Chapter 2.docx", doc, false, false, false},
        {"dirty", "Chapter 3.docx", doc, true, false, false},
        {"preview", "Reviewer notes.odt", doc, false, false, true},
        {"more-1", "Appendix A.docx", doc, false, false, false},
        {"more-2", "Appendix B.docx", doc, false, false, false},
        {"more-3", "Index.docx", doc, false, false, false},
    });
    strip->set_active("active");
    strip->setGeometry(0, 0, page->width(), strip->sizeHint().height());
    // Opened after the page is shown, so the list finds its trigger's place in the window.
    vorn_qt::clock().after(std::chrono::milliseconds(0), page.get(), [strip] {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(strip->overflow(), &down);
    });
    return page;
}

const bool tabs_registered = register_scene({"tabs", build_tabs, std::chrono::milliseconds(2000)});

}  // namespace
}  // namespace vorn_widgets::gallery
