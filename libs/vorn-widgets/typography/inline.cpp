/*
 * Builds a row of key caps from a binding text. The text is split into keystrokes, each keystroke
 * becomes a group widget, and each caption in it becomes a cap that sizes and paints itself from
 * the theme. The platform is read once, when the row is built, while fonts and colours are looked
 * up whenever a cap is measured or painted. texts reads the captions back from the child widgets,
 * so it depends on the order in which they were created.
 */
#include "vorn-widgets/typography/inline.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/keys.hpp"

namespace vorn_widgets::typography {

namespace {

// The "+" between two caps, in `fg_subtle` read at every paint so that a theme change recolours it.
class Plus : public QLabel {
  public:
    explicit Plus(QWidget* parent) : QLabel(QStringLiteral("+"), parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(th().palette.fg_subtle.qcolor());
        p.drawText(contentsRect(), static_cast<int>(alignment()), text());
    }
};
}  // namespace

Kbd::Kbd(std::string caption, QWidget* parent) : QWidget(parent), caption_(std::move(caption)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(caption_));
}

QFont Kbd::cap_font() const {
    QFont f(QString::fromStdString(th().ui_font));
    f.setPixelSize(static_cast<int>(std::lround(11 * th().text_scale)));
    f.setWeight(QFont::Medium);
    return f;
}

QSize Kbd::sizeHint() const {
    QFontMetricsF m(cap_font());
    const qreal text = 11 * th().text_scale;
    // 4 px padding and a 1 px border on either side; 1 px border on top, 2 px at the bottom.
    const qreal w = std::max(1.8 * text, m.horizontalAdvance(QString::fromStdString(caption_)) + 8 + 2);
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(m.height() + 3 + 2)));
}

void Kbd::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 4 * th().radius_scale;
    QRectF r = QRectF(rect());
    QPainterPath outer;
    outer.addRoundedRect(r, radius, radius);
    // The border is not stroked: the whole shape is filled in the border colour and a smaller one
    // is laid over it, which leaves 1 px visible on three sides and 2 px at the bottom.
    p.fillPath(outer, pal.border_strong.qcolor());
    QPainterPath inner;
    // The inner radius is smaller by the border's 1 px so that the curves run parallel, and is
    // held at 0 when the theme's radius scale makes the corners square.
    inner.addRoundedRect(r.adjusted(1, 1, -1, -2), std::max(0.0, radius - 1), std::max(0.0, radius - 1));
    p.fillPath(inner, pal.surface.qcolor());
    p.setFont(cap_font());
    p.setPen(pal.fg_muted.qcolor());
    // The 5 px on each side are the padding and border that sizeHint adds, so a change to one
    // needs the other.
    p.drawText(r.adjusted(5, 1, -5, -2), Qt::AlignCenter, QString::fromStdString(caption_));
}

KbdCombo::KbdCombo(std::string_view binding, QWidget* parent) : QWidget(parent) {
    const auto platform = th().platform;
    const bool separated = platform != theme::Platform::Mac;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    std::size_t g = 0;
    for (const auto& ks : keys::split(binding, platform)) {
        auto* group = new QWidget(this);
        group->setObjectName(vorn_qt::ids::indexed("chord", g++));
        auto* caps = new QHBoxLayout(group);
        caps->setContentsMargins(0, 0, 0, 0);
        caps->setSpacing(2);
        const auto captions = keys::captions(ks, platform);
        for (std::size_t i = 0; i < captions.size(); ++i) {
            caps->addWidget(new Kbd(captions[i], group), 0, Qt::AlignVCenter);
            // The separator goes between caps only, so the last caption of a group gets none.
            if (separated && i + 1 < captions.size()) {
                caps->addWidget(new Plus(group), 0, Qt::AlignVCenter);
            }
        }
        row->addWidget(group, 0, Qt::AlignVCenter);
    }
    // The stretch takes up spare width, so the groups stay together at the start of the row.
    row->addStretch(0);
}

std::vector<std::string> KbdCombo::texts() const {
    std::vector<std::string> out;
    for (QObject* group : children()) {
        auto* w = qobject_cast<QWidget*>(group);
        // The row layout is itself a child of this widget; the cast filters it out, and no " " is
        // added for it.
        if (!w) continue;
        if (!out.empty()) out.emplace_back(" ");
        for (QObject* c : w->children()) {
            // Kbd has no Q_OBJECT macro, so qobject_cast can't be used for it. Plus needs no case
            // of its own because it is found as a QLabel.
            if (auto* k = dynamic_cast<Kbd*>(c)) out.push_back(k->caption());
            if (auto* l = qobject_cast<QLabel*>(c)) out.push_back(l->text().toStdString());
        }
    }
    return out;
}

}  // namespace vorn_widgets::typography
