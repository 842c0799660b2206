// Avatars: the identity colour and initials of a name, what the disc shows by precedence, and pictures that
// are only ever read from this machine.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

#include "vorn-widgets/data_display/avatar.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/primitives/image.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::data_display::avatar;
using primitives::image::Image;
using vorn_qt::testing::find_by_id;

namespace {
// Builds avatars from fixed names and picture sources and checks their identity colour, initials,
// precedence, size and painted pixels. The identity index is compared with a second copy of the
// hash, so either one changing alone fails. Pictures are decoded while the test goes on, so tests
// with pictures wait for the decode before they judge the result. Painted checks size the widget
// first, since their sample points are fixed pixels of a 56 px disc.
class Avatars : public test::KitTest {};

// Overflow of the 64-bit sum wraps and does no harm, as 8 divides 2^64. "Ada" gives 65, then 65 ×
// 31 + 100 = 2115, then 2115 × 31 + 97 = 65662, which is 6 mod 8.
std::size_t reference_index(const std::string& name) {
    unsigned long long h = 0;
    for (unsigned char b : name) h = h * 31 + b;
    return h % 8;
}

// The image goes through memory, so no file is needed; the format is named because a buffer has no
// suffix to take it from.
QByteArray png_bytes(QColor colour) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes;
}

QString png_data_address() {
    return "data:image/png;base64," + QString::fromLatin1(png_bytes(Qt::red).toBase64());
}

// Null while the avatar has no picture widget, so callers check before they use it.
Image* picture_of(Avatar& a) { return a.findChild<Image*>(); }

TEST_F(Avatars, TheIdentityColourComesFromTheNamesBytes) {
    for (std::string name :
         {"", "Ada Lovelace", "ada lovelace", "Zoë", "  padded  ", "李雷", "Σοφία", "σοφία"})
        EXPECT_EQ(identity_index(name), reference_index(name)) << name;
    EXPECT_EQ(identity_index(""), 0u);
    // ASCII case differs by 32, which leaves the low three bits alone; other scripts' cases may not.
    EXPECT_EQ(identity_index("Ada"), identity_index("ada"));
    // The capital's bytes CE A3 leave 5 mod 8 and the small letter's CF 83 leave 4. The tail is
    // the same in both, and multiplying by 31 mod 8 keeps unequal values unequal.
    EXPECT_NE(identity_index("Σοφία"), identity_index("σοφία"));
    // Different ids and sizes with one name must give one colour; this name's index is 3.
    Avatar small("a", "Ada Lovelace"), large("b", "Ada Lovelace");
    large.set_size(AvatarSize::XLarge);
    EXPECT_EQ(small.identity_colour(), large.identity_colour());
    EXPECT_EQ(small.identity_colour(), theme::Theme::global().palette.chart[reference_index("Ada Lovelace")]);
}

