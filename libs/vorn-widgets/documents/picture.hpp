#pragma once
// A picture of rendered markdown. The address alone decides what may be shown: base64 data addresses, and
// files under the document's folder (relative, absolute or "file:" addresses; ".." and symbolic links may
// not lead out of it). Web addresses are never fetched: a template preview that fetched one would tell a
// stranger who opened what. Decoding and file reading run on the background pool as held assets, so equal
// pictures are decoded once; while they run, and whenever a picture cannot be shown, a placeholder with the
// alternative text and a message stands in its place.
#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "vorn-widgets/primitives/held.hpp"

namespace vorn_widgets::documents::picture {

// Outcomes of reading an address.
struct Data {
    std::string format;  // the media type in lower case ("image/png")
    std::shared_ptr<const QByteArray> bytes;
};
struct Path {
    QString path;  // absolute, lexically inside the folder
    bool svg = false;
};
struct Web {};
struct NoFolder {};
struct Message {
    std::string text;
};
using Outcome = std::variant<Data, Path, Web, NoFolder, Message>;

// Reads `url` as written; `base` is the document's folder, if it has one.
Outcome read_address(const QString& url, const std::optional<QString>& base);

// Percent-decodes a path; fails with "the path is not UTF-8".
std::expected<QString, std::string> decode_path(const QByteArray& path);
// At least two characters, each an ASCII letter, digit, "+", "-" or ".".
bool looks_like_scheme(QStringView text);
// Standard base64 with padding and no stray trailing bits.
std::expected<QByteArray, std::string> decode_base64(QByteArrayView text);

// The held assets' loads (background thread). An SVG picture is decoded at twice its size.
std::expected<QImage, std::string> unpack(const std::string& format, const QByteArray& bytes);
// Reads `path` after resolving its symbolic links, refusing a file whose real place is outside `base`.
std::expected<QImage, std::string> load_file(const QString& path, bool svg, const QString& base);

class Picture : public QWidget {
  public:
    enum class Shows { Picture, Pending, Placeholder };

    // `id`: the element id, under which the held asset is kept.
    Picture(QString alt, QString url, const QString& id, std::optional<QString> base,
            QWidget* parent = nullptr);

    Shows shows() const { return shows_; }
    // The logical width of the picture before the available width limits it.
    int natural_width() const;
    // The placeholder's message line, while it is shown.
    QString message() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return shows_ == Shows::Picture; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Reads the held asset's state and shows it.
    void poll();
    void show_placeholder(const QString& message, bool danger);
    QRectF picture_rect() const;

    QString alt_;
    QString url_;
    std::optional<QString> base_;
    Outcome outcome_;
    primitives::Held held_{"picture"};
    Shows shows_ = Shows::Pending;
    QImage image_;
    bool svg_ = false;
    QWidget* placeholder_ = nullptr;
    bool logged_ = false;
};

}  // namespace vorn_widgets::documents::picture
