#pragma once
// The inline text of paragraphs, headings and cells: each span kind's style, overlapping spans merged into
// runs, and links that open on a click that presses and releases inside them. Only http, https and mailto
// addresses reach the system's opener; any other address is refused, since a template's text could
// otherwise start a program or open a local file.
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vorn-widgets/documents/render/context.hpp"
#include "vorn-widgets/typography/highlight.hpp"

class QPainter;
class QTextLayout;

namespace vorn_widgets::documents::render {

typography::HighlightStyle span_style(tree::SpanKind kind);
// One highlight per span, in the spans' order, before merging.
std::vector<typography::Highlight> span_highlights(const std::vector<tree::Span>& spans);

// The element of `text`; takes a "links" id when it has links and a "math" id when it has formulas.
QWidget* render_text(RenderContext& context, const tree::RichText& text);

// Logs the opening, then hands `url` to `on_link`, or else to the system's opener when its scheme is http,
// https or mailto.
void open_link(const std::string& url, const LinkHandler& on_link);
// Replaces the system's opener (tests); an empty one puts the system's back.
void set_url_opener(std::function<void(const QUrl&)> opener);

// A UTF-8 text with styled runs and clickable link ranges, wrapping at its width. Its font, colour and
// line height come from the widgets around it.
class InlineText : public QWidget {
  public:
    explicit InlineText(QWidget* parent = nullptr);

    // `runs` do not overlap; `links` are byte ranges of `text`, tried in order.
    void set_content(std::string text, std::vector<typography::Highlight> runs,
                     std::vector<tree::LinkRange> links, LinkHandler on_link);
    // Lines exactly `px` tall instead of the inherited line height.
    void set_line_px(std::optional<qreal> px);

    const std::string& text() const { return text_; }
    const std::vector<typography::Highlight>& runs() const { return runs_; }
    const std::vector<tree::LinkRange>& links() const { return links_; }
    // The byte offset of the character at `pos`, if the text has one there.
    std::optional<std::size_t> index_at(QPointF pos) const;
    // The line height in pixels.
    qreal line_px() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    // Lays the text out at `width` and gives the height it takes.
    qreal lay_out(QTextLayout& layout, qreal width) const;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // The strike-through lines of the runs that have one, over the drawn `layout`.
    void paint_strikes(QPainter& p, const QTextLayout& layout) const;

  private:
    std::optional<std::size_t> link_at(QPointF pos) const;

    std::string text_;
    std::vector<typography::Highlight> runs_;
    std::vector<tree::LinkRange> links_;
    LinkHandler on_link_;
    std::optional<qreal> line_px_;
    std::optional<std::size_t> pressed_;
};

}  // namespace vorn_widgets::documents::render