TEST_F(Avatars, InitialsTakeTheFirstAndLastWordsUpperCased) {
    // The rows cover a middle word that is skipped, a hyphen that does not split a word, one
    // letter that becomes two, a letter stored as a surrogate pair (half of it would be no
    // character), and the ideographic, no-break and em spaces as separators.
    const std::pair<const char*, const char*> cases[] = {
        {"ada lovelace", "AL"},
        {"Ada King Lovelace", "AL"},
        {"  grace  ", "G"},
        {"jean-luc", "J"},
        {"", ""},
        {" \t ", ""},
        {"ßtraße weg", "SSW"},
        {"émile zola", "ÉZ"},
        {"𝒜lpha beta", "𝒜B"},
        {"山田\u3000太郎", "山太"},
        {"ada\u00a0lovelace", "AL"},
        {"\u2003grace\u2003hopper\u2003", "GH"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(initials(QString::fromUtf8(name)).toStdString(), expected) << name;
}

TEST_F(Avatars, TheDiscShowsPictureThenIconThenInitials) {
    QTemporaryDir dir;
    const QString file = dir.filePath("me.png");
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(file));
    struct Case {
        std::optional<QString> picture;
        std::optional<primitives::IconName> icon;
        Avatar::Shows shows;
    };
    // The first row sets both picture and icon to show that the picture wins. A missing local file
    // keeps the placeholder instead of falling back to the initials.
    const Case cases[] = {
        {file, primitives::IconName::User, Avatar::Shows::Picture},
        {QUrl::fromLocalFile(file).toString(), std::nullopt, Avatar::Shows::Picture},
        {png_data_address(), std::nullopt, Avatar::Shows::Picture},
        {dir.filePath("missing.png"), std::nullopt, Avatar::Shows::Placeholder},
        {std::nullopt, primitives::IconName::User, Avatar::Shows::Icon},
        {std::nullopt, std::nullopt, Avatar::Shows::Initials},
        // Web addresses are never fetched: the initials stand in, and nothing is logged.
        {QString("https://example.org/me.png"), primitives::IconName::User, Avatar::Shows::Icon},
        {QString("http://example.org/me.png"), std::nullopt, Avatar::Shows::Initials},
    };
    for (const auto& c : cases) {
        Avatar a("author", "Ada Lovelace");
        a.set_picture(c.picture);
        a.set_icon(c.icon);
        a.resize(a.sizeHint());
        // Placeholder is also what a picture shows while loading, so without this wait the good
        // pictures could fail early and the missing file could pass before its read had failed. An
        // avatar with no picture widget has nothing to wait for.
        ASSERT_TRUE(
            wait_until([&] { return !picture_of(a) || picture_of(a)->state() != Image::State::Loading; }));
        EXPECT_EQ(a.shows(), c.shows) << c.picture.value_or("none").toStdString();
    }
    // Checked after the loop, so it covers the missing file as well as the web addresses.
    EXPECT_TRUE(vorn_platform::logging::capture_log::records().empty());
}

TEST_F(Avatars, APictureShowsItsLoadingBoxInsteadOfTheInitialsUntilItIsDecoded) {
    // A pipe holds the decode until the test writes the picture into it. The bytes are encoded first:
    // the decode blocked in the pipe holds Qt's image-format lock, which encoding would wait for.
    const QByteArray bytes = png_bytes(Qt::blue);
    QTemporaryDir dir;
    const QString pipe = dir.filePath("slow.png");
    // Opening a pipe for reading blocks until a writer opens it, so the decode cannot finish early
    // and the loading checks below do not race it.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Avatar a("author", "Ada Lovelace");
    a.set_size(AvatarSize::XLarge);
    a.set_square(true);
    a.set_picture(pipe);
    a.resize(a.sizeHint());
    a.show();
    auto* picture = dynamic_cast<Image*>(find_by_id(&a, "picture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), a.rect()) << "the picture covers the disc";
    EXPECT_EQ(a.shows(), Avatar::Shows::Placeholder);
    EXPECT_EQ(picture->state(), Image::State::Loading);
    {
        // The block ends the writer's life: closing it flushes QFile's buffer and gives the reader
        // its end of file.
        QFile writer(pipe);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
        writer.write(bytes);
    }
    ASSERT_TRUE(wait_until([&] { return a.shows() == Avatar::Shows::Picture; }));
    // The centre of the 56 px square, clear of its edges, so the colour can be compared exactly.
    const QColor middle = a.grab().toImage().pixelColor(28, 28);
    EXPECT_EQ(middle, QColor(Qt::blue));
}

TEST_F(Avatars, SizesBadgesAndRings) {
    const std::pair<AvatarSize, int> sizes[] = {{AvatarSize::XSmall, 20},
                                                {AvatarSize::Small, 24},
                                                {AvatarSize::Medium, 32},
                                                {AvatarSize::Large, 40},
                                                {AvatarSize::XLarge, 56}};
    for (auto [size, d] : sizes) {
        Avatar a("a", "Ada");
        a.set_size(size);
        EXPECT_EQ(a.sizeHint(), QSize(d, d));
    }
    Avatar big("a", "Ada"), tiny("b", "Ada");
    big.set_size(AvatarSize::XLarge);
    tiny.set_size(AvatarSize::XSmall);
    // 0.28 × 56 = 15.68 and 0.28 × 20 = 5.6: the side is not rounded to whole pixels.
    EXPECT_NEAR(big.badge_side(), 15.68, 1e-9);
    EXPECT_NEAR(tiny.badge_side(), 5.6, 1e-9);

    // The ring is drawn in `bg` at the disc's edge; the badge's dot sits in the bottom-right corner.
    big.set_ring(true);
    big.set_badge(AvatarBadge::Danger);
    big.resize(big.sizeHint());
    const QImage shot = big.grab().toImage();
    // (28, 1) is the middle of the top edge, inside the ring. A 15.68 px dot in the corner spans
    // about 40.3 to 56, so (48, 48) is near its centre.
    const QColor ring = shot.pixelColor(28, 1), dot = shot.pixelColor(48, 48);
    const QColor bg = theme::Theme::global().palette.bg.qcolor(),
                 danger = theme::Theme::global().palette.danger.qcolor();
    // The margin of 8 levels leaves room for blending at smoothed edges.
    EXPECT_NEAR(ring.red(), bg.red(), 8);
    EXPECT_NEAR(ring.green(), bg.green(), 8);
    EXPECT_NEAR(dot.red(), danger.red(), 8);
    EXPECT_NEAR(dot.green(), danger.green(), 8);
}

}  // namespace
