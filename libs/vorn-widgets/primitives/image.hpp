#pragma once
// The kit's picture: a frame that shows an image clipped to its corners, a pulsing box while it is decoded
// (off the UI thread), the `image-off` glyph when it cannot be loaded and the `image` glyph when there is no
// source. A source is a file path, a file:// address or inline data ("data:image/png;base64,..."); other
// addresses are never fetched and show the `image-off` glyph.
#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn_widgets::primitives::image {

enum class ObjectFit : std::uint8_t { Fill, Contain, Cover, ScaleDown, None };

// Where a picture of `picture` size is drawn in `frame` (centred; the part outside the frame is clipped).
QRectF fit_rect(QSizeF picture, QRectF frame, ObjectFit fit);

// The loading box's opacity at `t` seconds: it breathes between 0.55 and 1 every 1.6 s.
float pulse(double t);

class Image : public QWidget {
    Q_OBJECT
  public:
    enum class State { Empty, Loading, Shown, Failed };
    Image(std::string_view id, std::optional<QString> path, ObjectFit fit = ObjectFit::Cover,
          qreal radius = 0, QWidget* parent = nullptr);
    State state() const { return state_; }
    void set_radius(qreal radius);
    QRectF picture_rect() const;

  Q_SIGNALS:
    void settled();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void loaded(QImage image);
    void tick();

    std::optional<QString> path_;
    ObjectFit fit_;
    qreal radius_;
    State state_;
    QImage picture_;
    std::chrono::nanoseconds started_{0};
};

}  // namespace vorn_widgets::primitives::image
