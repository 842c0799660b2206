// The document view on the real worker and the installed engine: zooming and scrolling bring fresh tiles,
// input-method text reaches the document, and a painted frame of a page with a table, an image and a
// selection is written as PNGs (100 % and 200 %, light and dark) for a person to look at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "support/files.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/render.hpp"
#include "vorn-lok/view/zoom.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::view;
using namespace vorn_lok::client;

namespace {

// The clipboard of the test process: what a copy wrote, for reading the document's text back.
class RecordingClipboard : public Clipboard {
  public:
    vorn::Result<ClipboardContent> read() override { return ClipboardContent{}; }
    // Each write replaces the one before, so a test reads the result of the latest copy.
    vorn::Status write(const ClipboardWrite& content) override {
        written = content;
        return {};
    }
    ClipboardWrite written;
};

// Wraps the body in a one-file OpenDocument text. The body goes in as it is, so the caller must
// pass well-formed XML with its special characters escaped.
std::string flat_text_with_images(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)") +
           std::string(body) + "</office:text></office:body></office:document>\n";
}

// About five pages of text.
std::string pages_document() {
    std::string body;
    // The number makes each paragraph different, and 160 of them give the scrolling test the three
    // or more pages it asks for.
    for (int i = 0; i < 160; ++i) {
        body += "<text:p>Paragraph " + std::to_string(i) +
                ": the quick brown fox jumps over the lazy dog and keeps running along the page.</text:p>";
    }
    return flat_text_with_images(body);
}

