// The navigator on the real worker: the lists a document gives, and the pane in a window over a real tab —
// headings indented by level, pages and bookmarks listed, a pick moves the cursor there and Back returns it.
#include <QApplication>
#include <QCoreApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/actions/doc_actions.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/insert/dialog_test_window.hpp"
#include "vorn-doc/navigate/guide_document.hpp"
#include "vorn-doc/navigate/navigator.hpp"
#include "vorn-doc/navigate/navigator_pane.hpp"
#include "vorn-doc/navigate/navigator_view.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/lists/item.hpp"
#include "vorn-widgets/lists/outline.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc;
using vorn_doc::navigate::testing::kGuideDocument;
using vorn_lok::client::TwipRect;
using vorn_widgets::lists::item::ListItem;
using vorn_widgets::lists::outline::Outline;

namespace {

using vorn_doc::testing::kPaneDeadline;

// Runs the navigator pane against the real engine. A test that uses the pane calls open_window
// first, since the helpers below reach through docs_ and window_ without checking them. Results
// arrive through the event loop, so the tests wait for a state instead of reading it straight
// after an action.
class NavigatorInTheWindow : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        drop_host_and_documents();  // the window below is the test's host
    }
    void TearDown() override {
        // Printed before the documents close, so the output ends with what led to the failure.
        if (HasFailure())
            for (const auto& r : vorn_platform::logging::capture_log::records())
                if (r.target.starts_with("vorn_doc") || r.target.starts_with("vorn_office"))
                    std::fprintf(stderr, "log %s: %s\n", r.target.c_str(), r.message.c_str());
        // A test that never called open_window has no docs_. The documents close while the window
        // still stands; then the window goes before docs_, which it was built on, and the engine
        // fixture comes down last.
        if (docs_) close_documents(docs_->office());
        window_.reset();
        docs_.reset();
        vorn_widgets::i18n::uninstall();
        OfficeOnEngine::TearDown();
    }

    // The window over the document in `locale`, its navigator drawn at every change as the window does.
    void open_window(const char* locale) {
        // Comes before the window and pane are built, so their texts are made in this language.
        vorn_ui::i18n::install_catalogs(locale);
        fs::create_directories(root_ / "window");
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(lock_, root_ / "window"));
        window_ = std::make_unique<insert::testing::DialogTestWindow>(*docs_);
        actions::wire_doc_actions(window_->window(), *docs_);
        // Stands in for the window's own redraw: the waits below see new lists and selections
        // because each change draws the pane again.
        QObject::connect(docs_.get(), &docs::Docs::changed, window_->window(), [this] { draw(); });
        vorn_test_support::write_file(root_ / "guide.fodt", kGuideDocument);
        vorn_office::open::open_copy_of(*docs_, root_ / "guide.fodt");
        // Both conditions are needed, as the list of pending opens can also be empty while no tab
        // is there.
        ASSERT_TRUE(
            wait_until([&] { return docs_->office().pending_opens.empty() && !docs_->office().tabs.empty(); },
                       kPaneDeadline));
        draw();
        // Four rows mean that the first read has arrived and been drawn. The wait for the cursor
        // after it lets tests dereference view().cursor at once.
        ASSERT_TRUE(wait_until([&] { return outline() && outline()->row_count() == 4; }, kPaneDeadline));
        ASSERT_TRUE(wait_until([&] { return view().cursor.has_value(); }, kPaneDeadline));
    }
    void draw() {
        QWidget* pane = navigate::draw_navigator_pane(*docs_);
        // Runs at every change but takes the pane in only once, as the parent matches from then
        // on. setParent hides a widget, so show() has to follow.
        if (pane->parentWidget() != window_->window()) {
            pane->setParent(window_->window());
            pane->setGeometry(0, 0, 260, 480);
            pane->show();
        }
    }
    QWidget* pane() const { return docs_->navigator.data(); }
    // A cast to a reference throws when the pane is of another type, where a pointer would be
    // null.
    navigate::Navigator& nav() const { return dynamic_cast<navigate::NavigatorView&>(*pane()).navigator(); }
    vorn_lok::view::LokView& view() { return *docs_->office().tabs.front().view; }
    // Looks the list up afresh on each call and passes over hidden ones. Null means that no
    // outline is shown, as on another tab.
    Outline* outline() const {
        for (QWidget* c : pane()->findChildren<QWidget*>())
            if (auto* o = dynamic_cast<Outline*>(c); o && !o->isHidden()) return o;
        return nullptr;
    }
    // The shown list rows named "doc-nav-{kind}[i]", in order (a list the pane replaced is hidden at once and
    // deleted later).
    std::vector<ListItem*> rows(const std::string& kind) const {
        std::vector<ListItem*> found;
        // Asks for index 0, 1, 2 and so on until one is missing, so three rows take four rounds
        // and a gap in the numbering would end the list early. isVisibleTo asks about visibility
        // within the pane, whether or not the window itself is on screen.
        for (std::size_t i = 0;; ++i) {
            ListItem* row = nullptr;
            for (QWidget* c : pane()->findChildren<QWidget*>())
                if (auto* item = dynamic_cast<ListItem*>(c);
                    item && item->isVisibleTo(pane()) && item->objectName() == vorn_qt::ids::indexed(kind, i))
                    row = item;
            if (!row) return found;
            found.push_back(row);
        }
    }
    // The segments follow the values of NavigatorTab: 0 is the outline, 1 the pages, 2 the
    // bookmarks.
    void choose_tab(std::size_t segment) {
        auto* tabs = dynamic_cast<vorn_widgets::buttons::SegmentedControl*>(
            vorn_qt::testing::find_by_id(pane(), "doc-nav-pane"));
        ASSERT_NE(tabs, nullptr);
        vorn_qt::testing::click(tabs->segment(segment));
    }
    vorn_widgets::buttons::Button* back() const {
        return dynamic_cast<vorn_widgets::buttons::Button*>(
            vorn_qt::testing::find_by_id(pane(), "doc-nav-back"));
    }
    bool back_enabled() const { return back()->mode() != vorn_widgets::buttons::Pressable::Mode::Disabled; }
    // The view's cursor stands on the line of `rect`.
    bool cursor_at(const TwipRect& rect) {
        const auto& cursor = view().cursor;
        // Allows 20 twips above the rectangle, and below its top its height or at least 20. A
        // rectangle at 1000 with height 300 accepts 980 to 1300; one without height accepts 980 to
        // 1020.
        return cursor && cursor->y >= rect.y - 20 && cursor->y <= rect.y + std::max(rect.height, 20);
    }
    // The pane over the side panel's background, as the window's shell paints it behind the pane.
    void shot(const std::string& name) {
        QPalette behind = pane()->palette();
        behind.setColor(QPalette::Window, vorn_widgets::theme::Theme::global().palette.bg.qcolor());
        pane()->setPalette(behind);
        // The tabs' thumb at rest, and no focus ring that a user's mouse would not leave.
        advance(std::chrono::milliseconds(500));
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        // The name carries tab, language and theme, so the pictures of different tests do not
        // overwrite each other.
        ASSERT_TRUE(vorn_qt::testing::grab_png(pane(), vorn_qt::testing::screenshot_dir() / name));
    }

    std::unique_ptr<docs::Docs> docs_;
    // Declared after docs_ and therefore destroyed before it, which the reference to *docs_ needs.
    std::unique_ptr<insert::testing::DialogTestWindow> window_;
};

