// The page section: paper, orientation, the four margins, columns, the page style, header and footer of the
// page style at the cursor.
#include <fmt/format.h>

#include <string>
#include <utility>

#include "vorn-doc/props/editors.hpp"
#include "vorn-doc/props/page.hpp"
#include "vorn-doc/props/page_section.hpp"
#include "vorn-doc/props/section.hpp"
#include "vorn-office/panel/command_state.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"

namespace vorn_doc::props {

using vorn_widgets::data_display::records::PropertyGroup;
using vorn_widgets::forms::Select;
using vorn_widgets::forms::SelectOption;
using vorn_widgets::i18n::tr;

// Sides are in hundredths of a millimetre, so dividing by 1000 gives centimetres: 21000 becomes
// "21.00". fmt ignores the locale here, so the decimal separator is a point in every language.
QString page_size_text(const PageState& page) {
    const std::string w = fmt::format("{:.2f}", page.width / 1000.0);
    const std::string h = fmt::format("{:.2f}", page.height / 1000.0);
    return tr("doc.props.size_cm", {{"w", w}, {"h", h}});
}

namespace {

// A row that shows its controls while the page is known, and an em dash in their place while it is not;
// on an engine that never pushes the page, the dash is greyed out with the reason.
class PageRow : public Editor {
  public:
    // Both children are built once, and refresh_row later just switches between them. refresh() is
    // not called here: the derived constructors call it at their end, when the widgets it touches
    // exist.
    PageRow(Props& props, std::string_view id, QWidget* parent) : Editor(parent), props_(props), id_(id) {
        editor_row(this);
        controls_ = new QWidget(this);
        editor_row(controls_);
        dash_ = vorn_office::panel::panel_value_field(QStringLiteral("\u2014"), this);
        layout()->addWidget(controls_);
        layout()->addWidget(dash_);
    }
    QWidget* controls() const { return controls_; }

    // Whether the page is known.
    bool refresh_row() {
        // Exactly one of the two children is visible after this: the controls with a page, the
        // dash without one.
        const auto shown = props_.shown_page();
        controls_->setVisible(shown.has_value());
        dash_->setVisible(!shown);
        // The reason is asked for just while the page is unknown. Without a reason the dash loses
        // its id and tooltip and stays enabled; with one the paper row's dash is found as
        // "doc-props-paper-why".
        const auto reason = shown ? std::nullopt : unread_reason(".uno:AttributePageSize");
        vorn_qt::ids::set_id(dash_, reason ? id_ + "-why" : std::string());
        vorn_widgets::primitives::attach_tooltip(dash_, reason ? vorn_widgets::i18n::tr(*reason) : QString());
        dash_->setEnabled(!reason);
        return shown.has_value();
    }

  protected:
    Props& props_;

  private:
    std::string id_;
    QWidget* controls_;
    QWidget* dash_;
};

// Offers the papers of kPapers. The option value is the paper's name, which goes back to
// Props::paper_menu when picked and is what refresh selects by.
class PaperRow : public PageRow {
  public:
    PaperRow(Props& props, QWidget* parent) : PageRow(props, "doc-props-paper", parent) {
        std::vector<SelectOption> options;
        for (const Paper& paper : kPapers) {
            // The name is passed with its length, so it need not end in a null character.
            const QString name =
                QString::fromUtf8(paper.name.data(), static_cast<qsizetype>(paper.name.size()));
            options.push_back({name, name});
        }
        select_ = new Select("doc-props-paper", std::move(options), controls());
        controls()->layout()->addWidget(select_);
        connect(select_, &Select::changed, this,
                [this](const SelectOption& o) { props_.paper_menu(o.value.toStdString()); });
        // Comes last because it uses select_. A virtual call in a constructor reaches this class's
        // own refresh, not one of a further derived class.
        refresh();
    }
    void refresh() override {
        // This return guards the dereference below: shown_page() is empty whenever refresh_row()
        // says false.
        if (!refresh_row()) return;
        const PageState shown = *props_.shown_page();
        const Paper* paper = matching_paper(shown);
        // The placeholder is set even when a paper matches, so the size text is ready as soon as
        // the value is cleared for a page such as 10000 by 10000.
        select_->set_placeholder(page_size_text(shown));
        select_->set_value(paper ? std::optional(QString::fromUtf8(
                                       paper->name.data(), static_cast<qsizetype>(paper->name.size())))
                                 : std::nullopt);
    }

