// Scene "chrome": a framed window with its title bar and controls, a side list, a scroll area with its bar
// showing, and the status bar with the zoom control.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/layout/page.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/shell/bars.hpp"
#include "vorn-widgets/shell/chrome.hpp"
#include "vorn-widgets/shell/frame.hpp"
#include "vorn-widgets/shell/status.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

// Returns the page without a parent, so the caller has to place it in something that owns it.
QWidget* paragraphs() {
    const auto& pal = theme::Theme::global().palette;
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 16, 24, 16);
    col->setSpacing(10);
    // The 23 gaps of 10 and the margins of 32 take 262 px before any text, so 24 paragraphs
    // outgrow the 460 px window and leave something to scroll.
    for (int i = 1; i <= 24; ++i) {
        auto* line = new QLabel(QString("Paragraph %1: the quarterly figures, the outlook and the notes on "
                                        "method, set in the document's body style.")
                                    .arg(i));
        line->setWordWrap(true);
        line->setFont(buttons::ui_font(13, QFont::Normal));
        // Changes one role in a copy of the label's palette, which keeps its other roles. The
        // colour is read at build time, so a later theme change does not reach these labels
        // through this code.
        QPalette p = line->palette();
        p.setColor(QPalette::WindowText, pal.fg.qcolor());
        line->setPalette(p);
        col->addWidget(line);
    }
    return page;
}

std::unique_ptr<QWidget> build_chrome() {
    auto window = std::make_unique<QWidget>();
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    // The title bar and the resize border share these operations on one window. The raw pointer
    // stays valid after the return, because moving the unique_ptr does not move the widget.
    auto ops = std::make_shared<shell::QtWindowOps>(window.get());
    auto* outer = new QVBoxLayout(window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* border = new shell::frame::ResizeBorder(ops);
    outer->addWidget(border);
    auto* inside = new QVBoxLayout(border->content());
    inside->setContentsMargins(0, 0, 0, 0);

    auto* app = new layout::page::AppShell;
    inside->addWidget(app);
    auto* bar = new shell::chrome::TitleBar("titlebar", ops, shell::chrome::ControlsStyle::Automatic);
    bar->set_title(QString("Quarterly report.odt \u2014 VornDoc"));
    app->top_bar(bar);

    auto* area = new layout::scroll::ScrollArea("doc-scroll", paragraphs());
    area->set_shadow(true);
    app->child(area);

    auto* status = new shell::bars::StatusBar;
    auto* words = new shell::bars::StatusBarItem("doc-words");
    words->text("1,204 words");
    auto* page = new shell::bars::StatusBarItem("doc-page");
    page->text("Page 2 of 5");
    auto* saved = new shell::bars::StatusBarItem("doc-saved");
    saved->text("All changes saved");
    status->left(page).left(words).right(saved).right(new shell::status::ZoomControl("doc-zoom"));
    app->bottom_bar(status);

    window->resize(720, 460);
    // Scrolled a little, so the bar and both shadows show.
    area->set_offset({0, -120});
    return window;
}

// Runs during static initialisation; the bool only gives the call a place to run. A widget cannot
// be built before the QApplication exists, so the builder is passed as a function.
const bool chrome_registered = register_scene({"chrome", build_chrome});

}  // namespace
}  // namespace vorn_widgets::gallery
