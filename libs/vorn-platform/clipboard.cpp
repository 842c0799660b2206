/*
 * Reads and writes the desktop clipboard through Qt. Both public calls hold the guarded connection
 * for their whole run, open it on first use and go to the application's thread for the clipboard
 * access itself. A read gathers the offer in one visit to that thread, then picks a flavour and
 * encodes an image on the calling thread. A write builds its data first and hands it over last, so
 * a failure before that point leaves the clipboard as it was.
 */
#include "vorn-platform/clipboard.hpp"

// Before Qt: its `emit` keyword macro would break the logger's header.
#include "vorn-platform/logging/logging.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QThread>

#include <optional>

#include "vorn-base/named_mutex.hpp"

namespace vorn_platform::clipboard {

namespace {

constexpr std::string_view kTarget = "vorn_platform::clipboard";

// The one clipboard connection of the process; null until an open succeeded.
vorn::Guarded<QClipboard*>& connection() {
    static vorn::Guarded<QClipboard*> guarded("the clipboard lock", nullptr);
    return guarded;
}

// Runs f on the GUI application's thread and waits for its result. The clipboard belongs to that thread.
template <class R, class F>
R on_gui_thread(F f) {
    // The application must exist by now; open() checks that before it or its callers run anything
    // through here.
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call from a thread to itself would deadlock, so f runs directly here.
    if (QThread::currentThread() == app->thread()) return f();
    // R needs a default constructor and assignment. Capturing by reference holds because this
    // thread waits until the lambda has run.
    R result;
    QMetaObject::invokeMethod(
        app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Fills slot on the first success and returns the kept pointer from then on. A failure leaves slot
// null, so the next call tries again. The caller holds the lock that guards slot.
vorn::Result<QClipboard*> open(QClipboard*& slot) {
    if (slot) return slot;
    // The cast gives null both without an application and for a plain QCoreApplication, so one
    // test covers the two.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return vorn::fail(vorn::ErrorKind::Other, "the system clipboard opens: no desktop application runs");
    slot = on_gui_thread<QClipboard*>([] { return QGuiApplication::clipboard(); });
    if (!slot)
        return vorn::fail(vorn::ErrorKind::Other,
                          "the system clipboard opens: the platform has no clipboard");
    return slot;
}

std::string utf8(const QString& s) { return s.toStdString(); }

struct Offered {
    std::optional<std::string> text;
    std::optional<std::string> html;
    std::optional<RgbaImage> image;
    std::optional<vorn::Error> error;
};

// One look at what the clipboard offers, flavour by flavour, in the order the read decides on them.
Offered look(QClipboard* cb) {
    Offered o;
    const QMimeData* data = cb->mimeData(QClipboard::Clipboard);
    if (!data) return o;
    if (data->hasText()) o.text = utf8(data->text());
    if (data->hasHtml()) {
        // HTML ends the look early: an image offered beside it is neither decoded nor able to fail
        // the read.
        o.html = utf8(data->html());
        return o;
    }
    if (data->hasImage()) {
        QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull()) {
            o.error = vorn::Error::other("the offered image does not decode");
            return o;
        }
        image = image.convertToFormat(QImage::Format_RGBA8888);
        RgbaImage rgba{
            static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), {}};
        const size_t row = static_cast<size_t>(image.width()) * 4;
        rgba.pixels.reserve(row * static_cast<size_t>(image.height()));
        // Copies by scan line, taking exactly width * 4 bytes from each: a 3 x 2 image gives two
        // rows of 12 bytes, 24 in all.
        for (int y = 0; y < image.height(); ++y)
            rgba.pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
        o.image = std::move(rgba);
    }
    return o;
}

}  // namespace

vorn::Result<std::string> encode_clipboard_image(const RgbaImage& image) {
    size_t row = 0, need = 0;
    // A 2 x 2 image has rows of 8 bytes and needs 16, so 15 bytes fail while surplus bytes pass
    // and are ignored. The checked products keep huge sides from wrapping round to a small need.
    if (__builtin_mul_overflow(static_cast<size_t>(image.width), size_t{4}, &row) ||
        __builtin_mul_overflow(row, static_cast<size_t>(image.height), &need) || need > image.pixels.size())
        return vorn::fail(vorn::ErrorKind::InvalidData, "the clipboard image has its size");
    // QImage takes its sides as int, so larger values must stop before the casts below.
    if (image.width > 0x7fffffffu || image.height > 0x7fffffffu)
        return vorn::fail(vorn::ErrorKind::InvalidData,
                          "the clipboard image encodes: the image is too large");
    // Wraps the caller's bytes without copying them; they need to last only until the writer is
    // done, within this call.
    QImage pixels(reinterpret_cast<const uchar*>(image.pixels.data()), static_cast<int>(image.width),
                  static_cast<int>(image.height), static_cast<qsizetype>(row), QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(pixels))
        return vorn::fail(vorn::ErrorKind::Other,
                          "the clipboard image encodes: " + utf8(writer.errorString()));
    return bytes.toStdString();
}

vorn::Result<ClipboardContent> clipboard_read() {
    return connection().with([](QClipboard*& slot) -> vorn::Result<ClipboardContent> {
        auto cb = open(slot);
        if (!cb) return vorn::fail(cb.error());
        Offered o = on_gui_thread<Offered>([&] { return look(*cb); });
        if (o.error) return vorn::fail(o.error->context("the clipboard reads"));
        using Kind = ClipboardContent::Kind;
        // HTML wins over an image, and an image over text. An image offered with the text
        // "caption" thus comes back as Image with an empty text.
        if (o.html) return ClipboardContent{Kind::Html, *o.html, o.text.value_or(""), {}};
        if (o.image) {
            auto png = encode_clipboard_image(*o.image);
            if (!png) return vorn::fail(png.error());
            return ClipboardContent{Kind::Image, {}, {}, std::move(*png)};
        }
        if (o.text) return ClipboardContent{Kind::Text, {}, *o.text, {}};
        return ClipboardContent{};
    });
}

vorn::Status clipboard_write(const ClipboardWrite& write) {
    return connection().with([&](QClipboard*& slot) -> vorn::Status {
        auto cb = open(slot);
        if (!cb) return vorn::fail(cb.error());
        auto data = std::make_unique<QMimeData>();
        std::string_view flavour;
        switch (write.kind) {
            case ClipboardWrite::Kind::Text:
                data->setText(QString::fromStdString(write.text));
                flavour = "text";
                break;
            case ClipboardWrite::Kind::Html:
                data->setHtml(QString::fromStdString(write.html));
                data->setText(QString::fromStdString(write.text));
                flavour = "html";
                break;
            case ClipboardWrite::Kind::Png: {
                QByteArray bytes = QByteArray::fromStdString(write.png);
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                QImage image;
                // Decoding comes before the handover, so bytes that are no image return here with
                // the clipboard untouched. The reader is given no format name and works it out
                // from the content.
                if (!reader.read(&image))
                    return vorn::fail(vorn::ErrorKind::InvalidData,
                                      "the copied png decodes: " + utf8(reader.errorString()));
                data->setImageData(image.convertToFormat(QImage::Format_RGBA8888));
                flavour = "png";
                break;
            }
        }
        // The clipboard takes ownership of the data here. The lambda returns a value because
        // on_gui_thread has to store a result.
        on_gui_thread<bool>([&] {
            (*cb)->setMimeData(data.release(), QClipboard::Clipboard);
            return true;
        });
        logging::info(kTarget, "clipboard: wrote {}", flavour);
        return {};
    });
}

}  // namespace vorn_platform::clipboard
