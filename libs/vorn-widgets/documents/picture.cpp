/*
 * Turns a picture address from markdown into a widget that shows the picture, or a box with a
 * message in its place. The constructor reads the address once with read_address, and that Outcome
 * stays fixed for the widget's life. From then on poll, called by the constructor and by each
 * paint, shows the Outcome's message or asks held_ for the image, which unpack or load_file
 * produces. It leaves the result in shows_, image_ and placeholder_, which sizing and painting
 * read. File paths are checked twice: confine compares them as text, load_file compares the
 * resolved places.
 */
#include "vorn-widgets/documents/picture.hpp"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::documents::picture {

namespace {

constexpr const char* target = "vorn_widgets::documents::picture";

// read_data compares the lower-case media type with this list and refuses the rest. Each entry
// starts with the six characters "image/", which reader_format cuts off.
constexpr std::array<const char*, 9> image_formats = {
    "image/png",  "image/jpeg",    "image/webp",
    "image/gif",  "image/svg+xml", "image/bmp",
    "image/tiff", "image/ico",     "image/x-portable-anymap"};

// The Qt reader's name for each media type; the anymap family is told apart by its content.
QByteArray reader_format(const std::string& media) {
    if (media == "image/svg+xml") return "svg";
    // An empty name lets QImageReader find the format from the content.
    if (media == "image/x-portable-anymap") return {};
    return QByteArray::fromStdString(media.substr(6));
}

std::string text(const QString& s) { return s.toStdString(); }

// The address up to its first "?" or "#".
QString path_part(const QString& address) {
    const qsizetype end = address.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return end < 0 ? address : address.left(end);
}

// Whether `path` lies below `folder` (both clean and absolute); the root folder holds every other path.
bool inside(const QString& path, const QString& folder) {
    // The added slash makes the match end at a whole name: "/docs2/a.png" starts with "/docs" but
    // does not lie below it.
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) &&
           path != folder;
}

bool is_svg(const QString& path) { return QFileInfo(path).suffix().compare("svg", Qt::CaseInsensitive) == 0; }

// Keeps a path inside the document's folder as written: ".." may not climb out of it. Symbolic links are
// checked where the file is read, off the UI thread.
Outcome confine(const QString& path, const std::optional<QString>& base, const QString& address) {
    // Without a folder there is nothing to confine to, so even an absolute path gives NoFolder.
    if (!base) return NoFolder{};
    const QString folder = QDir::cleanPath(QDir(*base).absolutePath());
    // The path is cleaned before the test. With the folder "/docs", "a/../b.png" becomes
    // "/docs/b.png" and passes, while "../b.png" becomes "/b.png" and is refused. An empty path
    // becomes the folder itself and is refused too.
    const QString full =
        QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : folder + QLatin1Char('/') + path);
    if (!inside(full, folder))
        return Message{fmt::format("{} is outside the document's folder", text(address))};
    return Path{full, is_svg(full)};
}

Outcome read_data(const QString& rest) {
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0) return Message{"the data address has no comma"};
    const QString head = rest.left(comma);
    if (!head.endsWith(QLatin1String(";base64"))) return Message{"only base64 data addresses draw"};
    // Cuts the seven characters of ";base64". A further parameter such as ";charset=utf-8" stays
    // in `media`, which then matches no entry of the list.
    const QString media = head.chopped(7);
    const std::string lower = text(media.toLower());
    if (std::find(image_formats.begin(), image_formats.end(), lower) == image_formats.end())
        return Message{fmt::format("{} is no image type", text(media))};
    // Blanks around the payload are dropped; a blank or a percent escape inside it makes
    // decode_base64 fail.
    auto bytes = decode_base64(rest.mid(comma + 1).trimmed().toUtf8());
    if (!bytes) return Message{bytes.error()};
    return Data{lower, std::make_shared<const QByteArray>(std::move(*bytes))};
}

