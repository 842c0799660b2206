#pragma once
// A floating panel of the editing surfaces (find bar, hints): an `overlay` surface with a 1 px `border` ring,
// corners 6 px × the radius scale and the small elevation shadows (light: 1/2 px at 4 %, 6/16 px at 8 %;
// dark: 2/4 px at 30 %, 8/24 px at 45 %), drawn inside room the widget keeps around the surface for them.
// Content goes into `body()`, whose layout the owner sets.
#include <QWidget>

namespace vorn_widgets::primitives {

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
