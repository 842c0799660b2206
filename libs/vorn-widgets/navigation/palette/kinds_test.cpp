/*
 * Drives a command palette over a shown window with key and mouse events, then checks its rows,
 * its cursor, where focus lies and what its owner hears. The fixture's close and pick callbacks
 * append to one list, `heard`, so comparing that list proves both the calls and their order: the
 * close comes first, with focus already back in the editor, and the pick follows. Closing only
 * schedules the palette's deletion, so the clock has to be advanced before the object is gone.
 */
#include "vorn-widgets/navigation/palette/kinds.hpp"

#include <QApplication>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/layout/scroll.hpp"

namespace vorn_widgets::navigation::palette::kinds {
namespace {

using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;

class CommandPaletteTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        editor = new forms::text::TextInput(window.get());
        editor->setGeometry(20, 20, 300, 30);
        window->show();
        editor->setFocus();
        advance(std::chrono::milliseconds(1));
    }
    // Opens a palette over the window; closing records whether focus was already back in the editor.
    CommandPalette* open_palette() {
        palette = new CommandPalette(
            "command-palette",
            [this] {
                heard.push_back(std::string("close") +
                                (QApplication::focusWidget() == editor ? " (focus back)" : ""));
                // The palette is still at work when it calls this, and a pick is reported after
                // the close, so deleting it directly here would destroy it in the middle of its
                // own code.
                palette->deleteLater();
            },
            editor);
        // Row indexes run on across both groups: Save 0, Save As 1, Print 2, Zoom In 3, Zoom Out
        // 4. The tests' expected cursor positions depend on this order.
        palette->group("File", {{"office::Save", "Save", "secondary-s"},
                                {"office::SaveAs", "Save As"},
                                {"office::Print", "Print", "secondary-p"}});
        palette->group("View", {{"office::ZoomIn", "Zoom In"}, {"office::ZoomOut", "Zoom Out"}});
        palette->set_on_pick([this](const std::string& id) { heard.push_back("pick " + id); });
        palette->open();
        advance(std::chrono::milliseconds(250));
        return palette;
    }
    // Flattens the sections in list order, so a position in the result is the same number that
    // highlighted() reports.
    std::vector<std::string> row_ids() const {
        std::vector<std::string> ids;
        for (const auto& s : palette->sections())
            for (const auto& r : s.rows) ids.push_back(r.id);
        return ids;
    }

    std::unique_ptr<QWidget> window;
    forms::text::TextInput* editor = nullptr;
    // Turns null by itself when the palette is destroyed, which lets a test see that the deferred
    // deletion has happened.
    QPointer<CommandPalette> palette;
    std::vector<std::string> heard;
};

TEST_F(CommandPaletteTest, OpensWithTheQueryFocusedAndFiltersAsYouType) {
    open_palette();
    EXPECT_EQ(QApplication::focusWidget(), palette->query());
    EXPECT_EQ(row_ids().size(), 5u);
    send_keys(palette->query(), "z o");
    EXPECT_EQ(row_ids(), (std::vector<std::string>{"office::ZoomIn", "office::ZoomOut"}));
    // These keys add to the text already typed, so the query is now "zoqqq", which no label
    // matches.
    send_keys(palette->query(), "q q q");
    EXPECT_TRUE(row_ids().empty());
    EXPECT_FALSE(palette->highlighted());
}

TEST_F(CommandPaletteTest, ArrowsMoveTheCursorAndEnterRunsTheRowAfterFocusIsBack) {
    open_palette();
    // From row 0 the cursor goes to 1, 2, 1, 0 and then round to 4.
    send_keys(palette->query(), "down down up up up");
    EXPECT_EQ(palette->highlighted(), 4u);  // wrapped to the last row
    send_keys(palette->query(), "enter");
    // The order matters to a command that acts on the focused widget: when the pick arrives, the
    // editor has the focus again.
    EXPECT_EQ(heard, (std::vector<std::string>{"close (focus back)", "pick office::ZoomOut"}));
    EXPECT_EQ(
        logged("palette command-palette: picked office::ZoomOut", "vorn_widgets::navigation::palette").size(),
        1u);
    advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(palette.isNull());
}

TEST_F(CommandPaletteTest, ANewQueryPutsTheCursorBackOnTheFirstRow) {
    open_palette();
    send_keys(palette->query(), "down down");
    EXPECT_EQ(palette->highlighted(), 2u);
    send_keys(palette->query(), "space");  // spaces only: the same rows, yet the text changed
    EXPECT_EQ(row_ids().size(), 5u);
    // The cursor leaves row 2 although the rows are the same as before, so the reset must follow
    // the change of text, not a comparison of rows.
    EXPECT_EQ(palette->highlighted(), 0u);
    EXPECT_EQ(palette->list()->offset().y(), 0);
}

TEST_F(CommandPaletteTest, EscapeAndTheScrimCloseWithoutAPick) {
    open_palette();
    send_keys(palette->query(), "escape");
    EXPECT_EQ(heard, (std::vector<std::string>{"close (focus back)"}));
    // Runs the first palette's deferred deletion, so that the search for "scrim" below cannot find
    // the one that belonged to it.
    advance(std::chrono::milliseconds(1));

    open_palette();
    QWidget* scrim = window->findChild<QWidget*>("scrim");
    ASSERT_NE(scrim, nullptr);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, scrim->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(scrim, &press);
    // The list is not cleared between the two rounds, so the close by Escape still stands before
    // the close by the scrim.
    EXPECT_EQ(heard, (std::vector<std::string>{"close (focus back)", "close (focus back)"}));
}

TEST_F(CommandPaletteTest, EnterWithNoRowsPicksNothingAndNeverSubmitsTheQuery) {
    open_palette();
    int submitted = 0;
    QObject::connect(palette->query(), &forms::text::TextInput::input_event,
                     [&](forms::text::TextInputEvent e) {
                         if (e == forms::text::TextInputEvent::Submitted) ++submitted;
                     });
    send_keys(palette->query(), "x y z enter");
    // An empty list also shows that the palette stayed open, since a close would have been
    // recorded.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(submitted, 0);
}

TEST_F(CommandPaletteTest, APointerOverARowMovesTheCursorAndAPressPicksIt) {
    open_palette();
    QWidget* row = palette->list()->content();
    // The row's rectangle is taken in the coordinates of the list's content, which is why both
    // events go to that widget. Row 3 is the first row of the second group.
    const QPointF at = QRectF(palette->row_rect(3)).center();
    QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &move);
    EXPECT_EQ(palette->highlighted(), 3u);
    QMouseEvent press(QEvent::MouseButtonPress, at, row->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(row, &press);
    EXPECT_EQ(heard, (std::vector<std::string>{"close (focus back)", "pick office::ZoomIn"}));
}

TEST_F(CommandPaletteTest, WithReducedMotionThePanelStandsAfterOneMillisecond) {
    theme::Theme::global().reduced_motion = true;
    // The close callback is empty here, so nothing schedules the deletion and the test deletes the
    // palette itself.
    palette = new CommandPalette(
        "command-palette", [] {}, editor);
    palette->open();
    advance(std::chrono::milliseconds(2));
    EXPECT_EQ(find_by_id(window.get(), "raised/scrim")->findChild<QWidget*>("in")->contentsMargins().top(),
              0);
    delete palette;
}

}  // namespace
}  // namespace vorn_widgets::navigation::palette::kinds
