/*
 * Checks picture addresses and file loading without showing a widget. The first half feeds
 * addresses to read_address() and compares the outcome, flattened to one line by describe(), with
 * the expected text. That step works on the address alone and catches paths that leave the folder
 * by their spelling. The second half calls load_file() on real files, where links have to be
 * followed to tell whether a path stays inside.
 */
#include "vorn-widgets/documents/picture.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorn_widgets::documents::picture {
namespace {

// What an outcome says, in one line, so a table of cases can compare it.
std::string describe(const Outcome& o) {
    // The bytes are printed after decoding, so a case checks the base64 result as well as the
    // type.
    if (const auto* d = std::get_if<Data>(&o)) return "data " + d->format + " " + d->bytes->toStdString();
    if (const auto* p = std::get_if<Path>(&o)) return (p->svg ? "svg " : "path ") + p->path.toStdString();
    if (std::holds_alternative<Web>(o)) return "web";
    if (std::holds_alternative<NoFolder>(o)) return "no folder";
    // The remaining kind is Message; std::get would throw on another one, so a new outcome needs
    // its own line above.
    return "message " + std::get<Message>(o).text;
}

TEST(PictureAddress, IsReadByItsKindWithFilesKeptInsideTheFolder) {
    const QString base = "/docs/t";
    struct Case {
        const char* url;
        std::string outcome;
    };
    // The scheme and image type match in any case, but the base64 marker only in lower case. In
    // "aGl=" the symbol l is 37, binary 100101, and its last two bits belong to no byte, so they
    // must be zero; k is 36, 100100, and passes. Escapes are decoded before the folder check, so
    // "%2e%2e" counts as "..". "pics/../../t2/a.png" resolves to /docs/t2/a.png, which begins with
    // the text "/docs/t" yet is outside: the comparison goes by whole path components.
    const Case cases[] = {
        // data addresses: "aGk=" is "hi"
        {"data:image/png;base64,aGk=", "data image/png hi"},
        {" DATA:Image/PNG;base64, aGk= \n", "data image/png hi"},
        {"data:image/svg+xml;base64,aGk=", "data image/svg+xml hi"},
        {"data:image/png;BASE64,aGk=", "message only base64 data addresses draw"},
        {"data:image/png,hi", "message only base64 data addresses draw"},
        {"data:image/png;base64", "message the data address has no comma"},
        {"data:Text/Plain;base64,aGk=", "message Text/Plain is no image type"},
        {"data:image/png;base64,aGk", "message base64 of 3 symbols is cut short"},
        {"data:image/png;base64,aG*=", "message invalid base64 symbol at offset 2"},
        {"data:image/png;base64,aGl=", "message base64 with stray bits at offset 2"},
        // web addresses are never fetched
        {"HTTPS://example.com/a.png", "web"},
        {"http://example.com/a.png", "web"},
        {"//example.com/a.png", "web"},
        // relative paths join the folder; ".." may move inside it but not out of it
        {"pics/a%20b.png?x#y", "path /docs/t/pics/a b.png"},
        {"pics/../a.SVG", "svg /docs/t/a.SVG"},
        {"../secret.png", "message ../secret.png is outside the document's folder"},
        {"%2e%2e/secret.png", "message %2e%2e/secret.png is outside the document's folder"},
        {"pics/../../t2/a.png", "message pics/../../t2/a.png is outside the document's folder"},
        {"C:/a.png", "path /docs/t/C:/a.png"},
        {"a%FF.png", "message the path is not UTF-8"},
        // absolute paths and file addresses only inside the folder
        {"/docs/t/a.png", "path /docs/t/a.png"},
        {"/etc/passwd", "message /etc/passwd is outside the document's folder"},
        {"/docs/t/../x.png", "message /docs/t/../x.png is outside the document's folder"},
        {"/docs/tx/a.png", "message /docs/tx/a.png is outside the document's folder"},
        {"file:///docs/t/a.png", "path /docs/t/a.png"},
        {"FILE://LocalHost/docs/t/a.png", "path /docs/t/a.png"},
        {"file:/docs/t/a.png", "path /docs/t/a.png"},
        {"file:///etc/passwd", "message file:///etc/passwd is outside the document's folder"},
        {"file://server/docs/t/a.png", "message files on server are not read"},
        {"file:a.png", "message file:a.png is outside the document's folder"},
        // other schemes
        {"mailto:a@b.c", "message mailto:a@b.c is no picture address"},
        {"javascript:alert(1)", "message javascript:alert(1) is no picture address"},
    };
    // The address is streamed on failure because the cases share this one line.
    for (const Case& c : cases) EXPECT_EQ(describe(read_address(c.url, base)), c.outcome) << c.url;
}

TEST(PictureAddress, WithoutAFolderNoFileIsRead) {
    // Absolute paths are refused as well, since there is no folder to test them against.
    for (const char* url : {"a%20b.png", "/docs/t/a.png", "file:///docs/t/a.png"})
        EXPECT_EQ(describe(read_address(url, std::nullopt)), "no folder") << url;
    // Data and web addresses are told apart before the folder matters, so its absence changes
    // nothing for them.
    EXPECT_EQ(describe(read_address("data:image/png;base64,aGk=", std::nullopt)), "data image/png hi");
    EXPECT_EQ(describe(read_address("https://a/b.png", std::nullopt)), "web");
}

TEST(PictureAddress, InTheRootFolderMayNameAnyFile) {
    // The root already ends in a slash, so joining must not double it, and the folder itself still
    // does not count as a file inside it.
    EXPECT_EQ(describe(read_address("etc/a.png", QString("/"))), "path /etc/a.png");
    EXPECT_EQ(describe(read_address("/", QString("/"))), "message / is outside the document's folder");
}

TEST(PictureAddress, LooksLikeASchemeOnlyWithTwoOrMoreSchemeCharacters) {
    EXPECT_TRUE(looks_like_scheme(u"ms-appx+1.x"));
    // A single letter is taken as a drive or file name, which is why "C:/a.png" above stays a
    // relative path.
    EXPECT_FALSE(looks_like_scheme(u"c"));
    EXPECT_FALSE(looks_like_scheme(u"a b"));
    EXPECT_FALSE(looks_like_scheme(u""));
}

// A folder with a picture inside, a picture beside it and a link from inside to the one beside.
class PictureFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkdir("doc"));
        // The document's folder is one level below the temporary root, so out.png is outside it
        // but still removed with the root.
        base_ = root_.path() + "/doc";
        // Width and height differ, so a swapped size would be noticed.
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(base_ + "/in.png"));
        ASSERT_TRUE(image.save(root_.path() + "/out.png"));
        ASSERT_TRUE(QFile::link(root_.path() + "/out.png", base_ + "/link.png"));
        // A link to a directory: in up/out.png the last component is an ordinary file, and only
        // resolving the whole path shows that it leads out.
        ASSERT_TRUE(QFile::link(root_.path(), base_ + "/up"));
    }
    QTemporaryDir root_;
    QString base_;
};