TEST_F(NavigatorInTheWindow, ADocumentsHeadingsCountTheirLevelsFromZeroAndItsBookmarksArePlaced) {
    vorn_test_support::write_file(root_ / "headings.fodt", kGuideDocument);
    // Opened on the engine directly, without a window or a tab, so the test closes the document
    // itself at the end.
    auto doc = lock_->with([&](auto& c) { return c->open(vorn_ipc::file_url(root_ / "headings.fodt")); });
    ASSERT_TRUE(doc) << doc.error().message;

    auto lists = vorn_lok::view::off::navigator_lists_job(*lock_, *doc);
    ASSERT_TRUE(lists) << lists.error().message;
    // Needs neither lock nor reader, because the lists are handed straight to apply_lists and no
    // view is bound.
    navigate::Navigator nav(nullptr, [](auto, auto, auto) {});
    nav.apply_lists(std::move(*lists));
    std::vector<std::pair<std::string, std::uint64_t>> headings;
    for (const auto& h : nav.outline()) headings.emplace_back(h.text, h.level);
    // The document's outline levels 1, 2, 3, 1 arrive as 0, 1, 2, 0.
    EXPECT_EQ(headings, (std::vector<std::pair<std::string, std::uint64_t>>{
                            {"Chapter one", 0}, {"Section", 1}, {"Detail", 2}, {"Chapter two", 0}}));
    ASSERT_EQ(nav.outline().size(), 4u);
    // "Detail" stands after a page break, so this holds only if positions run on through the
    // document and do not start again on each page.
    EXPECT_LT(nav.outline()[0].rect.y, nav.outline()[2].rect.y);

    // apply_lists drops a bookmark without a rectangle, so a count of two also shows that both
    // were placed.
    ASSERT_EQ(nav.bookmarks().size(), 2u);
    EXPECT_EQ(nav.bookmarks()[0].name, "start");
    EXPECT_EQ(nav.bookmarks()[1].name, "end");
    EXPECT_GT(nav.mark_jump(1).y, nav.mark_jump(0).y);
    EXPECT_TRUE(lock_->with([&](auto& c) { return doc->close(*c); }));
}

