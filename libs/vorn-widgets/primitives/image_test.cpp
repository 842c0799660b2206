/*
 * Covers the fitting arithmetic, the loading pulse, the image widget's final states and the list
 * of retired images. The first two are pure functions and run without the kit's fixture. Widget
 * cases wait for the pool's decode before they look at the state, and the log capture shows
 * whether a failure was reported. In the list tests each image has its own width, so the width
 * tells which one the callback received.
 */
#include "vorn-widgets/primitives/image.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <vector>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/primitives/retired.hpp"

namespace vorn_widgets::primitives {
namespace {

using image::Image;
using image::ObjectFit;
using vorn_qt::testing::logged;

TEST(ImageFit, EachModePlacesThePictureInTheFrame) {
    const QRectF frame(0, 0, 100, 50);
    struct Case {
        ObjectFit fit;
        QSizeF picture;
        QRectF drawn;
    } cases[] = {
        {ObjectFit::Fill, {200, 200}, {0, 0, 100, 50}},
        {ObjectFit::Contain, {200, 200}, {25, 0, 50, 50}},
        {ObjectFit::Cover, {200, 200}, {0, -25, 100, 100}},
        {ObjectFit::ScaleDown, {20, 20}, {40, 15, 20, 20}},   // never enlarged
        {ObjectFit::ScaleDown, {200, 200}, {25, 0, 50, 50}},  // shrunk like contain
        {ObjectFit::None, {20, 20}, {40, 15, 20, 20}},
    };
    for (const auto& c : cases) EXPECT_EQ(image::fit_rect(c.picture, frame, c.fit), c.drawn) << int(c.fit);
}

TEST(ImageFit, TheLoadingBoxBreathesBetweenPointFiveFiveAndOne) {
    EXPECT_NEAR(image::pulse(0), 0.775, 1e-6);
    // A quarter of the 1.6 s period, where the sine is 1; 1.2 is three quarters, where it is -1.
    EXPECT_NEAR(image::pulse(0.4), 1.0, 1e-6);
    EXPECT_NEAR(image::pulse(1.2), 0.55, 1e-6);
}

class ImageTest : public test::KitTest {
  protected:
    QTemporaryDir dir;
    // The file is closed when `f` goes out of scope, so its bytes are on disk before the path is
    // used.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

TEST_F(ImageTest, GoodSourcesAreShownAndBadOnesShowTheFallbackWithoutALogLine) {
    QImage red(8, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString good = dir.filePath("red.png");
    ASSERT_TRUE(red.save(good));
    // The same picture encoded in memory, for the inline data source.
    QByteArray png;
    QBuffer buffer(&png);
    red.save(&buffer, "PNG");
    // A PNG signature followed by garbage: the decoder refuses it.
    const QString corrupt = write("broken.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
    // Three kinds of good source and three kinds of failure: damaged bytes, no file, and an
    // address that is not fetched.
    struct Case {
        QString source;
        Image::State state;
    } cases[] = {{good, Image::State::Shown},
                 {QUrl::fromLocalFile(good).toString(), Image::State::Shown},
                 {"data:image/png;base64," + QString::fromLatin1(png.toBase64()), Image::State::Shown},
                 {corrupt, Image::State::Failed},
                 {dir.filePath("missing.png"), Image::State::Failed},
                 {"https://example.org/red.png", Image::State::Failed}};
    for (const auto& c : cases) {
        // A decode that finished before the widget asked for it may already have come back.
        Image a("picture", c.source, ObjectFit::Cover, 8);
        a.resize(40, 40);
        // The result comes back from another thread, so the state is polled until it leaves
        // Loading.
        ASSERT_TRUE(wait_until([&] { return a.state() != Image::State::Loading; }));
        EXPECT_EQ(a.state(), c.state) << c.source.left(40).toStdString();
    }
    EXPECT_TRUE(vorn_platform::logging::capture_log::records().empty());
    // Needs no wait, because Empty is set in the constructor.
    EXPECT_EQ(Image("none", std::nullopt).state(), Image::State::Empty);
}

TEST_F(ImageTest, ReleaseEmptiesTheListAndLogsEachFailureAndGoesOn) {
    retired::RetiredImages list;
    // The callback would return an error, so the empty log proves that it was not called for an
    // empty list.
    list.release([](const QImage&) { return std::optional<std::string>("never called"); });
    EXPECT_TRUE(vorn_platform::logging::capture_log::records().empty());
    int dropped = 0;
    for (int i = 0; i < 3; ++i) list.retire(std::make_shared<QImage>(i + 1, 1, QImage::Format_ARGB32));
    list.release([&](const QImage& img) -> std::optional<std::string> {
        ++dropped;
        // The middle image fails, so the count of three shows that the ones after it are still
        // handled. The list ends up empty all the same.
        if (img.width() == 2) return "the atlas refused";
        return std::nullopt;
    });
    EXPECT_EQ(dropped, 3);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(logged("images: a retired image stayed: the atlas refused", "vorn_widgets::primitives::retired")
                  .size(),
              1u);
}

TEST_F(ImageTest, ReleaseUnsharedKeepsWhatAnotherHolderStillUses) {
    retired::RetiredImages list;
    auto on_screen = std::make_shared<QImage>(1, 1, QImage::Format_ARGB32);
    // Copies the shared pointer, so this image has two holders; the next one is held by the list
    // alone.
    list.retire(on_screen);
    list.retire(std::make_shared<QImage>(2, 1, QImage::Format_ARGB32));
    std::vector<int> dropped;
    const retired::Release drop = [&](const QImage& img) -> std::optional<std::string> {
        dropped.push_back(img.width());
        return std::nullopt;
    };
    list.release_unshared(drop);
    // Only the image with no other holder is passed to the callback, and the other one stays in
    // the list.
    EXPECT_EQ(dropped, std::vector{2});
    EXPECT_EQ(list.size(), 1u);
    list.release_unshared(drop);
    EXPECT_EQ(list.size(), 1u) << "still held on screen";
    // The list is now the last holder, so the next call lets the image go.
    on_screen.reset();
    list.release_unshared(drop);
    EXPECT_EQ(dropped, (std::vector{2, 1}));
    EXPECT_EQ(list.size(), 0u);
}

}  // namespace
}  // namespace vorn_widgets::primitives
