/*
 * Draws the mail merge pane from the `Merge` it owns and sends its clicks to the flows. A draw
 * compares the model's data generation with the one its controls were built for, rebuilds them
 * when the two differ, and then writes template name, record and format into them. Handlers change
 * the model or call a flow; after a change they notify the window, whose next draw brings the
 * controls back in line. The pane holds the window weakly and stops the program if a handler runs
 * after the window has gone.
 */
#include "vorn-doc/merge/merge_pane.hpp"

#include <QPointer>
#include <QVBoxLayout>

#include "vorn-base/contract.hpp"
#include "vorn-doc/merge/merge_flows.hpp"
#include "vorn-doc/merge/wrap_line.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/data_display/records.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"

namespace vorn_doc::merge {

namespace {

using vorn_office::office_text;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::SegmentedControl;
using vorn_widgets::data_display::records::PropertyGrid;
using vorn_widgets::data_display::records::PropertyGroup;
using vorn_widgets::forms::NumberInput;

// The record input takes what a record number needs, leaving the line room for its button.
constexpr int kRecordWidth = 88;

// The grid at the top of the scroll area, whatever height the area has.
QWidget* at_top(QWidget* grid) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(grid);
    // The stretch takes the height left over, which would otherwise go to the grid.
    column->addStretch(1);
    return box;
}

// The pane holds the window's `Merge`; its controls are made anew for each data source and follow the
// model at every draw.
class MergePane : public QWidget {
  public:
    explicit MergePane(docs::Docs& docs) : docs_(&docs) {
        vorn_qt::ids::set_id(this, "doc-merge-pane");
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
    }

    Merge& merge() { return merge_; }

    void draw() {
        // Both generations start at 0, so the first draw is known by the missing content. Later,
        // new data moves the model from 0 to 1, say, while `built_for_` is still 0, and the
        // controls are rebuilt.
        if (!content_ || built_for_ != merge_.data_generation) build();
        // Without data `build` makes only the choose button, and the three controls below do not
        // exist.
        if (!merge_.source) return;
        template_->setText(template_text());
        record_->set_value(static_cast<double>(merge_.record));
        format_->set_selected(merge_.pdf ? "pdf" : "docx");
    }

  private:
    // A listener runs inside the window's life: the window outlives its pane.
    docs::Docs& docs() {
        // The pointer turns null by itself when the window is destroyed, so a late click ends here
        // instead of reaching freed memory.
        if (!docs_) vorn::contract_stop("the documents live");
        return *docs_;
    }

    QString template_text() {
        // Looked up at each draw, so a tab closed since the last one shows as gone.
        const auto* tab =
            merge_.template_tab ? vorn_office::find_tab(docs().office(), *merge_.template_tab) : nullptr;
        return tab ? QString::fromStdString(tab->display_name) : office_text("doc.merge.gone");
    }

    Button* button(std::string_view id, std::string_view label_key, std::function<void()> on_click) {
        auto* b = new Button(id, office_text(label_key));
        // With the pane as context, the connection ends when the pane does.
        connect(b, &Button::clicked, this, std::move(on_click));
        return b;
    }

