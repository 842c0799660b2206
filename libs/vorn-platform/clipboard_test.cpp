// Runs against a real X server with a desktop application, which the program's main provides.
#include "vorn-platform/clipboard.hpp"

// Before Qt: its `emit` keyword macro would break the logger's header.
#include "vorn-platform/logging/logging.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "support/child.hpp"
#include "support/files.hpp"
#include "vorn-platform/apps.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vorn_platform::clipboard;
using vorn_test_support::Child;
using vorn_test_support::make_temp_dir;
using vorn_test_support::write_file;
using Kind = ClipboardContent::Kind;

namespace vorn_platform::clipboard {
void PrintTo(const ClipboardContent& c, std::ostream* os) {
    *os << "kind " << static_cast<int>(c.kind) << " html \"" << c.html << "\" text \"" << c.text << "\" png "
        << c.png.size() << " bytes";
}
}  // namespace vorn_platform::clipboard

namespace {

// Runs f on a thread of its own, as the document views' lanes call the clipboard, while this (the GUI)
// thread serves the clipboard's events; gives f's result.
template <class F>
auto pumped(F f) {
    std::optional<decltype(f())> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result.emplace(f());
        done = true;
    });
    auto end = std::chrono::steady_clock::now() + 30s;
    while (!done && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return std::move(*result);
}

// What another program reads from the clipboard as the given target.
std::optional<std::string> xclip_out(const std::string& target) {
    auto run = vorn_platform::apps::run_to_end("xclip", {"-o", "-selection", "clipboard", "-t", target});
    if (!run || !run->succeeded()) return std::nullopt;
    return run->out;
}

// The raw bytes another program reads (xclip into a file, untrimmed).
std::optional<std::string> xclip_bytes(const std::string& target) {
    fs::path dir = make_temp_dir("vorn-clip");
    auto run = vorn_platform::apps::run_to_end(
        "sh", {"-c", "xclip -o -selection clipboard -t " + target + " > " + (dir / "out").string()});
    std::optional<std::string> bytes;
    if (run && run->succeeded()) {
        std::ifstream in(dir / "out", std::ios::binary);
        bytes = std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove_all(dir);
    return bytes;
}

// Waits until another program offers the target.
bool offered(const std::string& target) {
    auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        auto targets = xclip_out("TARGETS");
        if (targets && targets->find(target) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Waits until this process's own view of the clipboard lists the formats of the new owner and none of the
// others: it learns of a new owner from an X event that only its event loop takes in, so another program's
// word that the owner is there is not enough.
bool seen_here(const QStringList& formats, const QStringList& not_formats = {}) {
    auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data) continue;
        const QStringList listed = data->formats();
        auto has = [&](const QString& f) { return listed.contains(f); };
        if (std::all_of(formats.begin(), formats.end(), has) &&
            std::none_of(not_formats.begin(), not_formats.end(), has))
            return true;
    }
    return false;
}

// xclip offering one file as one target, in the foreground until it is stopped or loses the clipboard.
std::unique_ptr<Child> xclip_in(const std::string& target, const fs::path& file) {
    return std::make_unique<Child>(std::vector<std::string>{"/usr/bin/xclip", "-quiet", "-selection",
                                                            "clipboard", "-t", target, "-i", file.string()},
                                   std::vector<std::string>{});
}

std::unique_ptr<Child> peer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VORN_CLIPBOARD_PEER};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = std::make_unique<Child>(argv, std::vector<std::string>{});
    EXPECT_EQ(child->line(), "ready") << child->err_text();
    return child;
}

QImage sample_image() {
    QImage image(3, 2, QImage::Format_RGBA8888);
    const QColor colours[] = {Qt::red,  Qt::green, Qt::blue, QColor(10, 20, 30), QColor(200, 100, 50),
                              Qt::white};
    for (int i = 0; i < 6; ++i) image.setPixelColor(i % 3, i / 3, colours[i]);
    return image;
}

std::string png_of(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

QImage decoded(const std::string& png) {
    return QImage::fromData(QByteArray::fromStdString(png)).convertToFormat(QImage::Format_RGBA8888);
}

std::vector<std::string> logged() {
    std::vector<std::string> out;
    for (const auto& r : vorn_platform::logging::capture_log::records())
        if (r.target == "vorn_platform::clipboard") out.push_back(r.message);
    return out;
}

}  // namespace

TEST(Clipboard, EmptyClipboardIsEmpty) {
    auto read = pumped([] { return clipboard_read(); });
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->kind, Kind::Empty);
}