TEST_F(NavigatorInTheWindow, HeadingsAreIndentedByLevelAPickJumpsThereAndBackReturnsToTheCursor) {
    open_window("en-US");
    // Used only up to the first picture. After the jump the list is fetched again through
    // outline(), as the pane may have replaced it.
    Outline* list = outline();
    std::vector<std::pair<QString, unsigned>> shown;
    for (std::size_t i = 0; i < list->row_count(); ++i)
        shown.emplace_back(list->row(i)->entry().title, list->row(i)->entry().level);
    // Rows count levels from 1 where the engine counts from 0, so "Section" goes from 1 to 2.
    EXPECT_EQ(shown, (std::vector<std::pair<QString, unsigned>>{
                         {"Chapter one", 1}, {"Section", 2}, {"Detail", 3}, {"Chapter two", 1}}));
    // A top heading starts at the rail's own indent, each level below one step further in.
    EXPECT_EQ(list->row(0)->title_left(), list->row(3)->title_left());
    EXPECT_LT(list->row(0)->title_left(), list->row(1)->title_left());
    EXPECT_LT(list->row(1)->title_left(), list->row(2)->title_left());
    EXPECT_FALSE(back_enabled()) << "nothing to go back to in a new window";
    shot("navigator-outline-en-US-light.png");

    // Both rectangles are copied, because the jump moves the cursor and a new read replaces the
    // outline.
    const TwipRect start = *view().cursor;
    const TwipRect detail = nav().outline()[2].rect;
    // The document's place in the window holds the keyboard, and keeps it through the click.
    auto* document = new QWidget(window_->window());
    document->setFocusPolicy(Qt::StrongFocus);
    document->setGeometry(300, 0, 400, 480);
    document->show();
    window_->window()->activateWindow();
    document->setFocus();
    // Activation and focus come through the event loop. Without this wait the check after the
    // click could fail for a focus that had not arrived yet.
    ASSERT_TRUE(wait_until([&] { return document->hasFocus(); }, kPaneDeadline));
    // As the window system delivers it, so that the click may move the keyboard focus.
    QTest::mouseClick(outline()->row(2), Qt::LeftButton);
    EXPECT_TRUE(document->hasFocus()) << vorn_qt::ids::debug_id(QApplication::focusWidget()).toStdString();
    // Checked without waiting: the way back is recorded during the click, before the engine has
    // moved the cursor, and so it holds the old position.
    ASSERT_EQ(docs_->back.size(), 1u);
    EXPECT_EQ(docs_->back.back().position, start);
    EXPECT_TRUE(back_enabled());
    // The move itself goes through the engine and shows up later in the view.
    ASSERT_TRUE(wait_until([&] { return cursor_at(detail); }, kPaneDeadline))
        << view().cursor->y << " for " << detail.y;
    // The current heading follows the cursor.
    ASSERT_TRUE(wait_until([&] { return outline()->row(2)->active(); }, kPaneDeadline));

    vorn_qt::testing::click(back());
    // The entry is used up by the click itself, while the cursor follows later.
    EXPECT_TRUE(docs_->back.empty());
    ASSERT_TRUE(wait_until([&] { return cursor_at(start); }, kPaneDeadline))
        << view().cursor->y << " for " << start.y;
    // The starting cursor lies under "Chapter one", so the first row has to become the current one
    // again.
    ASSERT_TRUE(wait_until([&] { return outline()->row(0)->active(); }, kPaneDeadline));
    EXPECT_FALSE(back_enabled());
}

