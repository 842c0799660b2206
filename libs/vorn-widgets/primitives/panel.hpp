#pragma once
// A floating panel of the editing surfaces (find bar, hints): an `overlay` surface with a 1 px `border` ring,
// corners 6 px × the radius scale and the small elevation shadows (light: 1/2 px at 4 %, 6/16 px at 8 %;
// dark: 2/4 px at 30 %, 8/24 px at 45 %), drawn inside room the widget keeps around the surface for them.
// Content goes into `body()`, whose layout the owner sets.
#include <QWidget>

class QPainter;

namespace vorn_widgets::primitives {

// Paints the panel surface (shadows, background, border) around `box`, for a widget that lays out several
// surfaces side by side in one shadow room.
void paint_surface(QPainter& p, const QRectF& box);

class Panel : public QWidget {
  public:
    explicit Panel(QWidget* parent = nullptr);
    QWidget* body() const { return body_; }
    // The room kept around the surface on each side.
    static QMargins shadow_room();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QWidget* body_;
};

}  // namespace vorn_widgets::primitives
