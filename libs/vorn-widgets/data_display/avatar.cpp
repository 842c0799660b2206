#include "vorn-widgets/data_display/avatar.hpp"

#include <QByteArray>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::data_display::avatar {

namespace {

theme::Theme& th() { return theme::Theme::global(); }

float initials_px(AvatarSize size) {
    constexpr float px[] = {11, 11, 12, 14, 16};
    return px[static_cast<int>(size)];
}

QString first_upper(const QString& word) {
    const char32_t c = word.toUcs4().front();
    return QString::fromUcs4(&c, 1).toUpper();
}

// Reads inline data or a local file; any other address gives nothing, without a request and without a log
// line (the avatar is painted often).
QImage load_local(const QString& source) {
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = source.indexOf(QLatin1Char(','));
        if (comma < 0) return {};
        const QString head = source.mid(5, comma - 5);
        const QByteArray body = source.mid(comma + 1).toLatin1();
        const QByteArray bytes = head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                     ? QByteArray::fromBase64(body)
                                     : QByteArray::fromPercentEncoding(body);
        return QImage::fromData(bytes);
    }
    const QUrl url(source);
    if (url.isLocalFile()) return QImage(url.toLocalFile());
    if (!url.scheme().isEmpty()) return {};
    return QImage(source);
}

bool is_local(const QString& source) {
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return true;
    const QUrl url(source);
    return url.isLocalFile() || url.scheme().isEmpty();
}

}  // namespace

int diameter(AvatarSize size) {
    constexpr int d[] = {20, 24, 32, 40, 56};
    return d[static_cast<int>(size)];
}

std::size_t identity_index(std::string_view name) {
    std::uint8_t h = 0;
    for (unsigned char b : name) h = static_cast<std::uint8_t>(h * 31 + b);
    return h % 8;
}

QString initials(const QString& name) {
    // Words end at any Unicode white space (a no-break or an ideographic space too).
    QStringList words;
    QString word;
    for (const QChar c : name) {
        if (!c.isSpace()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty()) words << word;
    if (words.isEmpty()) return {};
    if (words.size() == 1) return first_upper(words.front());
    return first_upper(words.front()) + first_upper(words.back());
}

Avatar::Avatar(std::string_view id, QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    primitives::set_accessible_role(this, QAccessible::Graphic);
    setAccessibleName(name_);
}

void Avatar::set_picture(std::optional<QString> source) {
    source_ = std::move(source);
    picture_ = source_ ? load_local(*source_) : QImage();
    update();
}

void Avatar::set_icon(std::optional<primitives::IconName> icon) {
    icon_ = icon;
    update();
}

void Avatar::set_size(AvatarSize size) {
    size_ = size;
    updateGeometry();
    update();
}

void Avatar::set_square(bool square) {
    square_ = square;
    update();
}

void Avatar::set_ring(bool ring) {
    ring_ = ring;
    update();
}

void Avatar::set_ring_colour(std::optional<theme::Hsla> colour) {
    ring_colour_ = colour;
    update();
}

void Avatar::set_badge(std::optional<AvatarBadge> badge) {
    badge_ = badge;
    update();
}

Avatar::Shows Avatar::shows() const {
    if (source_ && is_local(*source_)) return picture_.isNull() ? Shows::Placeholder : Shows::Picture;
    if (icon_) return Shows::Icon;
    return Shows::Initials;
}

theme::Hsla Avatar::identity_colour() const {
    return th().palette.chart[identity_index(name_.toStdString())];
}

qreal Avatar::badge_side() const { return 0.28 * diameter(size_); }

QSize Avatar::sizeHint() const { return {diameter(size_), diameter(size_)}; }

void Avatar::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, 0, diameter(size_), diameter(size_));
    const qreal radius = square_ ? 6 * th().radius_scale : 9999;
    const QPainterPath shape = buttons::rounded(disc, radius);
    const theme::Hsla identity = identity_colour();
    p.fillPath(shape, identity.alpha(0.16f).qcolor());
    const QRectF inner = ring_ ? disc.adjusted(2, 2, -2, -2) : disc;
    switch (shows()) {
        case Shows::Picture: {
            p.save();
            p.setClipPath(buttons::rounded(inner, radius));
            p.drawImage(inner, picture_.scaled(inner.size().toSize() * devicePixelRatioF(),
                                               Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            p.restore();
            break;
        }
        case Shows::Placeholder:
        case Shows::Icon: {
            const auto icon = shows() == Shows::Icon ? *icon_ : primitives::IconName::ImageOff;
            const int px =
                static_cast<int>(std::lround(std::min(inner.width() * 0.6, 16.0 * th().text_scale)));
            p.drawPixmap(
                QPointF(std::round(inner.center().x() - px / 2.0), std::round(inner.center().y() - px / 2.0)),
                primitives::icon_pixmap(primitives::icon_path(icon), px, devicePixelRatioF(),
                                        (shows() == Shows::Icon ? pal.fg_muted : pal.fg_subtle).qcolor()));
            break;
        }
        case Shows::Initials:
            p.setFont(buttons::ui_font(initials_px(size_), QFont::DemiBold));
            p.setPen(identity.qcolor());
            p.drawText(inner, Qt::AlignCenter, initials(name_));
            break;
    }
    if (ring_) {
        const theme::Hsla ring = ring_colour_.value_or(pal.bg);
        p.fillPath(shape.subtracted(buttons::rounded(inner, radius - 2)), ring.qcolor());
    }
    if (badge_) {
        const theme::Hsla colours[] = {pal.success, pal.warning, pal.danger, pal.fg_subtle};
        const qreal side = badge_side();
        const QRectF dot(disc.right() - side, disc.bottom() - side, side, side);
        p.setPen(QPen(pal.bg.qcolor(), 2));
        p.setBrush(colours[static_cast<int>(*badge_)].qcolor());
        p.drawEllipse(dot.adjusted(1, 1, -1, -1));
    }
}

}  // namespace vorn_widgets::data_display::avatar
