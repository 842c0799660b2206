#pragma once
// One line of text that shows as much as fits its width and ends a cut text with "…".
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QWidget>

namespace vorn_widgets::typography::fit {

// The text as shown in `width`: whole when it fits; else the longest head (trailing white space and , . : ;
// trimmed) followed by "…"; nothing when not even "…" fits.
QString fit(const QString& text, const QFontMetricsF& metrics, qreal width);

class Ellipsis : public QWidget {
    Q_OBJECT
  public:
    explicit Ellipsis(QString text, QWidget* parent = nullptr);
    void set_text(QString text);
    void set_font(QFont font);
    void set_color(QColor color);
    // Left, centre or right: where a line narrower than the width is drawn.
    void set_alignment(Qt::Alignment a);
    // The text as painted at the current width.
    QString shown() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    QFont font_;
    QColor color_;
    Qt::Alignment align_ = Qt::AlignLeft;
};

}  // namespace vorn_widgets::typography::fit
