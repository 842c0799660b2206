/*
 * Turns an SVG from the asset source into a tinted square pixmap and paints it in the middle of a
 * widget. A paint picks path and colour, then looks for a finished tinted copy; on a miss it tints
 * a mask, which is itself rendered from the SVG on first use. The caches are globals shared by
 * every icon and have no locks, so this code belongs on the UI thread. Hover state travels through
 * properties on an ancestor widget.
 */
#include "vorn-widgets/primitives/icon.hpp"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <numbers>
#include <unordered_map>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/asset_source.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::primitives {

namespace {

constexpr const char* target = "vorn_widgets::primitives::icon";
constexpr std::string_view fallback_path = "icons/image-off.svg";

// The source is looked up on each call, so one set later serves the next file that is not cached
// yet.
const vorn_qt::AssetSource& source() {
    static const Assets kit;
    const vorn_qt::AssetSource* s = vorn_qt::asset_source();
    return s ? *s : kit;
}

struct MaskKey {
    std::string path;
    int px;
    bool operator==(const MaskKey&) const = default;
};
struct MaskKeyHash {
    std::size_t operator()(const MaskKey& k) const {
        return std::hash<std::string>()(k.path) ^ (std::size_t(k.px) << 1);
    }
};
// The dpr is part of the key because a side of 32 at dpr 1 and a side of 16 at dpr 2 share one
// 32-pixel mask, yet their pixmaps carry different ratios.
struct TintKey {
    std::string path;
    int px;
    qreal dpr;
    QRgb rgba;
    bool operator==(const TintKey&) const = default;
};
struct TintKeyHash {
    std::size_t operator()(const TintKey& k) const {
        return std::hash<std::string>()(k.path) ^ (std::size_t(k.px) << 1) ^ (std::size_t(k.rgba) << 7) ^
               std::hash<qreal>()(k.dpr);
    }
};

// Masks stay for the application's life (307 icons × a few sizes); tinted copies are dropped wholesale when
// too many colours pile up (a theme transition passes through many).
constexpr std::size_t tint_limit = 2048;
std::unordered_map<MaskKey, QImage, MaskKeyHash> masks;
std::unordered_map<TintKey, QPixmap, TintKeyHash> tints;

// Icon check cache of untrusted paths: usable or not, logged once each.
std::unordered_map<std::string, bool> checked;

// A file that is missing, fails to load or is no SVG is stored as a null image, so it is not read
// again until the cache is cleared. The reference stays valid while other masks are added, but not
// after clear_icon_cache().
const QImage& mask(std::string_view path, int px) {
    MaskKey key{std::string(path), px};
    if (auto it = masks.find(key); it != masks.end()) return it->second;
    QImage image;
    auto loaded = source().load(path);
    if (loaded && *loaded) {
        auto bytes = **loaded;
        // The bytes are wrapped without a copy, so they must stay valid while the renderer parses
        // them.
        QSvgRenderer svg(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size())));
        if (svg.isValid()) {
            image = QImage(px, px, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p, QRectF(0, 0, px, px));
        }
    }
    return masks.emplace(std::move(key), std::move(image)).first->second;
}

}  // namespace

float icon_px(IconSize size) {
    // Indexed by the enum's value, so the order must follow IconSize.
    static constexpr float px[] = {12, 14, 16, 20, 24, 32};
    return px[static_cast<int>(size)];
}

QPixmap icon_pixmap(std::string_view path, int side, qreal dpr, const QColor& color) {
    // Whole device pixels, at least 1 so that the image is never empty: 18 at dpr 1.25 is 22.5 and
    // becomes 23.
    const int px = std::max(1, static_cast<int>(std::lround(side * dpr)));
    TintKey key{std::string(path), px, dpr, color.rgba()};
    if (auto it = tints.find(key); it != tints.end()) return it->second;
    const QImage& m = mask(path, px);
    if (m.isNull()) return {};
    // Shares the mask's pixels until the painter first writes, so the cached mask stays untinted.
    QImage tinted = m;
    {
        QPainter p(&tinted);
        // SourceIn takes the new colour but keeps the mask's alpha, so soft edges survive.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(tinted));
    pixmap.setDevicePixelRatio(dpr);
    // Emptying before the insert keeps the map at 2048 entries or fewer; pixmaps already returned
    // are separate handles and live on.
    if (tints.size() >= tint_limit) tints.clear();
    return tints.emplace(std::move(key), std::move(pixmap)).first->second;
}

namespace {
constexpr const char* group_property = "vornHoverGroup";
constexpr const char* hovered_property = "vornGroupHovered";

// Keeps a hover group's hovered flag from its enter and leave events.
class GroupWatch : public QObject {
  public:
    using QObject::QObject;
    // Qt calls the newest filter first, so an icon's filter may run before this one. The order
    // does not matter: the icon only schedules a repaint, which reads the flag later.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            watched->setProperty(hovered_property, event->type() == QEvent::Enter);
        return false;
    }
};
}  // namespace