  private:
    Select* select_;
};

class OrientationRow : public PageRow {
  public:
    // The flag passed to orientation_toggle means landscape: false makes the portrait button, true
    // the landscape one.
    OrientationRow(Props& props, QWidget* parent) : PageRow(props, "doc-props-orientation", parent) {
        portrait_ = orientation_toggle(props, false, controls());
        landscape_ = orientation_toggle(props, true, controls());
        controls()->layout()->addWidget(portrait_);
        controls()->layout()->addWidget(landscape_);
        refresh();
    }
    void refresh() override {
        // With no page known the toggles are hidden and keep their last look; they are brought up
        // to date on the first refresh that has a page.
        if (!refresh_row()) return;
        portrait_->refresh();
        landscape_->refresh();
    }

  private:
    Editor* portrait_;
    Editor* landscape_;
};

// Picks the page style at the cursor. It is a plain Editor and not a PageRow, so it stays usable
// from the style list alone, whether or not the page's size is known.
class PageStyleSelect : public Editor {
  public:
    PageStyleSelect(Props& props, QWidget* parent)
        : Editor(parent), props_(props), select_(new Select("doc-props-section", {}, this)) {
        editor_row(this)->addWidget(select_);
        connect(select_, &Select::changed, this, [this](const SelectOption& o) {
            props_.run("format.style", {o.value.toStdString(), "PageStyles"});
        });
        refresh();
    }
    void refresh() override {
        std::vector<SelectOption> options;
        for (const auto& name : props_.styles().page)
            options.push_back({QString::fromStdString(name), QString::fromStdString(name)});
        const auto current = current_style(props_.state(".uno:PageStyleName"));
        // A shown select is never enabled without choices: disabled before emptied, filled before enabled.
        const bool none = options.empty();
        if (none) select_->set_disabled(true);
        select_->set_options(std::move(options));
        if (!none) select_->set_disabled(false);
        // The value is cleared on every refresh and the current style appears as placeholder text
        // instead, so a name that is not among the options can still be shown.
        select_->set_value(std::nullopt);
        select_->set_placeholder(current ? QString::fromStdString(*current) : QString());
    }

  private:
    Props& props_;
    Select* select_;
};

}  // namespace

void add_page_section(SectionContext& c) {
    Props& props = c.props;
    // The flag of margin_field picks the side: for kPageUlField false is top and true bottom, for
    // kPageLrField false is left and true right. The order here must stay that of the labels
    // below.
    std::vector<Editor*> editors = {
        new PaperRow(props, nullptr),
        new OrientationRow(props, nullptr),
        margin_field(props, kPageUlField, false),
        margin_field(props, kPageUlField, true),
        margin_field(props, kPageLrField, false),
        margin_field(props, kPageLrField, true),
        column_choices(props),
        new PageStyleSelect(props, nullptr),
        header_footer_row(props, kHeaderSpec),
        header_footer_row(props, kFooterSpec),
    };
    // The vector is captured by copy because the local one ends with this function. The pointers
    // in it are plain, so the editors must live as long as the callback can run.
    c.on_refresh([editors] {
        for (auto* e : editors) e->refresh();
    });
    // Paired with the editors by index: entry 2, "doc.props.top", names the first margin field. A
    // new editor needs its label at the same place, or the later rows get wrong names and the last
    // index runs past the array.
    const char* labels[] = {"doc.props.paper",   "doc.props.orientation", "doc.props.top",
                            "doc.props.bottom",  "doc.props.margin_left", "doc.props.margin_right",
                            "doc.props.columns", "doc.props.section",     "doc.props.header",
                            "doc.props.footer"};
    PropertyGroup group(tr("doc.props.page"));
    // row() takes the moved group and its result is assigned back, so the group is whole again at
    // the end of each turn.
    for (std::size_t i = 0; i < editors.size(); ++i) group = std::move(group).row(tr(labels[i]), editors[i]);
    c.groups.push_back(std::move(group));
}

}  // namespace vorn_doc::props