// A PNG of a few colour bands, base64.
std::string image_base64() {
    QImage image(240, 120, QImage::Format_RGB32);
    QPainter p(&image);
    const QColor bands[] = {QColor(220, 60, 50), QColor(240, 180, 40), QColor(60, 160, 90),
                            QColor(50, 110, 200)};
    // Four bands of 60 pixels fill the 240 pixel width. By qGray the red, green and blue bands
    // come out near 113, 114 and 103, below the limit of 128 in tiles_show_ink(), while the yellow
    // one, near 178, does not count.
    for (int i = 0; i < 4; ++i) p.fillRect(i * 60, 0, 60, 120, bands[i]);
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

std::string page_with_table_and_image() {
    std::string body = "<text:p>A page painted by the document view, with a table and an image.</text:p>";
    body += "<table:table table:name=\"Figures\"><table:table-column table:number-columns-repeated=\"3\"/>";
    const char* rows[][3] = {{"Item", "Count", "Price"}, {"Apples", "12", "3.40"}, {"Pears", "7", "2.10"}};
    for (auto& row : rows) {
        body += "<table:table-row>";
        for (const char* cell : row)
            body += std::string("<table:table-cell><text:p>") + cell + "</text:p></table:table-cell>";
        body += "</table:table-row>";
    }
    body += "</table:table>";
    body += "<text:p>The bands below are an embedded picture.</text:p>";
    // The picture is placed at 8 by 4 cm, the same two to one shape as its 240 by 120 pixels, so
    // it is not distorted.
    body +=
        "<text:p><draw:frame draw:name=\"Bands\" text:anchor-type=\"as-char\" svg:width=\"8cm\" "
        "svg:height=\"4cm\"><draw:image><office:binary-data>" +
        image_base64() + "</office:binary-data></draw:image></draw:frame></text:p>";
    for (int i = 0; i < 6; ++i) {
        body += "<text:p>Some more text after the picture, line " + std::to_string(i) +
                ", long enough to wrap once across the width of the page and show the lines.</text:p>";
    }
    return flat_text_with_images(body);
}

// One worker serves the whole suite, while each test opens its own document, view and widget on it
// and closes them again.
class RealView : public vorn_widgets::test::KitTest {
  protected:
    static void SetUpTestSuite() {
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
        ::unsetenv("VORN_LOK_DIR");
        dir_ = new vorn_test_support::TempDir("vorn-view-engine");
        // The engine's profile lies in the suite's temporary directory, so no settings carry over
        // from an earlier run.
        auto client = test_support::start_engine(*dir_ / "profile");
        // If the engine does not start, `lock_` stays empty and SetUp() fails each test with "no
        // worker".
        ASSERT_TRUE(client) << client.error().message;
        lock_ = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
    }
    static void TearDownTestSuite() {
        // The suite lets go of the worker before it deletes the directory that holds the worker's
        // profile.
        lock_.reset();
        delete dir_;
    }
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(lock_ && lock_->unguarded()) << "no worker";
    }
    void TearDown() override {
        // The widget goes before the view it shows, and the document is closed after both, when
        // nothing on this side draws from it any more.
        element_.reset();
        view_.reset();
        // Under the lock: the dropped view's lane may still be finishing a paint.
        if (handle_.doc != 0) lock_->with([&](auto& client) { (void)handle_.close(*client); });
        KitTest::TearDown();
    }

    void open(const std::string& name, std::string_view content, int width = 1000, int height = 700) {
        fs::path path = *dir_ / name;
        vorn_test_support::write_file(path, content);
        auto h = lock_->with([&](auto& client) { return client->open(vorn_ipc::file_url(path)); });
        ASSERT_TRUE(h) << h.error().message;
        // Stored before the document's details are read, so that TearDown() closes the document
        // even if that next step fails.
        handle_ = *h;
        auto info = lock_->with([&](auto& client) { return read_document_info(*client, handle_); });
        ASSERT_TRUE(info) << info.error().message;
        clipboard_ = std::make_shared<RecordingClipboard>();
        view_ = std::make_unique<LokView>(handle_, std::move(*info), lock_, clipboard_);
        element_ = std::make_unique<ViewElement>(view_.get());
        element_->resize(width, height);
        element_->show();
        element_->setFocus();
    }
    // grab() runs paintEvent() at once, so each call lays out and draws a frame without waiting
    // for the event loop.
    QImage frame() { return element_->grab().toImage(); }
    // Every visible tile is in the cache at the view's zoom, painted after the newest invalidation where it
    // is in view: pixels an invalidation touched out of sight are painted when they come into view.
    bool fresh() {
        const TileCache& c = view_->cache;
        // With inputs still queued, the tiles may show a state that is about to change, and an
        // empty visible set would pass the check below without proving anything.
        if (c.visible.empty() || view_->inputs_applied != view_->inputs_queued) return false;
        // A tile painted for another zoom or scale has another width, which tells it apart from a
        // fresh one.
        auto side = static_cast<int>(tile_pixels(view_->geometry.zoom, view_->geometry.scale_factor));
        return std::all_of(c.visible.begin(), c.visible.end(), [&](TileKey k) {
            auto it = c.tiles.find(k);
            if (it == c.tiles.end() || it->second.image->width() != side) return false;
            const TileEntry& e = it->second;
            // A stale tile still passes if the whole stale part lies within the unseen part.
            return !e.stale || (e.stale_part - e.unseen).isEmpty();
        });
    }
    // Frames until every visible tile is fresh; the last one.
    QImage settle(std::chrono::seconds limit = std::chrono::seconds(60)) {
        // A timeout is recorded as a failure but does not stop the test. The picture returned is
        // painted once more at the end, because tiles may have come in between the last polled
        // paint and the check.
        QImage shot;
        EXPECT_TRUE(wait_until(
            [&] {
                shot = frame();
                return fresh();
            },
            limit));
        return frame();
    }
    // Whether some tile shows more than white: the engine painted text or a picture.
    bool tiles_show_ink() {
        for (TileKey k : view_->cache.visible) {
            // at() throws if a visible tile is missing from the cache, so this is meant to be
            // called after settle().
            const QImage& image = *view_->cache.tiles.at(k).image;
            // Every second row is enough to meet a letter or a picture. A single pixel with a grey
            // value under 128 settles it, so the search stops at the first one.
            for (int y = 0; y < image.height(); y += 2) {
                // Reading a row as QRgb needs an image with 32 bits per pixel.
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(row[x]) < 128) return true;
            }
        }
        return false;
    }
    // Goes through the view's own select-all and copy, so it returns what the engine holds. It
    // leaves the whole document selected.
    std::string document_text() {
        EXPECT_TRUE(view_->run_command("edit.select_all", {}));
        view_->copy(false);
        // The copied text is read only after the queued inputs have been applied.
        EXPECT_TRUE(wait_until([&] { return view_->inputs_applied == view_->inputs_queued; }));
        return clipboard_->written.text;
    }

    static inline vorn_test_support::TempDir* dir_ = nullptr;
    static inline std::shared_ptr<WorkerLock> lock_;
    DocHandle handle_;
    std::shared_ptr<RecordingClipboard> clipboard_;
    std::unique_ptr<LokView> view_;
    std::unique_ptr<ViewElement> element_;
};

