/*
 * Shows a picture that is decoded on a pool thread while the widget paints a pulsing box. The
 * constructor starts the decode and a chain of 16 ms ticks; loaded() then moves the state from
 * Loading to Shown or Failed, which ends the chain at its next tick. Painting follows that state
 * alone: the fitted picture, the box, or the box with a glyph. The decode works on a copy of the
 * path and touches no widget member.
 */
#include "vorn-widgets/primitives/image.hpp"

#include <QByteArray>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>
#include <numbers>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::primitives::image {

namespace {

// Decodes inline data ("data:image/png;base64,...") or a file on this machine; any other address gives
// nothing (nothing is fetched), and the picture shows its fallback.
QImage decode(const QString& source) {
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = source.indexOf(QLatin1Char(','));
        if (comma < 0) return {};
        // The 5 skips "data:". For "data:image/png;base64,AAAA" the head is "image/png;base64" and
        // the body "AAAA"; without the base64 ending the body is read as percent-encoded.
        const QString head = source.mid(5, comma - 5);
        const QByteArray body = source.mid(comma + 1).toLatin1();
        const QByteArray bytes = head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                     ? QByteArray::fromBase64(body)
                                     : QByteArray::fromPercentEncoding(body);
        // The format is found from the bytes, not from the type named in the head.
        return QImage::fromData(bytes);
    }
    const QUrl url(source);
    if (url.isLocalFile()) return QImage(url.toLocalFile());
    // A source with a scheme that is not a local file stops here; one with no scheme is taken as a
    // plain path below.
    if (!url.scheme().isEmpty()) return {};
    return QImage(source);
}
}  // namespace

QRectF fit_rect(QSizeF picture, QRectF frame, ObjectFit fit) {
    // Avoids a division by zero. It also makes picture_rect() the whole widget until a picture has
    // arrived.
    if (picture.isEmpty() || frame.isEmpty()) return frame;
    const qreal sx = frame.width() / picture.width(), sy = frame.height() / picture.height();
    qreal scale = 1;
    switch (fit) {
        case ObjectFit::Fill:
            return frame;
        case ObjectFit::Contain:
            scale = std::min(sx, sy);
            break;
        case ObjectFit::Cover:
            // The larger factor leaves no gap: 200×200 in 100×50 has factors 0.5 and 0.25, so it
            // is drawn at 100×100 and sticks out 25 above and below.
            scale = std::max(sx, sy);
            break;
        case ObjectFit::ScaleDown:
            // The 1.0 stops enlargement: 20×20 in 100×50 would allow 2.5 but stays at 1.
            scale = std::min({sx, sy, 1.0});
            break;
        case ObjectFit::None:
            scale = 1;
            break;
    }
    const QSizeF size = picture * scale;
    return {frame.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

float pulse(double t) {
    // s runs from -1 to 1, and so does its mean with its cube. Shifted and halved that is 0 to 1,
    // so the result is 0.775 at t = 0, 1 at 0.4 and 0.55 at 1.2.
    const double s = std::sin(2 * std::numbers::pi * t / 1.6);
    return float(0.55 + 0.45 * ((s + s * s * s) / 2 + 1) / 2);
}

Image::Image(std::string_view id, std::optional<QString> path, ObjectFit fit, qreal radius, QWidget* parent)
    : QWidget(parent),
      path_(std::move(path)),
      fit_(fit),
      radius_(radius),
      state_(path_ ? State::Loading : State::Empty) {
    vorn_qt::ids::set_id(this, id);
    // Without a source nothing is decoded, so the state stays Empty and settled() is not emitted.
    if (!path_) return;
    // Set before the first tick, because the pulse is timed from it.
    started_ = vorn_qt::clock().now();
    // Decoding may take long: it runs on the pool and comes back to this widget, if it is still there.
    vorn_qt::spawn(vorn_qt::general_pool(), [p = *path_] { return decode(p); })
        .then(
            this, [](Image* self, QImage img) { self->loaded(std::move(img)); }, [] {});
    tick();
}

// The pulse runs frame by frame while the file loads (still with reduced motion).
void Image::tick() {
    if (state_ != State::Loading) return;
    update();
    // Read on each tick, so turning on reduced motion during a load ends the chain.
    if (theme::Theme::global().reduced_motion) return;
    vorn_qt::clock().after(std::chrono::milliseconds(16), this, [this] { tick(); });
}

void Image::loaded(QImage image) {
    // A picture that cannot be shown is no fault of the program's: its fallback says so, nothing is logged.
    if (image.isNull()) {
        state_ = State::Failed;
    } else {
        state_ = State::Shown;
        picture_ = std::move(image);
    }
    update();
    // Comes last and for failures too, so a slot already sees the final state and picture.
    Q_EMIT settled();
}

void Image::set_radius(qreal radius) {
    radius_ = radius;
    update();
}

QRectF Image::picture_rect() const { return fit_rect(QSizeF(picture_.size()), QRectF(rect()), fit_); }

void Image::paintEvent(QPaintEvent*) {
    const auto& th = theme::Theme::global();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    if (state_ == State::Shown) {
        p.drawImage(picture_rect(), picture_);
        return;
    }
    // This opacity reaches only the box, as a loading picture returns before the glyph is drawn.
    if (state_ == State::Loading && !th.reduced_motion)
        p.setOpacity(pulse(std::chrono::duration<double>(vorn_qt::clock().now() - started_).count()));
    p.fillRect(rect(), th.palette.sunken.qcolor());
    if (state_ == State::Loading) return;
    const auto name = state_ == State::Failed ? IconName::ImageOff : IconName::Image;
    const int side = int(icon_px(IconSize::XLarge) * th.text_scale);
    const QPixmap glyph =
        icon_pixmap(icon_path(name), side, devicePixelRatioF(), th.palette.fg_subtle.qcolor());
    p.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), glyph);
}

}  // namespace vorn_widgets::primitives::image
