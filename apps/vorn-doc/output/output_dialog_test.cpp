// The output dialog on the offscreen platform: it opens as the slot says, keeps every edit in the slot,
// closes by Cancel, and looks right in light and dark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/output/output_dialog.hpp"
#include "vorn-doc/output/output_flow.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_doc;
using namespace std::chrono_literals;

namespace {

// Renders the dialog against a Docs without an engine or an open document. Tests fill the slot
// through open, act on the widgets by mouse and keyboard, and read the result back through slot.
// Each test deletes the dialog it opened.
class OutputDialog : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // The catalogs have to be installed before a dialog is rendered, because its labels are
        // looked up while it is built.
        vorn_ui::i18n::install_catalogs("en-US");
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 600);
        window_->show();
        // The null lock stands for no engine; these tests need only the slot and its
        // notifications.
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(nullptr, {}));
    }
    void TearDown() override {
        // Takes things down in the reverse order of SetUp, with the base class last.
        docs_.reset();
        window_.reset();
        vorn_widgets::i18n::uninstall();
        KitTest::TearDown();
    }
    QWidget* open(std::uint8_t mode, bool all) {
        docs::dialog::Output output;
        output.mode = mode;
        output.all = all;
        // No tab is ever opened in this fixture, so this id matches none. The test of the go
        // button depends on that.
        output.tab = 5;
        output.pdf.pages = std::pair{1u, 12u};
        docs_->dialog = output;
        QWidget* dialog = output::render_output_dialog(*docs_, 12, window_.get());
        // Gives the dialog time to finish opening before a test clicks or measures it.
        advance(300ms);
        return dialog;
    }
    template <class W>
    W* find(QWidget* dialog, const char* id) {
        // Searches from the top-level window, so widgets outside the returned dialog's own subtree
        // are found too. A miss only records a failure and returns null; a caller that goes on to
        // use the pointer needs its own check.
        auto* w = dialog->window()->findChild<W*>(id);
        EXPECT_TRUE(w) << id;
        return w;
    }
    // std::get throws when the slot holds another alternative, so call this only while the output
    // dialog is in the slot.
    docs::dialog::Output& slot() { return std::get<docs::dialog::Output>(docs_->dialog); }

    std::unique_ptr<QWidget> window_;
    std::unique_ptr<docs::Docs> docs_;
};

TEST_F(OutputDialog, OpensOnAllPagesWithTheRangeHiddenAndKeepsEachEditInTheSlot) {
    QWidget* dialog = open(output::kExport, true);
    ASSERT_TRUE(dialog);
    auto* go = find<vorn_widgets::buttons::Button>(dialog, "doc-output-go");
    auto* from = find<vorn_widgets::forms::NumberInput>(dialog, "doc-output-from");
    auto* comments = find<vorn_widgets::forms::Switch>(dialog, "doc-output-comments");
    auto* changes = find<vorn_widgets::forms::Switch>(dialog, "doc-output-changes");
    ASSERT_TRUE(go && from && comments && changes);
    EXPECT_FALSE(from->isVisible());
    // open leaves both marks alone, so these are the defaults of docs::Pdf: comments off, changes
    // on.
    EXPECT_FALSE(comments->on());
    EXPECT_TRUE(changes->on());

    auto* pages = find<vorn_widgets::buttons::SegmentedControl>(dialog, "doc-output-pages");
    // Segment 1 is the range, the second one added; segment 0 is all pages.
    QTest::mouseClick(pages->segment(1), Qt::LeftButton);
    EXPECT_FALSE(slot().all);
    EXPECT_TRUE(from->isVisible());

    from->text_input()->setFocus();
    // The field already shows the stored start page 1; clearing it first makes the typed text
    // exactly 3.
    from->text_input()->set_text("");
    QTest::keyClicks(from->text_input(), "3");
    // Only the start moves from 1 to 3; the end keeps the 12 that open stored.
    EXPECT_EQ(slot().pdf.pages, (std::pair{3u, 12u}));

    QTest::mouseClick(comments, Qt::LeftButton);
    QTest::mouseClick(changes, Qt::LeftButton);
    EXPECT_TRUE(slot().pdf.comments);
    EXPECT_FALSE(slot().pdf.changes);
    delete dialog;
}