TEST_F(RealView, ZoomingInAndOutAndScrollingToTheLastPageBringFreshTiles) {
    open("pages.fodt", pages_document());
    settle();
    // With fewer pages, the last one might already be in sight, and the scroll below would prove
    // little.
    ASSERT_GE(view_->pages.size(), 3u);
    EXPECT_TRUE(tiles_show_ink());
    // One step up and two down, ending at the 0.8 checked below.
    for (bool up : {true, false, false}) {
        view_->zoom_step(up);
        // A change of zoom empties the cache at once, so the ink found after settle() comes from
        // tiles painted for the new zoom.
        EXPECT_TRUE(view_->cache.tiles.empty());
        settle();
        EXPECT_TRUE(tiles_show_ink()) << view_->geometry.zoom;
    }
    EXPECT_FLOAT_EQ(view_->geometry.zoom, 0.8f);
    const TwipRect last = view_->pages.back();
    // A small rectangle on the bottom edge of the last page. For a page at y 33000 with height
    // 15840 it spans 48830 to 48840.
    view_->scroll_into_view(TwipRect{last.x, last.y + last.height - 10, 10, 10});
    settle();
    auto [extent_w, extent_h] = view_->scroll_extent();
    // The row of the last twip, not of the extent itself: a document exactly two tiles high has
    // rows 0 and 1, and without the minus one the result would be 2.
    auto rows_end = static_cast<std::uint32_t>((extent_h - 1) / kTileTwips);
    EXPECT_TRUE(std::any_of(view_->cache.visible.begin(), view_->cache.visible.end(),
                            [&](TileKey k) { return k.row == rows_end; }));
    // No tile of the first row is left in view, so the view has really moved and does not merely
    // show the whole document.
    EXPECT_TRUE(std::none_of(view_->cache.visible.begin(), view_->cache.visible.end(),
                             [&](TileKey k) { return k.row == 0; }));
    EXPECT_TRUE(tiles_show_ink());
    (void)extent_w;
}

TEST_F(RealView, ComposedChineseReachesTheDocument) {
    open("ime.fodt", test_support::text_document("Start"));
    settle();
    view_->push_input(input::Key{0, 1029 | 0x2000});  // Control+End: after "Start"
    // Sends one step of a composition, with a visible cursor placed after its last character.
    auto preedit = [&](const QString& text) {
        QList<QInputMethodEvent::Attribute> attrs{
            {QInputMethodEvent::Cursor, static_cast<int>(text.size()), 1}};
        QInputMethodEvent event(text, attrs);
        QCoreApplication::sendEvent(element_.get(), &event);
    };
    // Each step replaces the one before, as a pinyin input method does while syllables turn into
    // characters.
    preedit("ni");
    preedit("你");
    preedit("你h");
    preedit("你hao");
    // An event with a commit string and no composition text ends the composition and enters the
    // final text.
    QInputMethodEvent commit;
    commit.setCommitString("你好");
    QCoreApplication::sendEvent(element_.get(), &commit);
    EXPECT_FALSE(view_->marked_text);
    // The exact match also shows that no step of the composition, such as "ni" or "hao", stayed in
    // the document.
    EXPECT_EQ(document_text(), "Start你好");
}

