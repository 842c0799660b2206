#pragma once
// A markdown text drawn as widgets: one column of blocks (paragraphs, headings, quotes, lists, tables, code,
// formulas, diagrams, pictures, footnotes, alerts, contents). The text is parsed off the UI thread by the
// markdown engine (documents/markdown); the column fills in when the tree arrives, and equal texts share one
// parse. Formulas, diagrams and pictures load as held assets and show once they are ready.
//
//     auto* preview = new MarkdownRenderer("doc-templates-preview", body, parent);
//     preview->set_base(folder);
//
// Every child element id is "{name}-{n}" with one counter per drawing, taken in document order, so the ids
// stay the same while the text does.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vorn-widgets/documents/tree/tree.hpp"
#include "vorn-widgets/typography/rolling.hpp"

class QVBoxLayout;

namespace vorn_widgets::navigation::toc {
class Sections;
}

namespace vorn_widgets::documents::render {

// Called with the address of a clicked link or linked picture, in place of the system's opener.
using LinkHandler = std::function<void(const std::string& url)>;
// Draws a code block in place of the built-in code box: (element id, the fence's language as written, code).
using CodeRenderer = std::function<QWidget*(const QString& id, const std::optional<std::string>& lang,
                                            const std::string& code)>;

class MarkdownRenderer : public QWidget {
    Q_OBJECT
  public:
    // `id`: the element id, root of every child id; the text size starts at the 13 step.
    MarkdownRenderer(const QString& id, std::string source, QWidget* parent = nullptr);
    ~MarkdownRenderer() override;

    void set_source(std::string source);
    void set_on_link(LinkHandler on_link);
    // Every heading is wrapped in an anchor of `sections` ("heading-{n}"); the caller keeps it alive.
    void set_sections(navigation::toc::Sections* sections);
    void set_render_code(CodeRenderer render_code);
    // The folder that relative picture addresses are read from.
    void set_base(std::optional<QString> base);
    void set_size(typography::TextSize size);

    const std::string& source() const { return source_; }
    // The current text's tree is drawn (false while it is being parsed).
    bool drawn() const { return drawn_; }

  Q_SIGNALS:
    // The current text's tree has been drawn.
    void rendered();

  private:
    void parse();
    // Rebuilds the column from the tree, if it has come.
    void rebuild();

    std::string source_;
    LinkHandler on_link_;
    navigation::toc::Sections* sections_ = nullptr;
    CodeRenderer render_code_;
    std::optional<QString> base_;
    typography::TextSize size_ = typography::TextSize::Small;

    std::shared_ptr<const tree::Blocks> blocks_;
    std::uint64_t generation_ = 0;
    bool drawn_ = false;
    QVBoxLayout* column_ = nullptr;
};

}  // namespace vorn_widgets::documents::render