Outcome read_file(const QString& address, const std::optional<QString>& base) {
    QString path = path_part(address.mid(5));
    if (path.startsWith(QLatin1String("//"))) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'), 2);
        const QString host = path.mid(2, slash < 0 ? -1 : slash - 2);
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return Message{fmt::format("files on {} are not read", text(host))};
        // A host with no slash after it leaves an empty path, which the test for an absolute path
        // below refuses.
        path = slash < 0 ? QString() : path.mid(slash);
    }
    auto decoded = decode_path(path.toUtf8());
    if (!decoded) return Message{decoded.error()};
    // A "file:" address names an absolute path; it is never joined with the folder.
    if (!decoded->startsWith(QLatin1Char('/')))
        return Message{fmt::format("{} is outside the document's folder", text(address))};
    return confine(*decoded, base, address);
}

std::expected<QImage, std::string> read_image(QImageReader& reader, bool svg) {
    // An SVG has no pixels of its own: it is drawn at twice its size and shown at half of it, so it stays
    // sharp on a dense screen.
    if (svg && reader.size().isValid()) reader.setScaledSize(reader.size() * 2);
    QImage image = reader.read();
    if (image.isNull()) return std::unexpected(text(reader.errorString()));
    return image;
}

}  // namespace

// Collects raw bytes first and decodes them together at the end, because one character can be
// spread over several escapes: "%E4%B8%AD" is three bytes but one character. It makes a single
// pass, so "%2541" gives "%41" and not "A".
std::expected<QString, std::string> decode_path(const QByteArray& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        // A "%" without two hex digits after it is kept as written, so "100%.png" remains a valid
        // name.
        if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            bytes.append(static_cast<char>(path.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 2;
        } else {
            bytes.append(path[i]);
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    if (utf8.hasError()) return std::unexpected(std::string("the path is not UTF-8"));
    return decoded;
}

bool looks_like_scheme(QStringView s) {
    // One character before a colon is no scheme, so "a:b.png" is read as a relative path.
    if (s.size() < 2) return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '+' || u == '-' || u == '.';
        if (!ok) return false;
    }
    return true;
}

std::expected<QByteArray, std::string> decode_base64(QByteArrayView s) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The checks up to the return are needed because fromBase64 skips invalid characters by
    // default instead of failing.
    if (s.size() % 4 != 0) return std::unexpected(fmt::format("base64 of {} symbols is cut short", s.size()));
    qsizetype padding = 0;
    while (padding < 2 && padding < s.size() && s[s.size() - 1 - padding] == '=') ++padding;
    // At most two "=" count as padding; a third stays among the symbols and fails the alphabet
    // test. One "=" leaves 2 unused bits in the last symbol (mask 0x3), two leave 4 (mask 0xf):
    // "QQ==" passes because Q is 16, "QR==" fails because R is 17.
    const qsizetype symbols = s.size() - padding;
    for (qsizetype i = 0; i < symbols; ++i)
        if (alphabet.find(s[i]) == std::string_view::npos)
            return std::unexpected(fmt::format("invalid base64 symbol at offset {}", i));
    // The bits of the last symbol that no byte takes must be zero.
    if (padding > 0 && (alphabet.find(s[symbols - 1]) & (padding == 1 ? 0x3 : 0xf)) != 0)
        return std::unexpected(fmt::format("base64 with stray bits at offset {}", symbols - 1));
    return QByteArray::fromBase64(s.toByteArray());
}

Outcome read_address(const QString& url, const std::optional<QString>& base) {
    const QString address = url.trimmed();
    // "//host/a.png" is a web address without its scheme. It must be caught here, since confine
    // would take the leading slash for an absolute path.
    if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        address.startsWith(QLatin1String("//")))
        return Web{};
    if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return read_data(address.mid(5));
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return read_file(address, base);
    // A colon further along a path is allowed: in "img/a:b.png" the part before it holds a slash,
    // so it is no scheme.
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon >= 0 && looks_like_scheme(QStringView(address).left(colon)))
        return Message{fmt::format("{} is no picture address", text(address))};
    // The query and fragment are cut before decoding, so an escaped "%23" or "%3F" stays part of
    // the file name.
    auto decoded = decode_path(path_part(address).toUtf8());
    if (!decoded) return Message{decoded.error()};
    return confine(*decoded, base, address);
}

std::expected<QImage, std::string> unpack(const std::string& format, const QByteArray& bytes) {
    QBuffer buffer;
    // The data must be set before the buffer is opened, since QBuffer does not accept new data
    // while open. The buffer is declared before the reader so that it outlives it.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, reader_format(format));
    return read_image(reader, format == "image/svg+xml");
}