TEST_F(RealView, APagePaintedWithATableAnImageAndASelectionIsWrittenAsPngs) {
    open("page.fodt", page_with_table_and_image(), 1100, 900);
    settle();
    // Select the first paragraph's first line.
    view_->push_input(input::Key{0, 1028 | 0x2000});  // Control+Home
    view_->push_input(input::Key{0, 1024 | 0x1000});  // Shift+Down
    // The selection comes back from the engine some time after the keys are sent, so frames are
    // painted until it is there.
    ASSERT_TRUE(wait_until([&] {
        frame();
        return !view_->selection_rects.empty();
    }));
    const fs::path dir = vorn_qt::testing::screenshot_dir();
    QColor sunken = vorn_widgets::theme::Theme::global().palette.sunken.qcolor();
    struct Shot {
        float zoom;
        bool dark;
        const char* name;
    };
    const Shot shots[] = {{1, false, "view-page-100.png"},
                          {2, false, "view-page-200.png"},
                          {1, true, "view-page-100-dark.png"}};
    for (const Shot& s : shots) {
        if (s.dark) vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Dark);
        // Read again for each shot, because the dark theme has another background colour.
        sunken = vorn_widgets::theme::Theme::global().palette.sunken.qcolor();
        view_->zoom_to(s.zoom);
        // From the page's top, its left margin in sight: the selection shows at every zoom.
        view_->geometry.scroll_x = s.zoom > 1 ? 1000 : 0;
        view_->geometry.scroll_y = 0;
        QImage shot = settle();
        ASSERT_FALSE(element_->last_plan().pages.empty()) << s.name;
        // The widget has no parent and is its own window, so window coordinates in the plan are
        // also positions in the screenshot.
        ViewRect page = element_->last_plan().pages[0];
        ASSERT_TRUE(shot.save(QString::fromStdString((dir / s.name).string()), "PNG")) << s.name;
        // The background around the page, and a white page whose top margin runs across every tile seam.
        if (page.x > 2) {
            // Column 1 at half height lies left of the page, which holds only when the page starts
            // further in than 2 pixels.
            EXPECT_EQ(shot.pixelColor(1, shot.height() / 2).rgb(), sunken.rgb()) << s.name;
        }
        // The row keeps its place in the page's top margin as the zoom grows: 20 pixels below the
        // edge at 100 % and 40 at 200 %.
        int y = static_cast<int>(page.y + 20 * s.zoom);
        // Two pixels are left out at each side to keep clear of rounding at the page's edge. A
        // page that starts left of the view, say at -50, is read from column 0.
        int x0 = std::max(0, static_cast<int>(page.x) + 2);
        int x1 = std::min(shot.width(), static_cast<int>(page.x + page.width) - 2);
        // A page wider than the view runs under the view's own scroll bar at its right edge.
        if (auto* bar = element_->findChild<QWidget*>("scrollbar-y"); bar && bar->isVisible())
            x1 = std::min(x1, bar->geometry().x());
        int off_white = 0;
        // Counts the wrong pixels instead of checking each one, so a failure gives one message
        // with the extent of the damage.
        for (int x = x0; x < x1; ++x) off_white += shot.pixelColor(x, y).rgb() != QColor(Qt::white).rgb();
        EXPECT_EQ(off_white, 0) << s.name << " at y " << y;
        EXPECT_TRUE(tiles_show_ink()) << s.name;
    }
    // The theme is shared by the whole process, so the light mode is put back for whatever runs
    // next.
    vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Light);
}

}  // namespace