TEST_F(OutputDialog, ChoosingRangeGrowsTheDialogSoEveryRowShowsWhole) {
    window_->resize(1100, 720);
    for (const char* locale : {"en-US", "zh-CN"}) {
        vorn_ui::i18n::install_catalogs(locale);
        QWidget* dialog = open(output::kExport, true);
        // Measured while the range row is still hidden, as the height the dialog has to outgrow.
        const int closed = dialog->height();
        QTest::mouseClick(
            find<vorn_widgets::buttons::SegmentedControl>(dialog, "doc-output-pages")->segment(1),
            Qt::LeftButton);
        advance(400ms);
        auto* body = dialog->findChild<QScrollArea*>("body");
        ASSERT_TRUE(body) << locale;
        // The boxes around the panel measure again one after another.
        EXPECT_TRUE(wait_until([&] { return dialog->height() > closed; })) << locale;
        // A scroll bar maximum of 0 means the content fits the viewport without scrolling.
        EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << locale;
        for (const char* id : {"doc-output-from", "doc-output-comments", "doc-output-changes"}) {
            auto* row = find<QWidget>(dialog, id);
            // The row's rectangle in viewport coordinates; if the viewport contains it, no edge is
            // cut off.
            const QRect at(row->mapTo(body->viewport(), QPoint(0, 0)), row->size());
            EXPECT_TRUE(body->viewport()->rect().contains(at)) << locale << " " << id;
        }
        // Removed before the next locale opens its own, as both use the same widget ids.
        delete dialog;
    }
    vorn_ui::i18n::install_catalogs("en-US");
}

TEST_F(OutputDialog, CancelEmptiesTheSlot) {
    QWidget* dialog = open(output::kPrint, false);
    QTest::mouseClick(find<vorn_widgets::buttons::Button>(dialog, "doc-output-cancel"), Qt::LeftButton);
    EXPECT_TRUE(std::holds_alternative<docs::dialog::None>(docs_->dialog));
    delete dialog;
}

TEST_F(OutputDialog, GoForATabThatClosedSaysTheDocumentClosed) {
    QWidget* dialog = open(output::kPrint, true);
    // run_output finds no tab with id 5 and still has to empty the slot; otherwise the dialog
    // would stay as if the run were waiting.
    QTest::mouseClick(find<vorn_widgets::buttons::Button>(dialog, "doc-output-go"), Qt::LeftButton);
    EXPECT_TRUE(std::holds_alternative<docs::dialog::None>(docs_->dialog));
    delete dialog;
}

// The cases cover a half up (2.5 to 3), just below a half (2.49 to 2), a negative half that rounds
// to -1 and is clamped to 0, both ends of the clamp, and NaN.
TEST(OutputPageNumber, RoundsHalvesAwayFromZeroAndClampsToThirtyTwoBits) {
    struct Case {
        double value;
        std::uint32_t page;
    } cases[] = {{2.5, 3}, {2.49, 2},          {-0.5, 0},
                 {-7, 0},  {5e9, 4294967295u}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(output::page_number(c.value), c.page) << c.value;
}

TEST_F(OutputDialog, ScreenshotsInLightAndDark) {
    for (bool dark : {false, true}) {
        vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                               : vorn_widgets::theme::ThemeMode::Light);
        // Light shows the export with a range and dark shows the print of all pages, so two images
        // cover both titles and both states of the page choice.
        QWidget* dialog = open(dark ? output::kPrint : output::kExport, dark);
        if (!dark)
            QTest::mouseClick(
                find<vorn_widgets::buttons::SegmentedControl>(dialog, "doc-output-pages")->segment(1),
                Qt::LeftButton);
        advance(400ms);
        EXPECT_TRUE(vorn_qt::testing::grab_png(
            window_.get(), vorn_qt::testing::screenshot_dir() /
                               (dark ? "output-print-dark.png" : "output-export-light.png")));
        delete dialog;
    }
    // The theme is global to the process, so it is set back for the tests that follow.
    vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Light);
}

}  // namespace
