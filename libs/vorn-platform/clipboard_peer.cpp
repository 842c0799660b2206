// Test helper: another program on the desktop's clipboard. It offers what its arguments say, prints "ready"
// once it owns the clipboard and serves it until its standard input closes.
//   vorn-clipboard-peer html <text> <html>       text and HTML together
//   vorn-clipboard-peer image-text <png> <text>  an image and plain text, no HTML
#include <unistd.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc != 4) return 2;
    auto* data = new QMimeData;
    if (std::strcmp(argv[1], "html") == 0) {
        data->setText(QString::fromUtf8(argv[2]));
        data->setHtml(QString::fromUtf8(argv[3]));
    } else if (std::strcmp(argv[1], "image-text") == 0) {
        data->setImageData(QImage(QString::fromUtf8(argv[2])));
        data->setText(QString::fromUtf8(argv[3]));
    } else {
        return 2;
    }
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    if (!QGuiApplication::clipboard()->ownsClipboard()) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[64];
        if (::read(0, buf, sizeof buf) <= 0) app.quit();
    });
    return app.exec();
}
