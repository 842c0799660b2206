#include "vorn-widgets/primitives/backdrop.hpp"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/primitives/layer.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::primitives {

namespace {

// Holds one panel and takes every press on it, so none reaches the scrim.
class PointerBlock : public QWidget {
  public:
    explicit PointerBlock(QWidget* panel) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(panel);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

Qt::Alignment alignment(Placement placement) {
    switch (placement) {
        case Placement::Left:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case Placement::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case Placement::Top:
            return Qt::AlignTop | Qt::AlignHCenter;
        case Placement::Bottom:
            return Qt::AlignBottom | Qt::AlignHCenter;
        case Placement::Center:
            break;
    }
    return Qt::AlignCenter;
}

}  // namespace

Backdrop::Backdrop(std::string_view id, QWidget* from, Placement placement)
    : layer_(new Raised("raised", nullptr, from)),
      fade_(this, std::chrono::milliseconds(200), vorn_qt::motion::ease_out_cubic, [this](float p) {
          // The panels fade with the scrim; the effect goes once they stand at full opacity.
          motion::set_opacity(this, p);
      }) {
    vorn_qt::ids::set_id(this, id);
    setAttribute(Qt::WA_NoMousePropagation);
    raised()->set_content(this);
    raised()->set_fill(true);
    raised()->set_priority(0);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setAlignment(alignment(placement));
    layer_->hide();
}

Backdrop::~Backdrop() {
    // The raised layer covers the whole window and would keep every press and hover from what lies under
    // it; when the layer itself is going (a dialog deletes it), this does nothing more.
    if (layer_) layer_->deleteLater();
}

Raised* Backdrop::raised() const { return static_cast<Raised*>(layer_.data()); }

void Backdrop::add(QWidget* panel) { column_->addWidget(new PointerBlock(panel), 0, column_->alignment()); }

void Backdrop::show_raised() {
    setGeometry(layer_->rect());
    layer_->show();
    show();
    fade_.start();
}

void Backdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    auto color = theme::Theme::global().palette.backdrop.qcolor();
    if (!graphicsEffect()) color.setAlphaF(color.alphaF() * fade_.value());
    p.fillRect(rect(), color);
    if (under_panels_) under_panels_(p);
}

void Backdrop::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && on_dismiss_) on_dismiss_();
}

}  // namespace vorn_widgets::primitives