void set_hover_group(QWidget* widget, std::string_view name) {
    widget->setProperty(group_property, QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    // Seeds the flag, since a pointer already inside sends no new Enter event.
    widget->setProperty(hovered_property, widget->underMouse());
    widget->installEventFilter(new GroupWatch(widget));
}

bool group_hovered(const QWidget* widget) { return widget->property(hovered_property).toBool(); }

void clear_icon_cache() {
    masks.clear();
    tints.clear();
}

Icon::Icon(IconName name, QWidget* parent) : QWidget(parent), path_(icon_path(name)), trusted_(true) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Icon::Icon(std::string_view path, bool trusted, QWidget* parent)
    : QWidget(parent), path_(path), trusted_(trusted) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Icon::set_size(IconSize size) {
    size_ = size;
    updateGeometry();
    update();
}
void Icon::set_color(std::optional<theme::Hsla> color) {
    color_ = color;
    update();
}
void Icon::set_rotation(std::optional<float> radians) {
    rotation_ = radians;
    update();
}
void Icon::set_group_hover(std::string_view group, theme::Hsla color) {
    hover_group_ = group;
    hover_color_ = color;
    update();
}

// The search starts at the parent and the nearest match wins. It runs afresh on each call, so a
// changed parent or group name is picked up.
QWidget* Icon::group_widget() const {
    if (hover_group_.empty()) return nullptr;
    const QString name = QString::fromStdString(hover_group_);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->property(group_property).toString() == name) return w;
    return nullptr;
}

bool Icon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_group_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        update();
    return false;
}

void Icon::set_scale(float scale) {
    scale_ = scale;
    update();
}

float Icon::side() const { return icon_px(size_) * theme::Theme::global().text_scale; }

// Trusted paths skip the check. For others only loading is tested, not whether the bytes are an
// SVG, and the answer is kept per path for all icons.
bool Icon::usable() const {
    if (trusted_) return true;
    if (auto it = checked.find(path_); it != checked.end()) return it->second;
    auto loaded = source().load(path_);
    bool ok = false;
    if (!loaded)
        vorn_platform::logging::error(target, "vorn: icon {} failed to load: {}", path_,
                                      loaded.error().message);
    else if (!*loaded)
        vorn_platform::logging::error(target, "vorn: icon {} is not in the app's asset source", path_);
    else
        ok = true;
    checked.emplace(path_, ok);
    return ok;
}

std::string Icon::drawn_path() const { return usable() ? path_ : std::string(fallback_path); }

// The order is the rule: `danger` for an unusable file beats the hover colour, which beats the
// icon's own colour, which beats the theme's `fg`.
theme::Hsla Icon::drawn_color() const {
    const auto& palette = theme::Theme::global().palette;
    if (!usable()) return palette.danger;
    if (QWidget* group = group_widget(); group && group_hovered(group)) return hover_color_;
    return color_ ? *color_ : palette.fg;
}

QSize Icon::sizeHint() const {
    const int s = static_cast<int>(std::ceil(side()));
    return {s, s};
}

void Icon::paintEvent(QPaintEvent*) {
    // The group is compared at each paint, so the filter moves along when the icon gets a new
    // parent or group name.
    if (QWidget* group = group_widget(); group != watched_group_) {
        if (watched_group_) watched_group_->removeEventFilter(this);
        watched_group_ = group;
        if (group) group->installEventFilter(this);  // repaints on the group's enter and leave
    }
    const float s = side();
    const int px = static_cast<int>(std::ceil(s));
    QPixmap glyph = icon_pixmap(drawn_path(), px, devicePixelRatioF(), drawn_color().qcolor());
    if (glyph.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // QRectF is used because the centre of an integer QRect is rounded: a side of 18 must give 9,
    // not 8.
    const QPointF centre = QRectF(rect()).center();
    if (transformed()) {
        // Moving the origin to the centre and back makes the glyph turn and scale in place;
        // QPainter takes degrees, so π/2 becomes 90.
        p.translate(centre);
        p.rotate(rotation_.value_or(0.0f) * 180.0 / std::numbers::pi);
        p.scale(scale_, scale_);
        p.translate(-centre);
    }
    p.drawPixmap(QPointF(centre.x() - px / 2.0, centre.y() - px / 2.0), glyph);
}

}  // namespace vorn_widgets::primitives