TEST_F(PictureFile, IsReadInsideTheFolderButNotThroughALinkThatLeadsOut) {
    auto in = load_file(base_ + "/in.png", false, base_);
    ASSERT_TRUE(in.has_value()) << in.error();
    EXPECT_EQ(in->size(), QSize(4, 2));
    for (const QString name : {"/link.png", "/up/out.png"}) {
        auto out = load_file(base_ + name, false, base_);
        ASSERT_FALSE(out.has_value()) << name.toStdString();
        // The message names the path as it was asked for, not the target of the link.
        EXPECT_EQ(out.error(), (base_ + name).toStdString() + " is outside the document's folder");
    }
    // A missing file gets its own message, apart from the one for leaving the folder.
    auto missing = load_file(base_ + "/none.png", false, base_);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), (base_ + "/none.png").toStdString() + " does not exist");
}

TEST_F(PictureFile, ThatIsNoPictureFailsWithTheDecodersMessage) {
    QFile f(base_ + "/bad.png");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a png");
    // Closing flushes the text to disk before load_file() reads it.
    f.close();
    auto bad = load_file(base_ + "/bad.png", false, base_);
    ASSERT_FALSE(bad.has_value());
    EXPECT_FALSE(bad.error().empty());
    // The same contents must also fail when handed over as bytes, with no file involved.
    EXPECT_FALSE(unpack("image/png", "not a png").has_value());
}

}  // namespace
}  // namespace vorn_widgets::documents::picture
