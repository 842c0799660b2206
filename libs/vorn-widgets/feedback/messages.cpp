#include "vorn-widgets/feedback/messages.hpp"

#include <QBoxLayout>
#include <QPainter>

#include <array>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::feedback {

namespace {
theme::Theme& th() { return theme::Theme::global(); }

primitives::Icon* kind_icon(MessageKind kind, primitives::IconSize size) {
    auto* icon = new primitives::Icon(kind_style(kind).icon);
    icon->set_size(size);
    icon->set_color(th().palette.*kind_style(kind).color);
    return icon;
}
// The banner's message: one line as long as it fits, wrapped in a narrower row.
class MessageText : public primitives::ToneLabel {
  public:
    explicit MessageText(const QString& text) : ToneLabel(text, &theme::Palette::fg, 13) {
        setWordWrap(true);
    }
    QSize sizeHint() const override {
        const int w = fontMetrics().horizontalAdvance(text()) + 1;
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
};

// The banner's content row: its items side by side while they fit, each item that does not moving to a line
// of its own below; a text wider than the row wraps inside it (its minimum width is 0).
class WrapRow : public QLayout {
  public:
    explicit WrapRow(QWidget* parent) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(8);
    }
    ~WrapRow() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int i) const override {
        return i >= 0 && i < count() ? items_[static_cast<std::size_t>(i)] : nullptr;
    }
    QLayoutItem* takeAt(int i) override {
        if (i < 0 || i >= count()) return nullptr;
        QLayoutItem* item = items_[static_cast<std::size_t>(i)];
        items_.erase(items_.begin() + i);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override {
        int w = 0, h = 0;
        for (const QLayoutItem* item : items_) {
            w += (w ? spacing() : 0) + item->sizeHint().width();
            h = std::max(h, item->sizeHint().height());
        }
        return {w, h};
    }
    QSize minimumSize() const override {
        int h = 0;
        for (const QLayoutItem* item : items_) h = std::max(h, item->minimumSize().height());
        return {0, h};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

  private:
    // Lays the items out in `rect` (or only measures); the height they take.
    int arrange(const QRect& rect, bool place) const {
        struct Line {
            std::vector<std::pair<QLayoutItem*, QSize>> items;
            int width = 0, height = 0;
        };
        std::vector<Line> lines(1);
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            const int w = std::min(item->sizeHint().width(), rect.width());
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            Line* line = &lines.back();
            if (!line->items.empty() && line->width + spacing() + w > rect.width())
                line = &lines.emplace_back();
            line->width += (line->items.empty() ? 0 : spacing()) + w;
            line->height = std::max(line->height, h);
            line->items.push_back({item, QSize(w, h)});
        }
        int y = rect.y();
        for (const Line& line : lines) {
            // Each line's items centred, on the line's vertical middle.
            int x = rect.x() + (rect.width() - line.width) / 2;
            for (const auto& [item, size] : line.items) {
                if (place) item->setGeometry(QRect(QPoint(x, y + (line.height - size.height()) / 2), size));
                x += size.width() + spacing();
            }
            y += line.height + (&line == &lines.back() ? 0 : spacing());
        }
        return y - rect.y();
    }

    std::vector<QLayoutItem*> items_;
};

}  // namespace

buttons::IconButton* dismiss_button(std::string_view id, std::function<void()> on_press, QWidget* parent) {
    auto* b = new buttons::IconButton(id, primitives::IconName::X, parent);
    b->set_variant(buttons::ButtonVariant::Ghost);
    b->set_size(buttons::Size::Small);
    QObject::connect(b, &buttons::IconButton::clicked, b, [on_press = std::move(on_press)] { on_press(); });
    return b;
}

Banner::Banner(std::string_view id, QString message, MessageKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, kind_role(kind));
    setAccessibleName(message);
    auto* row = new QHBoxLayout(this);
    // 2.5 rem at either side leaves room for the dismiss button around the centred content.
    row->setContentsMargins(40, 4, 40, 4);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(kind_icon(kind, primitives::IconSize::Medium), 0, Qt::AlignVCenter);
    content_ = new QWidget();
    content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* content = new WrapRow(content_);
    content->addWidget(new MessageText(message));
    row->addWidget(content_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void Banner::set_action(QString label, std::function<void()> handler) {
    auto* link = new buttons::Button("action", std::move(label));
    link->set_variant(buttons::ButtonVariant::Link);
    link->set_size(buttons::Size::Medium);
    connect(link, &buttons::Button::clicked, this, [handler = std::move(handler)] { handler(); });
    content_->layout()->addWidget(link);
}

void Banner::set_on_dismiss(std::function<void()> on_dismiss) {
    delete dismiss_;
    dismiss_ = dismiss_button("dismiss", std::move(on_dismiss), this);
    dismiss_->show();
    resizeEvent(nullptr);
}

int Banner::minimum_height() const {
    static constexpr std::array<int, 3> heights = {28, 32, 36};
    return heights[static_cast<std::size_t>(th().density)];
}

QSize Banner::sizeHint() const {
    QSize s = QWidget::sizeHint();
    return {s.width(), std::max(s.height(), minimum_height())};
}

QSize Banner::minimumSizeHint() const {
    QSize s = QWidget::minimumSizeHint();
    return {s.width(), std::max(s.height(), minimum_height())};
}

int Banner::heightForWidth(int width) const {
    return std::max(QWidget::heightForWidth(width), minimum_height());
}

void Banner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), (th().palette.*kind_style(kind_).subtle).qcolor());
    p.fillRect(QRect(0, height() - 1, width(), 1), th().palette.border.qcolor());
}

void Banner::resizeEvent(QResizeEvent*) {
    if (!dismiss_) return;
    const QSize s = dismiss_->sizeHint();
    dismiss_->setGeometry(width() - 4 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

InlineMessage::InlineMessage(QString text, MessageKind kind, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(kind_icon(kind, primitives::IconSize::Small), 0, Qt::AlignVCenter);
    label_ = new primitives::ToneLabel(std::move(text), kind_style(kind).color, 12);
    row->addWidget(label_, 1);
}

}  // namespace vorn_widgets::feedback
