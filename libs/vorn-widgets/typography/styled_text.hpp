#pragma once
// A UTF-8 text drawn with styled runs (from hint_text_runs: byte ranges that do not overlap), wrapping at
// the widget's width. Text no run covers takes the widget's font and the palette colour named by
// `set_color_token`, read at paint time.
#include <QFont>
#include <QTextLayout>
#include <QWidget>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/typography/highlight.hpp"

namespace vorn_widgets::typography {

// The Qt form of a highlight style (unset fields stay unset).
QTextCharFormat char_format(const HighlightStyle& style);
// `runs` over `text` as Qt format ranges in UTF-16 units.
QList<QTextLayout::FormatRange> format_ranges(std::string_view text, std::span<const Highlight> runs);

class StyledText : public QWidget {
  public:
    explicit StyledText(QWidget* parent = nullptr);
    void set_text(std::string text, std::vector<Highlight> runs = {});
    void set_text_font(QFont font);
    void set_color_token(std::string_view token);
    const std::string& text() const { return text_; }
    const std::vector<Highlight>& runs() const { return runs_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    // Lays the text out at `width` into `layout` and gives the height it takes.
    qreal lay_out(QTextLayout& layout, qreal width) const;
    std::string text_;
    std::vector<Highlight> runs_;
    QFont font_;
    std::string color_token_ = "fg";
};

}  // namespace vorn_widgets::typography
