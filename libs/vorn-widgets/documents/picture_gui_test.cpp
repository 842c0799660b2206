/*
 * Drives Picture widgets through the Qt event loop against a temporary folder and checks what they
 * end up showing: state, size, message text and colour, and log entries. A picture that has to be
 * loaded starts as pending, and settle() carries it to its end before the results are read.
 * Refused addresses and already decoded ones are checked straight after construction, since they
 * must need no waiting. The last test saves a page of pictures and placeholders as an image in
 * each theme.
 */
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <chrono>

#include "vorn-widgets/documents/picture.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::documents::picture {
namespace {

using namespace vorn_qt::testing;
using vorn_platform::logging::Level;
// Log entries are looked up by this target, so it has to equal the one the picture code logs
// under. With a stale name the check for an empty log would pass without proving anything.
constexpr const char* target = "vorn_widgets::documents::picture";

QByteArray png_bytes(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    // The buffer writes straight into the byte array, which is complete once save() returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PictureTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(root_.isValid());
        base_ = root_.path();
        write("wide.png", png_bytes(QSize(400, 100)));
        write("wide.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50">)"
                          R"(<rect width="200" height="50" fill="#c84"/></svg>)");
        // The name is a valid picture address, so this one fails on its contents and not on its
        // path.
        write("broken.png", "no picture here");
    }
    void write(const QString& name, const QByteArray& bytes) {
        // The file is closed, and so flushed, when f leaves scope, before a test reads it.
        QFile f(base_ + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Shows the picture and waits, with the event loop running, until its load has ended.
    void settle(Picture& p) {
        p.show();
        // A failed ASSERT leaves only this helper and not the calling test, so callers assert the
        // state again afterwards.
        ASSERT_TRUE(wait_until(
            [&] {
                p.update();
                return p.shows() != Picture::Shows::Pending;
            },
            std::chrono::seconds(10)));
    }
    QColor message_colour(Picture& p) {
        // Without a message label the result is an invalid colour, which fails the comparison
        // instead of crashing the test.
        auto* label = p.findChild<QLabel*>("message");
        return label ? label->palette().color(QPalette::WindowText) : QColor();
    }
    QTemporaryDir root_;
    QString base_;
};

TEST_F(PictureTest, AFileShowsAtItsPixelWidthAndNoWiderThanItsRoom) {
    // The spaces around the name are ignored when the file is looked up but kept in the message.
    Picture png("wide", " wide.png ", "picture-0", base_);
    // While the file is read, the placeholder shows the address as written.
    ASSERT_EQ(png.shows(), Picture::Shows::Pending);
    EXPECT_EQ(png.message(), " wide.png ");
    EXPECT_EQ(message_colour(png), theme::Theme::global().palette.fg_subtle.qcolor());
    settle(png);
    ASSERT_EQ(png.shows(), Picture::Shows::Picture) << png.message().toStdString();
    // The size hint is the full 400 by 100 pixels. At a width of 200 the height becomes 100 * 200
    // / 400 = 50.
    EXPECT_EQ(png.sizeHint(), QSize(400, 100));
    // No wider than the room it has, keeping its proportions.
    EXPECT_EQ(png.heightForWidth(200), 50);
}

TEST_F(PictureTest, AnSvgDecodedAt400PixelsIsShown200Wide) {
    // The query is dropped from the path, so this reads wide.svg.
    Picture svg("vector", "./wide.svg?v=1", "picture-0", base_);
    settle(svg);
    ASSERT_EQ(svg.shows(), Picture::Shows::Picture) << svg.message().toStdString();
    EXPECT_EQ(svg.natural_width(), 200);
    EXPECT_EQ(svg.sizeHint(), QSize(200, 50));
}

TEST_F(PictureTest, ADataAddressIsDecodedOnceForEveryPictureThatShowsIt) {
    const QString url = "data:image/png;base64," + QString::fromLatin1(png_bytes(QSize(30, 20)).toBase64());
    Picture one("dot", url, "picture-0", std::nullopt);
    settle(one);
    ASSERT_EQ(one.shows(), Picture::Shows::Picture) << one.message().toStdString();
    EXPECT_EQ(one.sizeHint(), QSize(30, 20));
    // There is no settle() here: the second picture must find the decoded image of the first at
    // construction, while the first is still alive.
    Picture two("dot", url, "picture-1", std::nullopt);
    EXPECT_EQ(two.shows(), Picture::Shows::Picture);
}

TEST_F(PictureTest, ARefusedAddressShowsThePlaceholderWithoutAnyLoad) {
    const QColor subtle = theme::Theme::global().palette.fg_subtle.qcolor();
    const QColor danger = theme::Theme::global().palette.danger.qcolor();
    struct Case {
        const char* url;
        std::optional<QString> base;
        QString message;
        QColor colour;
    };
    // Addresses that are merely not loaded get the subtle colour; those that leave the folder or
    // have an unsupported scheme get the danger colour.
    const Case cases[] = {
        {"HTTPS://example.com/a.png", base_, "Not loaded from the web", subtle},
        {"a.png", std::nullopt, "No folder to find it in", subtle},
        {"../a.png", base_, "../a.png is outside the document's folder", danger},
        {"mailto:a@b.c", base_, "mailto:a@b.c is no picture address", danger},
    };
    for (const Case& c : cases) {
        Picture p("alt text", c.url, "picture-0", c.base);
        EXPECT_EQ(p.shows(), Picture::Shows::Placeholder) << c.url;
        EXPECT_EQ(p.message(), c.message) << c.url;
        EXPECT_EQ(message_colour(p), c.colour) << c.url;
        EXPECT_EQ(p.findChild<QLabel*>("alt")->text(), "alt text");
    }
    // Checked once after the loop, so it covers all the refused addresses together.
    EXPECT_TRUE(logged("markdown: a picture did not load", target).empty());
}

TEST_F(PictureTest, AFileThatDoesNotLoadIsLoggedAndShowsWhy) {
    // The link's own path lies inside the folder, so the address is accepted and the refusal comes
    // only from the load.
    ASSERT_TRUE(QFile::link("/etc/hostname", base_ + "/out.png"));
    for (const QString name : {"broken.png", "out.png"}) {
        // Cleared on each pass, so that the count of one below belongs to this name alone.
        vorn_platform::logging::capture_log::clear();
        Picture p("alt", name, "picture-0", base_);
        settle(p);
        ASSERT_EQ(p.shows(), Picture::Shows::Placeholder) << name.toStdString();
        EXPECT_FALSE(p.message().isEmpty());
        EXPECT_EQ(message_colour(p), theme::Theme::global().palette.danger.qcolor());
        EXPECT_EQ(logged("markdown: a picture did not load", target).size(), 1u) << name.toStdString();
        EXPECT_TRUE(was_logged(Level::Warn, target, "markdown: a picture did not load"));
    }
}

TEST_F(PictureTest, ShotsOfAPictureAndItsPlaceholdersInLightAndDark) {
    for (const bool dark : {false, true}) {
        theme::Theme::global().set_mode_now(dark ? theme::ThemeMode::Dark : theme::ThemeMode::Light);
        // The page owns the widgets below and goes at the end of each pass, so each theme gets
        // freshly built pictures.
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, theme::Theme::global().palette.surface.qcolor());
        page.setPalette(pal);
        auto* column = new QVBoxLayout(&page);
        auto* png = new Picture("A wide picture", "wide.png", "picture-0", base_, &page);
        auto* svg = new Picture("A drawing", "wide.svg", "picture-1", base_, &page);
        column->addWidget(png);
        column->addWidget(svg);
        column->addWidget(
            new Picture("From the web", "https://example.com/a.png", "picture-2", base_, &page));
        column->addWidget(new Picture("Outside", "../../etc/passwd", "picture-3", base_, &page));
        column->addWidget(new Picture("Broken", "broken.png", "picture-4", base_, &page));
        page.resize(460, 520);
        page.show();
        ASSERT_TRUE(wait_until([&] {
            png->update();
            svg->update();
            return png->shows() == Picture::Shows::Picture && svg->shows() == Picture::Shows::Picture;
        }));
        EXPECT_TRUE(grab_png(&page, screenshot_dir() / (dark ? "picture-dark.png" : "picture-light.png")));
    }
}

}  // namespace
}  // namespace vorn_widgets::documents::picture
