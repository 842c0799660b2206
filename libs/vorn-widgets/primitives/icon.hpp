#pragma once
// The icon widget: one embedded SVG drawn as a square single-colour glyph whose side follows the theme's
// text scale, optionally rotated and scaled. A file that cannot be loaded is drawn as `image-off` in
// `danger`, and logged once.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-widgets/primitives/icon_name.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::primitives {

enum class IconSize : std::uint8_t { Small = 0, Medium = 1, Large = 2, XLarge = 3, XXLarge = 4, Huge = 5 };

// The box side in pixels at text scale 1: 12, 14, 16, 20, 24, 32.
float icon_px(IconSize size);

// The glyph of the SVG at `path` as a `side`×`side` pixmap (device pixels = side × dpr) in `color`. Rendered
// once per (path, side, dpr) into an alpha mask; tinted copies are cached per colour. Null when the asset
// source has no such file or it is no SVG.
QPixmap icon_pixmap(std::string_view path, int side, qreal dpr, const QColor& color);
// Names `widget` as the hover group `name`: icons inside it with a colour for that group use it while the
// pointer is over the widget.
void set_hover_group(QWidget* widget, std::string_view name);
bool group_hovered(const QWidget* widget);

// Drops every rendered mask and tinted copy (the next paint renders from the SVG again).
void clear_icon_cache();

class Icon : public QWidget {
  public:
    explicit Icon(IconName name, QWidget* parent = nullptr);
    // An icon from a path of the application's asset source, checked once before it is drawn.
    Icon(std::string_view path, bool trusted, QWidget* parent = nullptr);

    void set_size(IconSize size);
    void set_color(std::optional<theme::Hsla> color);
    void set_rotation(std::optional<float> radians);
    // The colour used while the named hover group around the icon is hovered.
    void set_group_hover(std::string_view group, theme::Hsla color);
    void set_scale(float scale);

    // The box side: the size's pixels × the theme's text scale.
    float side() const;
    // Whether the glyph is drawn through a transformation (a rotation is set or the scale is not 1).
    bool transformed() const { return rotation_.has_value() || scale_ != 1.0f; }
    // The path drawn: the icon's own, or the fallback's when its file cannot be used.
    std::string drawn_path() const;
    // The colour drawn.
    theme::Hsla drawn_color() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool usable() const;
    QWidget* group_widget() const;
    QPointer<QWidget> watched_group_;

    std::string path_;
    bool trusted_;
    IconSize size_ = IconSize::Medium;
    std::optional<theme::Hsla> color_;
    std::string hover_group_;
    theme::Hsla hover_color_;
    std::optional<float> rotation_;
    float scale_ = 1.0f;
};

}  // namespace vorn_widgets::primitives