TEST(Clipboard, ReadsWhatOtherProgramsOffer) {
    fs::path dir = make_temp_dir("vorn-clip");
    const std::string png = png_of(sample_image());
    write_file(dir / "image.png", png);
    write_file(dir / "page.html", "<b>bold</b> text");
    write_file(dir / "plain.txt", "plain \xe6\x96\x87\xe5\xad\x97");

    {  // Text and HTML together: Html with both.
        auto other = peer({"html", "bold text", "<b>bold</b> text"});
        ASSERT_TRUE(seen_here({"text/html", "text/plain"}));
        auto read = pumped([] { return clipboard_read(); });
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(read->kind, Kind::Html);
        EXPECT_EQ(read->html, "<b>bold</b> text");
        EXPECT_EQ(read->text, "bold text");
    }
    {  // HTML alone: Html with an empty text.
        auto other = xclip_in("text/html", dir / "page.html");
        ASSERT_TRUE(offered("text/html"));
        ASSERT_TRUE(seen_here({"text/html"}, {"text/plain"}));
        auto read = pumped([] { return clipboard_read(); });
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, (ClipboardContent{Kind::Html, "<b>bold</b> text", "", ""}));
    }
    {  // Plain text alone.
        auto other = xclip_in("UTF8_STRING", dir / "plain.txt");
        ASSERT_TRUE(offered("UTF8_STRING"));
        ASSERT_TRUE(seen_here({"text/plain"}, {"text/html"}));
        auto read = pumped([] { return clipboard_read(); });
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, (ClipboardContent{Kind::Text, "", "plain \xe6\x96\x87\xe5\xad\x97", ""}));
    }
    {  // An image alone: PNG bytes that decode to the same pixels.
        auto other = xclip_in("image/png", dir / "image.png");
        ASSERT_TRUE(offered("image/png"));
        ASSERT_TRUE(seen_here({"image/png"}, {"text/plain"}));
        auto read = pumped([] { return clipboard_read(); });
        ASSERT_TRUE(read) << read.error().message;
        ASSERT_EQ(read->kind, Kind::Image);
        EXPECT_TRUE(read->png.starts_with("\x89PNG\r\n\x1a\n"));
        EXPECT_EQ(decoded(read->png), sample_image());
    }
    {  // An image and text without HTML: the image wins and the text is dropped.
        auto other = peer({"image-text", (dir / "image.png").string(), "caption"});
        ASSERT_TRUE(seen_here({"image/png", "text/plain"}));
        auto read = pumped([] { return clipboard_read(); });
        ASSERT_TRUE(read) << read.error().message;
        ASSERT_EQ(read->kind, Kind::Image);
        EXPECT_EQ(read->text, "");
        EXPECT_EQ(decoded(read->png), sample_image());
    }
    fs::remove_all(dir);
}

TEST(Clipboard, WritesForOtherPrograms) {
    vorn_platform::logging::capture_log::capture("info");
    auto wrote = pumped([] { return clipboard_write(ClipboardWrite::of_text("h\xc3\xa9llo")); });
    ASSERT_TRUE(wrote) << wrote.error().message;
    EXPECT_EQ(pumped([] { return xclip_bytes("UTF8_STRING"); }), "h\xc3\xa9llo");
    EXPECT_EQ(logged(), std::vector<std::string>{"clipboard: wrote text"});

    vorn_platform::logging::capture_log::clear();
    wrote = pumped([] { return clipboard_write(ClipboardWrite::of_html("<i>it</i>", "it")); });
    ASSERT_TRUE(wrote) << wrote.error().message;
    EXPECT_EQ(pumped([] { return xclip_bytes("text/html"); }), "<i>it</i>");
    EXPECT_EQ(pumped([] { return xclip_bytes("UTF8_STRING"); }), "it");
    EXPECT_EQ(logged(), std::vector<std::string>{"clipboard: wrote html"});

    vorn_platform::logging::capture_log::clear();
    wrote = pumped([] { return clipboard_write(ClipboardWrite::of_png(png_of(sample_image()))); });
    ASSERT_TRUE(wrote) << wrote.error().message;
    auto served = pumped([] { return xclip_bytes("image/png"); });
    ASSERT_TRUE(served);
    EXPECT_EQ(decoded(*served), sample_image());
    EXPECT_EQ(logged(), std::vector<std::string>{"clipboard: wrote png"});

    // Bytes that are no image fail before anything is offered: the PNG stays.
    vorn_platform::logging::capture_log::clear();
    wrote = pumped([] { return clipboard_write(ClipboardWrite::of_png("not an image")); });
    ASSERT_FALSE(wrote);
    EXPECT_TRUE(wrote.error().message.starts_with("the copied png decodes: ")) << wrote.error().message;
    EXPECT_TRUE(logged().empty());
    served = pumped([] { return xclip_bytes("image/png"); });
    ASSERT_TRUE(served);
    EXPECT_EQ(decoded(*served), sample_image());

    // Written on the GUI thread itself, read back by this process.
    ASSERT_TRUE(clipboard_write(ClipboardWrite::of_html("<p>x</p>", "x")));
    auto read = clipboard_read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, Kind::Html);
    EXPECT_EQ(read->text, "x");
}

TEST(Clipboard, ImageSizeIsChecked) {
    const std::string pixels(2 * 2 * 4 - 1, '\x7f');
    auto short_pixels = encode_clipboard_image({2, 2, pixels});
    ASSERT_FALSE(short_pixels);
    EXPECT_EQ(short_pixels.error().message, "the clipboard image has its size");
    auto overflowing = encode_clipboard_image({0xFFFFFFFFu, 0xFFFFFFFFu, pixels});
    ASSERT_FALSE(overflowing);
    EXPECT_EQ(overflowing.error().message, "the clipboard image has its size");
    // Bytes beyond width x height x 4 are ignored.
    auto png = encode_clipboard_image({1, 1,
                                       std::string("\x01\x02\x03\xff"
                                                   "extra",
                                                   9)});
    ASSERT_TRUE(png) << png.error().message;
    QImage one = decoded(*png);
    ASSERT_EQ(one.size(), QSize(1, 1));
    EXPECT_EQ(one.pixelColor(0, 0), QColor(1, 2, 3, 255));
}
