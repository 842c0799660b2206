/*
 * Draws a disc tinted with a colour hashed from the name and shows a picture, an icon or initials
 * on it, in that order of preference. The picture and the badge dot are child widgets that place()
 * positions from the size, ring, corner and badge state; the disc, icon, initials and ring are
 * painted by the avatar itself. A setter that moves or reshapes the children therefore calls
 * place() besides update(). Later siblings stack on top, so the dot is raised again over each new
 * picture.
 */
#include "vorn-widgets/data_display/avatar.hpp"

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


// Indexed by the enum's value, as in diameter(): both tables need one entry per AvatarSize, in the
// enum's order.
float initials_px(AvatarSize size) {
    constexpr float px[] = {11, 11, 12, 14, 16};
    return px[static_cast<int>(size)];
}

// Needs a non-empty word. Working on whole code points keeps a letter outside the 16-bit range in
// one piece, where taking the first QChar would cut it in half.
QString first_upper(const QString& word) {
    const char32_t c = word.toUcs4().front();
    return QString::fromUcs4(&c, 1).toUpper();
}

// Whether the picture is read from this machine (a path, a file:// address, inline data).
bool is_local(const QString& source) {
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return true;
    const QUrl url(source);
    return url.isLocalFile() || url.scheme().isEmpty();
}

}  // namespace

// The status dot, over the picture and the disc.
class Avatar::Dot : public QWidget {
  public:
    explicit Dot(Avatar* avatar) : QWidget(avatar), avatar_(avatar) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!avatar_->badge_) return;
        const auto& pal = th().palette;
        // Indexed by the badge's value, so the order must match AvatarBadge.
        const theme::Hsla colours[] = {pal.success, pal.warning, pal.danger, pal.fg_subtle};
        const qreal d = diameter(avatar_->size_), side = avatar_->badge_side();
        // The widget covers whole pixels but the dot sits at a fraction, so the dot is worked out
        // in the avatar's coordinates and shifted back. At diameter 32 the side is 8.96 and the
        // dot starts at 23.04: the widget starts at 23, the dot 0.04 px inside it.
        const QRectF dot = QRectF(d - side, d - side, side, side).translated(-QPointF(pos()));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.bg.qcolor(), 2));
        p.setBrush(colours[static_cast<int>(*avatar_->badge_)].qcolor());
        // Drawn 1 px smaller on each side, so the 2 px outline stays within the dot's square and
        // is not clipped.
        p.drawEllipse(dot.adjusted(1, 1, -1, -1));
    }

  private:
    Avatar* avatar_;
};

int diameter(AvatarSize size) {
    constexpr int d[] = {20, 24, 32, 40, 56};
    return d[static_cast<int>(size)];
}

// The hash wraps at 256 and depends only on the bytes, so a name keeps its colour between runs.
// "Ada" gives 65, then 67, then 126, and 126 % 8 is 6.
std::size_t identity_index(std::string_view name) {
    std::uint8_t h = 0;
    for (unsigned char b : name) h = static_cast<std::uint8_t>(h * 31 + b);
    return h % 8;
}

// Takes the first and last word: "one two three" gives "OT", "one" gives "O", and a name that is
// empty or all white space gives an empty string.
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
    // Must exist before a setter runs, because place() uses it without a check.
    dot_ = new Dot(this);
    dot_->hide();
}

void Avatar::set_picture(std::optional<QString> source) {
    delete picture_;
    picture_ = nullptr;
    // A source that is not local is treated like none, so the avatar falls back to its icon or
    // initials.
    if (source && is_local(*source)) {
        // The picture decodes off the UI thread; until then, and if it cannot be read, it shows its own
        // loading box or `image-off` glyph.
        picture_ = new primitives::image::Image("picture", *source, primitives::image::ObjectFit::Cover,
                                                radius(), this);
        // Pointer events belong to the avatar, as they did with nothing over the disc.
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown.
        picture_->show();
        dot_->raise();
    }
    place();
    update();
}

void Avatar::set_icon(std::optional<primitives::IconName> icon) {
    icon_ = icon;
    update();
}

void Avatar::set_size(AvatarSize size) {
    size_ = size;
    place();
    updateGeometry();
    update();
}

void Avatar::set_square(bool square) {
    square_ = square;
    place();
    update();
}

void Avatar::set_ring(bool ring) {
    ring_ = ring;
    place();
    update();
}

void Avatar::set_ring_colour(std::optional<theme::Hsla> colour) {
    ring_colour_ = colour;
    update();
}

void Avatar::set_badge(std::optional<AvatarBadge> badge) {
    badge_ = badge;
    place();
}

// 9999 is far more than half of the largest diameter, 56, so the corners meet in a circle.
qreal Avatar::radius() const { return square_ ? 6 * th().radius_scale : 9999; }

// The ring takes 2 px on each side: at diameter 32 the picture gets 28 by 28 and leaves the ring
// uncovered.
QRect Avatar::inner() const {
    const QRect disc(0, 0, diameter(size_), diameter(size_));
    return ring_ ? disc.adjusted(2, 2, -2, -2) : disc;
}

void Avatar::place() {
    if (picture_) {
        picture_->setGeometry(inner());
        picture_->set_radius(radius());
    }
    const qreal d = diameter(size_), side = badge_side();
    dot_->setGeometry(QRectF(d - side, d - side, side, side).toAlignedRect());
    dot_->setVisible(badge_.has_value());
    dot_->update();
}

// A picture takes precedence even while loading or after failing, so no icon or initials are
// painted beneath its placeholder.
Avatar::Shows Avatar::shows() const {
    if (picture_)
        return picture_->state() == primitives::image::Image::State::Shown ? Shows::Picture
                                                                           : Shows::Placeholder;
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
    const qreal radius = this->radius();
    const QPainterPath shape = buttons::rounded(disc, radius);
    const theme::Hsla identity = identity_colour();
    p.fillPath(shape, identity.alpha(0.16f).qcolor());
    const QRectF inner = this->inner();
    // The picture, loading or failed, is drawn by its own element over the disc.
    if (shows() == Shows::Icon) {
        // At text scale 1, diameter 24 gives 14.4, rounded to 14, while 32 gives 19.2, capped at
        // 16.
        const int px = static_cast<int>(std::lround(std::min(inner.width() * 0.6, 16.0 * th().text_scale)));
        p.drawPixmap(
            QPointF(std::round(inner.center().x() - px / 2.0), std::round(inner.center().y() - px / 2.0)),
            primitives::icon_pixmap(primitives::icon_path(*icon_), px, devicePixelRatioF(),
                                    pal.fg_muted.qcolor()));
    } else if (shows() == Shows::Initials) {
        p.setFont(buttons::ui_font(initials_px(size_), QFont::DemiBold));
        p.setPen(identity.qcolor());
        p.drawText(inner, Qt::AlignCenter, initials(name_));
    }
    if (ring_) {
        const theme::Hsla ring = ring_colour_.value_or(pal.bg);
        // The inner radius is 2 less, like the inset, so a square avatar's ring keeps an even
        // width around its corners.
        p.fillPath(shape.subtracted(buttons::rounded(inner, radius - 2)), ring.qcolor());
    }
}

}  // namespace vorn_widgets::data_display::avatar