std::expected<QImage, std::string> load_file(const QString& path, bool svg, const QString& base) {
    // Follows symbolic links, and gives an empty string when the file does not exist.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) return std::unexpected(fmt::format("{} does not exist", text(path)));
    // The folder is resolved as well. If it were itself reached through a link, the real path of a
    // file in it would not start with the folder's written path.
    const QString folder = QFileInfo(base).canonicalFilePath();
    if (folder.isEmpty() || !inside(real, folder))
        return std::unexpected(fmt::format("{} is outside the document's folder", text(path)));
    // Opens the resolved path that was just checked, not the one as written.
    QImageReader reader(real);
    return read_image(reader, svg);
}

namespace {

// The stand-in box: the image glyph, then the alternative text over the message line.
class Placeholder : public QWidget {
  public:
    Placeholder(const QString& alt, QWidget* parent) : QWidget(parent) {
        setObjectName("placeholder");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);  // 0.75 rem
        row->setSpacing(8);                       // 0.5 rem
        icon_ = new primitives::Icon(primitives::IconName::Image, this);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout();
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        alt_ = new QLabel(alt, this);
        alt_->setObjectName("alt");
        // Without this QLabel would draw alternative text that looks like HTML as markup; the
        // message, which can quote an address, needs the same.
        alt_->setTextFormat(Qt::PlainText);
        message_ = new QLabel(this);
        message_->setObjectName("message");
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        column->addWidget(alt_);
        column->addWidget(message_);
        row->addLayout(column, 1);
    }

    QLabel* message() const { return message_; }

    // Runs again at each poll that shows a placeholder and reads the palette anew, so a changed
    // theme is picked up without rebuilding the box.
    void set(const QString& text, bool danger) {
        const auto& pal = theme::Theme::global().palette;
        icon_->set_color(pal.fg_subtle);
        colour(alt_, pal.fg_muted.qcolor());
        colour(message_, (danger ? pal.danger : pal.fg_subtle).qcolor());
        if (message_->text() != text) message_->setText(text);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const theme::Theme& th = theme::Theme::global();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal radius = 6 * th.radius_scale;
        p.setPen(QPen(th.palette.border.qcolor(), 1));
        // Moving the edge half a pixel inwards puts the one-pixel line on the outermost pixels; on
        // the bare rectangle half of it would fall outside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

  private:
    static void colour(QLabel* label, QColor c) {
        // set runs during paints, so an unchanged colour is left alone.
        if (label->palette().color(QPalette::WindowText) == c) return;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, c);
        label->setPalette(p);
    }

    primitives::Icon* icon_;
    QLabel* alt_;
    QLabel* message_;
};

}  // namespace

// The address is read from the members url_ and base_, because the parameters have been moved from
// by then. This relies on both being declared before outcome_ in the class. The poll at the end
// gives shows_ and the size hint real values before the first layout.
Picture::Picture(QString alt, QString url, const QString& id, std::optional<QString> base, QWidget* parent)
    : QWidget(parent),
      alt_(std::move(alt)),
      url_(std::move(url)),
      base_(std::move(base)),
      outcome_(read_address(url_, base_)) {
    setObjectName(id);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    poll();
}

int Picture::natural_width() const {
    if (shows_ != Shows::Picture) return 0;
    // An SVG is decoded at twice its size, so an image 800 pixels wide has a natural width of 400.
    return svg_ ? image_.width() / 2 : image_.width();
}

QString Picture::message() const {
    // The cast holds because show_placeholder alone creates this widget, as a Placeholder.
    return placeholder_ ? static_cast<Placeholder*>(placeholder_)->message()->text() : QString();
}

void Picture::show_placeholder(const QString& message, bool danger) {
    if (!placeholder_) {
        placeholder_ = new Placeholder(alt_, this);
        placeholder_->setGeometry(rect());
        // A child added to a parent that is already visible stays hidden until it is shown.
        placeholder_->show();
        updateGeometry();
    }
    static_cast<Placeholder*>(placeholder_)->set(message, danger);
}