    void build() {
        // Deleted later, not at once: the rebuild may come from a click on a button inside this
        // very content, which has to outlive its handler.
        if (content_) content_->deleteLater();
        built_for_ = merge_.data_generation;
        auto* grid = new PropertyGrid("doc-merge");
        auto* choose = button("doc-merge-choose", "doc.merge.choose", [this] { start_mail_merge(docs()); });
        if (!merge_.source) {
            grid->set_groups(
                {PropertyGroup(office_text("doc.merge.title")).row(office_text("doc.merge.data"), choose)});
            content_ = grid;
            column_->addWidget(grid, 0, Qt::AlignTop);
            return;
        }
        // The handlers work on the data as it was drawn.
        const MergeSource source = *merge_.source;
        // Left empty, since `draw` writes the text right after the build.
        template_ = new vorn_widgets::primitives::ToneLabel({}, &vorn_widgets::theme::Palette::fg, 13);
        std::vector<QWidget*> chips;
        for (std::size_t i = 0; i < source.names.size(); ++i) {
            // The id carries the column's index, so two columns of the same name still get
            // different ids.
            auto* chip = new Button(vorn_qt::ids::indexed("doc-merge-field", i).toStdString(),
                                    QString::fromStdString(source.names[i]));
            chip->set_size(vorn_widgets::buttons::Size::Small);
            // The name is copied because `source` is a local that ends with this build.
            connect(chip, &Button::clicked, this,
                    [this, name = source.names[i]] { insert_merge_field(docs(), name); });
            chips.push_back(chip);
        }

        record_ = new NumberInput("doc-merge-record", static_cast<double>(merge_.record));
        // Three records give the range 1 to 3.
        record_->set_range(1, static_cast<double>(source.records.size()));
        record_->set_step(1);
        record_->set_precision(0);
        record_->set_size(vorn_widgets::buttons::Size::Small);
        record_->setMaximumWidth(kRecordWidth);
        record_->set_accessible_label(office_text("doc.merge.record"));
        // The model keeps what `record_number` makes of the typed value, and the next draw puts
        // that number back into the input.
        record_->set_on_commit([this, source](double value) {
            merge_.record = record_number(source, value);
            docs().notify();
        });
        // The data is the copy from the build, but the record is read at the click, so a number
        // committed since then counts.
        auto* preview = button("doc-merge-preview", "doc.merge.preview",
                               [this, source] { preview_merge_record(docs(), source, merge_.record); });

        format_ = new SegmentedControl("doc-merge-format");
        format_->add_segment("docx", "DOCX");
        format_->add_segment("pdf", "PDF");
        // The strip gives its segments equal widths: each gets what the widest asks for.
        const int widest =
            std::max(format_->segment(0)->sizeHint().width(), format_->segment(1)->sizeHint().width());
        // Taking both hints off the strip's own leaves its frame, to which twice the widest is
        // added. With hints of 40 and 30 in a strip of 76, that is 76 - 40 - 30 + 80 = 86.
        format_->setMinimumWidth(format_->sizeHint().width() - format_->segment(0)->sizeHint().width() -
                                 format_->segment(1)->sizeHint().width() + 2 * widest);
        connect(format_, &SegmentedControl::changed, this, [this](const QString& value) {
            merge_.pdf = format_is_pdf(value.toStdString());
            docs().notify();
        });
        auto* generate = button("doc-merge-generate", "doc.merge.generate",
                                [this, source] { generate_merge(docs(), source, merge_.pdf); });

        grid->set_groups({PropertyGroup(QString::fromStdString(source.display_name))
                              .row(office_text("doc.merge.template"), template_)
                              .row(office_text("doc.merge.data"), choose)
                              .row(office_text("doc.merge.fields"), new WrapLine(std::move(chips)))
                              .row(office_text("doc.merge.record"), new WrapLine({record_, preview}))
                              .row(office_text("doc.merge.output"), new WrapLine({format_, generate}))});
        auto* scroll = new vorn_widgets::layout::scroll::ScrollArea("doc-merge-scroll", at_top(grid));
        content_ = scroll;
        column_->addWidget(scroll, 1);
    }

    QPointer<docs::Docs> docs_;
    Merge merge_;
    QVBoxLayout* column_;
    // A guarded pointer, so content destroyed elsewhere reads as null and the next draw builds
    // again.
    QPointer<QWidget> content_;
    std::uint64_t built_for_ = 0;
    // These three belong to the content's widget tree and are replaced with it. They stay null
    // until there is data, so `draw` returns before using them.
    vorn_widgets::primitives::ToneLabel* template_ = nullptr;
    NumberInput* record_ = nullptr;
    SegmentedControl* format_ = nullptr;
};

MergePane& pane_of(docs::Docs& docs) {
    // The cast below relies on this being the one place that puts a widget into `Docs::merge`.
    if (!docs.merge) docs.merge = new MergePane(docs);
    return static_cast<MergePane&>(*docs.merge);
}

}  // namespace

QWidget* draw_merge_pane(docs::Docs& docs) {
    MergePane& pane = pane_of(docs);
    pane.draw();
    return &pane;
}

// Makes the pane if needed but does not draw it, so a flow can use the model before the pane was
// ever shown.
Merge& merge_of(docs::Docs& docs) { return pane_of(docs).merge(); }

}  // namespace vorn_doc::merge