TEST_F(NavigatorInTheWindow, PagesAreListedAndAPageRowMovesTheCursorToItsPage) {
    open_window("en-US");
    choose_tab(1);
    // The rows come from the view's page list, and the two forced breaks in the document make it
    // three.
    ASSERT_TRUE(wait_until([&] { return rows("doc-nav-page").size() == 3; }, kPaneDeadline));
    std::vector<QString> labels;
    for (auto* row : rows("doc-nav-page")) labels.push_back(row->label());
    EXPECT_EQ(labels, (std::vector<QString>{"Page 1", "Page 2", "Page 3"}));
    EXPECT_TRUE(rows("doc-nav-page")[0]->is_selected());

    // Rows are looked up again for each step, since a redraw may have put new ones in their place.
    rows("doc-nav-page")[2]->press();
    ASSERT_EQ(docs_->back.size(), 1u);
    // Index 2 is the third page. cursor_page works from the cursor's own position, so this passes
    // only once the engine has really moved it.
    ASSERT_TRUE(wait_until([&] { return nav().cursor_page() == 2u; }, kPaneDeadline));
    ASSERT_TRUE(wait_until([&] { return rows("doc-nav-page")[2]->is_selected(); }, kPaneDeadline));
    // The selection has to move to the new row, not grow by it.
    EXPECT_FALSE(rows("doc-nav-page")[0]->is_selected());
    shot("navigator-pages-en-US-light.png");
}

TEST_F(NavigatorInTheWindow, BookmarksAreListedJumpedToAndStayTheChosenTabForTheNextDocument) {
    open_window("zh-CN");
    vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Dark);
    choose_tab(2);
    ASSERT_TRUE(wait_until([&] { return rows("doc-nav-mark").size() == 2; }, kPaneDeadline));
    EXPECT_EQ(rows("doc-nav-mark")[0]->label(), "start");
    EXPECT_EQ(rows("doc-nav-mark")[1]->label(), "end");
    shot("navigator-marks-zh-CN-dark.png");

    // Taken before the press, so the target does not depend on a read that the jump sets off.
    const TwipRect mark = nav().mark_jump(1);
    rows("doc-nav-mark")[1]->press();
    ASSERT_EQ(docs_->back.size(), 1u);
    ASSERT_TRUE(wait_until([&] { return cursor_at(mark); }, kPaneDeadline))
        << view().cursor->y << " for " << mark.y;
    choose_tab(0);
    // The outline exists again only after the tab change is drawn, so the picture waits for it.
    ASSERT_TRUE(wait_until([&] { return outline() != nullptr; }, kPaneDeadline));
    shot("navigator-outline-zh-CN-dark.png");

    choose_tab(2);
    // Another document brought forward: the bookmarks tab stays, with that document's marks.
    vorn_test_support::write_file(
        root_ / "other.fodt",
        vorn_office::testing::flat_text(R"(Elsewhere <text:bookmark text:name="other"/>.)"));
    vorn_office::open::open_copy_of(*docs_, root_ / "other.fodt");
    // A second tab does not yet mean that the pane shows it; the wait below covers the new binding
    // and its read.
    ASSERT_TRUE(wait_until([&] { return docs_->office().tabs.size() == 2; }, kPaneDeadline));
    // The count is checked first, so row 0 is touched only when it exists. The first document has
    // two bookmarks, so its rows cannot satisfy this.
    ASSERT_TRUE(wait_until(
        [&] { return rows("doc-nav-mark").size() == 1 && rows("doc-nav-mark")[0]->label() == "other"; },
        kPaneDeadline));
    // Binding another view clears the lists but leaves the chosen tab alone.
    EXPECT_EQ(nav().tab(), navigate::NavigatorTab::Marks);
}

}  // namespace