// Brings the widget in line with its Outcome. Web, NoFolder and Message end at once with a fixed
// text and never reach held_; Data and Path go through it under a key that names their content or
// place.
void Picture::poll() {
    const Shows before = shows_;
    const auto placeholder = [&](const QString& message, bool danger) {
        shows_ = Shows::Placeholder;
        show_placeholder(message, danger);
    };
    if (std::holds_alternative<Web>(outcome_)) return placeholder(i18n::tr("markdown.picture.web"), false);
    if (std::holds_alternative<NoFolder>(outcome_))
        return placeholder(i18n::tr("markdown.picture.folder"), false);
    if (const auto* m = std::get_if<Message>(&outcome_))
        return placeholder(QString::fromStdString(m->text), true);

    primitives::HeldPoll held;
    if (const auto* data = std::get_if<Data>(&outcome_)) {
        // The key is built from the digest of the bytes and the format, so equal data in different
        // pictures gives the same key. The load captures its own copies and a shared pointer to
        // the bytes, so it does not depend on this widget.
        const QByteArray digest = QCryptographicHash::hash(*data->bytes, QCryptographicHash::Sha256).toHex();
        svg_ = data->format == "image/svg+xml";
        held = held_.get(
            fmt::format("data\x1f{}\x1f{}", data->format, digest.toStdString()),
            [format = data->format, bytes = data->bytes] { return unpack(format, *bytes); }, this);
    } else {
        // The other four alternatives are handled above. base_ has a value here, since confine
        // returns a Path only when there is a folder; it is part of the key because the same file
        // may be refused under another folder.
        const Path& path = std::get<Path>(outcome_);
        svg_ = path.svg;
        held = held_.get(
            fmt::format("file\x1f{}\x1f{}", text(path.path), text(*base_)),
            [path = path.path, svg = path.svg, base = *base_] { return load_file(path, svg, base); }, this);
    }
    switch (held.state) {
        case primitives::HeldPoll::Ready:
            shows_ = Shows::Picture;
            // Acts only on a new image or on a change from another state. Since poll runs in each
            // paint, an unconditional update() would make the widget repaint without end.
            if (image_.cacheKey() != held.image.cacheKey() || before != Shows::Picture) {
                image_ = held.image;
                delete placeholder_;
                placeholder_ = nullptr;
                updateGeometry();
                update();
            }
            return;
        case primitives::HeldPoll::Pending:
            shows_ = Shows::Pending;
            // While the load runs, the message line shows the address as written.
            show_placeholder(url_, false);
            return;
        case primitives::HeldPoll::Failed:
            // Once per failure, not at every paint; the message itself is shown, not logged.
            if (!logged_) vorn_platform::logging::warn(target, "markdown: a picture did not load");
            logged_ = true;
            shows_ = Shows::Placeholder;
            show_placeholder(QString::fromStdString(held.error), true);
            return;
    }
}

QRectF Picture::picture_rect() const {
    const qreal natural = natural_width();
    if (natural <= 0 || image_.width() <= 0) return {};
    // Never wider than natural. An 800 by 600 image of an SVG in a widget 300 wide is drawn 300 by
    // 225, as the ratio comes from the image's own pixels.
    const qreal w = std::min<qreal>(natural, width());
    return QRectF(0, 0, w, w * image_.height() / image_.width());
}

QSize Picture::sizeHint() const {
    // The placeholder sits in no layout, so its size hint has to be passed on here.
    if (shows_ != Shows::Picture) return placeholder_ ? placeholder_->sizeHint() : QSize();
    const int w = natural_width();
    return QSize(w, heightForWidth(w));
}

int Picture::heightForWidth(int width) const {
    if (shows_ != Shows::Picture || image_.width() <= 0) return sizeHint().height();
    const qreal w = std::min<qreal>(natural_width(), width);
    // Rounded up so that the last row is not cut off: a 300 by 200 image at width 100 needs 66.67
    // and gets 67.
    return static_cast<int>(std::ceil(w * image_.height() / image_.width()));
}

void Picture::paintEvent(QPaintEvent*) {
    poll();
    // poll may just have changed the state. In the other states the placeholder is a child widget
    // and paints itself.
    if (shows_ != Shows::Picture) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture_rect(), image_);
}

void Picture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the placeholder, so it has to be fitted to the new size by hand.
    if (placeholder_) placeholder_->setGeometry(rect());
}

}  // namespace vorn_widgets::documents::picture
