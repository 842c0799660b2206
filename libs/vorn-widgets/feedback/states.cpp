#include "vorn-widgets/feedback/states.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::feedback {

namespace {

// The width a wrapping label asks for: its longest line, up to the text limit.
int natural_width(const QLabel* label) {
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    const QMargins m = label->contentsMargins();
    return std::min(EmptyState::max_text_width, widest + m.left() + m.right() + 2);
}

// The title and hint: as wide as the widest of them up to 20 rem, and down to nothing, wrapping within
// whatever width they are given.
class TextBox : public QWidget {
  public:
    QSize sizeHint() const override {
        int w = 0;
        for (const QLabel* l : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            w = std::max(w, natural_width(l));
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(EmptyState::max_text_width)}; }
};

// The round badge behind the icon: 48 px at text scale 1, in `sunken`.
class Badge : public QWidget {
  public:
    explicit Badge(primitives::IconName name) {
        const int side = static_cast<int>(std::lround(48 * th().text_scale));
        setFixedSize(side, side);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        auto* icon = new primitives::Icon(name);
        icon->set_size(primitives::IconSize::XLarge);
        auto recolour = [icon] { icon->set_color(th().palette.fg_subtle); };
        recolour();
        connect(&th(), &theme::Theme::changed, icon, recolour);
        box->addWidget(icon, 0, Qt::AlignCenter);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(th().palette.sunken.qcolor());
        p.drawEllipse(QRectF(rect()));
    }
};

// The monospaced chip of a path or an error text.
class Chip : public primitives::ToneLabel {
  public:
    explicit Chip(const QString& text) : ToneLabel(text, &theme::Palette::fg_muted, 11) {
        QFont f = font();
        f.setFamily(QString::fromStdString(th().code_font));
        setFont(f);
        setContentsMargins(12, 8, 12, 8);
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setMaximumWidth(EmptyState::max_text_width);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // As wide as its text up to the limit, narrower in a narrow panel; a long path wraps within it.
    QSize sizeHint() const override {
        const int w = natural_width(this);
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(EmptyState::max_text_width)}; }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(th().palette.sunken.qcolor());
        const qreal r = 6 * th().radius_scale;
        p.drawRoundedRect(QRectF(rect()), r, r);
        p.end();
        ToneLabel::paintEvent(e);
    }
};

}  // namespace

EmptyState::EmptyState(std::string_view id, primitives::IconName icon, QString title, QWidget* parent)
    : QWidget(parent),
      entrance_(this, std::chrono::milliseconds(320), vorn_qt::motion::ease_out_cubic, [this](float p) {
          column_->setContentsMargins(24, 32 + static_cast<int>(std::lround(8 * (1 - p))), 24, 32);
          motion::set_opacity(this, p);
      }) {
    vorn_qt::ids::set_id(this, id);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 32, 24, 32);
    column_->setSpacing(16);
    column_->setAlignment(Qt::AlignHCenter);
    column_->addWidget(new Badge(icon), 0, Qt::AlignHCenter);
    // Texts wrap within 20 rem, centred; in a narrower area they wrap within it, never widening it.
    auto* text = new TextBox();
    text->setMaximumWidth(max_text_width);
    text_ = new QVBoxLayout(text);
    text_->setContentsMargins(0, 0, 0, 0);
    text_->setSpacing(4);
    auto* heading = new primitives::ToneLabel(std::move(title), &theme::Palette::fg, 16, QFont::DemiBold);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    text_->addWidget(heading);
    column_->addWidget(text, 0, Qt::AlignHCenter);
}

void EmptyState::set_hint(QString hint) {
    auto* line = new primitives::ToneLabel(std::move(hint), &theme::Palette::fg_muted, 13);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    text_->addWidget(line);
    // The box is at least as tall as its lines wrapped at 20 rem, even in a page that squeezes it.
    text_->parentWidget()->setMinimumHeight(text_->heightForWidth(max_text_width));
}

void EmptyState::set_detail(QString detail) {
    column_->insertWidget(2, new Chip(std::move(detail)), 0, Qt::AlignHCenter);
}

void EmptyState::add_action(QWidget* action) {
    if (!actions_) {
        actions_ = new QHBoxLayout();
        actions_->setSpacing(8);
        column_->addLayout(actions_);
        column_->setAlignment(actions_, Qt::AlignHCenter);
    }
    actions_->addWidget(action);
}

void EmptyState::showEvent(QShowEvent*) {
    // It plays once, when the placeholder first appears.
    if (shown_) return;
    shown_ = true;
    entrance_.start();
}

}  // namespace vorn_widgets::feedback
