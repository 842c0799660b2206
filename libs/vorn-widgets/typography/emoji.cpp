/*
 * Shows a glyph as a plain text label whose font is rebuilt from the text step and the theme's
 * text scale at each `set_size`; a later change of scale reaches the label only through another
 * call.
 */
#include "vorn-widgets/typography/emoji.hpp"

#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::typography::emoji {

QFont emoji_font(qreal px) {
    QFont f(QString::fromStdString(theme::Theme::global().ui_font));
    f.setFamilies(
        {QStringLiteral("Noto Color Emoji"), QString::fromStdString(theme::Theme::global().ui_font)});
    // Qt rejects pixel sizes of zero or less, so a tiny size still gives one pixel.
    f.setPixelSize(std::max(1, qRound(px)));
    return f;
}

Emoji::Emoji(QString glyph, TextSize size, QWidget* parent) : QLabel(std::move(glyph), parent), size_(size) {
    setTextFormat(Qt::PlainText);
    // The glyph is its own name for a screen reader.
    setAccessibleName(text());
    set_size(size);
}

void Emoji::set_size(TextSize size) {
    size_ = size;
    setFont(emoji_font(pixel_size()));
}

qreal Emoji::pixel_size() const { return text_size_px(size_) * theme::Theme::global().text_scale; }

}  // namespace vorn_widgets::typography::emoji
