// Scene "forms": text fields in every size and state, number inputs (with a label, a prefix and suffix,
// mixed, and one refused for an empty range), the font combobox open on a typed filter, a property grid
// with an open and a folded group, and a description list.
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/data_display/records.hpp"
#include "vorn-widgets/forms/combobox.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;
using buttons::Size;
namespace records = data_display::records;

// Makes a box of fixed width, adds it to the columns and returns the layout inside it, so callers
// fill the column without handling the box. Both alignments point to the top: a short column keeps
// its rows together and does not spread them over the height of the tallest one.
QVBoxLayout* section(QHBoxLayout* columns, int width) {
    auto* box = new QWidget;
    box->setFixedWidth(width);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignTop);
    columns->addWidget(box, 0, Qt::AlignTop);
    return column;
}

QWidget* heading(const char* text) {
    return new primitives::ToneLabel(text, &theme::Palette::fg_muted, 12, QFont::DemiBold);
}

// Wraps a new text input in a forms::Input. The text goes to the inner input and the size to the
// wrapper; callers get the wrapper and reach the inner one through text_input().
forms::Input* field(const char* text, Size size) {
    auto* input = new forms::text::TextInput();
    input->set_text(text);
    auto* f = new forms::Input(input);
    f->set_size(size);
    return f;
}

void add_text_fields(QVBoxLayout* column) {
    column->addWidget(heading("Text fields"));
    column->addWidget(field("Small field", Size::Small));
    column->addWidget(field("Medium field", Size::Medium));
    column->addWidget(field("Large field", Size::Large));
    // The text stays empty so that the placeholder can be seen.
    auto* search = field("", Size::Medium);
    search->text_input()->set_placeholder("Search glyphs");
    auto* icon = new primitives::Icon(primitives::IconName::Search);
    icon->set_size(primitives::IconSize::Small);
    search->set_prefix(icon);
    column->addWidget(search);
    auto* clearable = field("Chapter 3", Size::Medium);
    clearable->set_clearable(true);
    column->addWidget(clearable);
    auto* invalid = field("/usr/bin/gti", Size::Medium);
    invalid->set_invalid(true);
    column->addWidget(invalid);
    // Disabling is done on the inner text input, whereas the clear button and the invalid mark
    // above are set on the wrapper.
    auto* off = field("Read only", Size::Medium);
    off->text_input()->set_disabled(true);
    column->addWidget(off);
}

void add_numbers(QVBoxLayout* column) {
    column->addWidget(heading("Number inputs"));
    auto* above = new forms::NumberInput("props-space-above", 6, nullptr);
    above->set_label(QString("Above"));
    above->set_range(0, 283);
    above->set_precision(1);
    above->set_size(Size::Small);
    column->addWidget(above);
    auto* width = new forms::NumberInput("props-width", 12.5, nullptr);
    width->set_label(QString("Width"));
    // The range starts one step of 0.1 above zero, so a width of zero lies outside it. The
    // precision of 2 is finer than the step.
    width->set_range(0.1, 600);
    width->set_step(0.1);
    width->set_precision(2);
    width->set_prefix(QString("W"));
    width->set_suffix(new primitives::ToneLabel("cm", &theme::Palette::fg_subtle, 13));
    column->addWidget(width);
    // The constructor needs a number, so 0 is passed; the text given to set_mixed stands for a
    // value that differs across what is being edited.
    auto* mixed = new forms::NumberInput("props-space-below", 0, nullptr);
    mixed->set_label(QString("Below"));
    mixed->set_mixed(QString("Mixed"));
    mixed->set_size(Size::Small);
    column->addWidget(mixed);
    auto* from = new forms::NumberInput("doc-output-from", 1, nullptr);
    from->set_range(1, 240);
    column->addWidget(from);
    // The print dialog before the view knows its pages: an empty range, refused.
    auto* to = new forms::NumberInput("doc-output-to", 1, nullptr);
    // The lower bound lies above the upper one, so no number fits, not even the 1 the field was
    // built with.
    to->set_range(1, 0);
    column->addWidget(to);
}

std::vector<forms::SelectOption> font_options() {
    std::vector<forms::SelectOption> out;
    // Ignoring case, "ar" occurs in the three Arial names and in none of the other five, so the
    // text typed later separates the list clearly. Value and label are the same string for each
    // font.
    for (const char* name : {"Arial", "Arial Black", "Arial Narrow", "Courier New", "Georgia",
                             "Liberation Sans", "Liberation Serif", "Noto Sans"}) {
        forms::SelectOption o;
        o.value = name;
        o.label = name;
        out.push_back(o);
    }
    return out;
}

// The text input is created here and handed to the combobox, and the pointer is kept so that the
// delayed call can type into it. The page is what the delayed call is tied to; the input sits
// inside that page.
void add_combobox(QVBoxLayout* column, QWidget* page) {
    column->addWidget(heading("Combobox"));
    auto* input = new forms::text::TextInput();
    auto* font = new forms::Combobox("props-font", input);
    font->set_options(font_options());
    font->set_value(QString("Arial"));
    column->addWidget(font);
    // Opened after the page is shown, so the list finds its field's place in the window.
    vorn_qt::clock().after(0ms, page, [input] {
        // Focus comes before the text, in the order a user would click and type. The text then
        // takes the place of the "Arial" chosen above as the field's content.
        input->setFocus(Qt::OtherFocusReason);
        input->set_text("ar");
    });
}

// Builds a small number input for a grid row. Its range is fixed at 0 to 99.99, and the values
// passed below, from 0 to 12, all lie within it.
QWidget* number(const char* id, double v, unsigned precision) {
    auto* n = new forms::NumberInput(id, v, nullptr);
    n->set_size(Size::Small);
    n->set_precision(precision);
    n->set_range(0, 99.99);
    return n;
}

void add_grid(QVBoxLayout* column) {
    column->addWidget(heading("Property grid"));
    auto* grid = new records::PropertyGrid("props-paragraph");
    std::vector<records::PropertyGroup> groups;
    groups.push_back(records::PropertyGroup("Spacing")
                         .row("Above", number("above", 6, 1))
                         .row("Below", number("below", 12, 1))
                         .row("Line", number("line", 1.15, 2)));
    // This is the one group told to be folded; the other two keep the state a new group starts
    // with.
    groups.push_back(records::PropertyGroup("Indents").open(false).row("Left", number("left", 0, 2)));
    groups.push_back(records::PropertyGroup("Tabs").row("Default", number("tabs", 1.25, 2)));
    // The groups are collected first and handed over in one call; after the move the local vector
    // must not be relied on.
    grid->set_groups(std::move(groups));
    column->addWidget(grid);
    column->addWidget(heading("Description list"));
    auto* list = new records::DescriptionList();
    list->set_divided(true);
    std::vector<records::DescriptionEntry> entries;
    entries.push_back(records::DescriptionEntry(
        "Printer", new primitives::ToneLabel("Office laser", &theme::Palette::fg, 13)));
    // The label shows the range with a dash, and text() adds the same range in words. The other
    // two entries carry no such text.
    entries.push_back(
        records::DescriptionEntry("Pages", new primitives::ToneLabel("1–12", &theme::Palette::fg, 13))
            .text("1 to 12"));
    entries.push_back(
        records::DescriptionEntry("Copies", new primitives::ToneLabel("2", &theme::Palette::fg, 13)));
    list->set_entries(std::move(entries));
    column->addWidget(list);
}

// The columns take 240, 260 and 320 pixels, 820 together; two gaps of 24 and two margins of 16
// bring that to 900. The page is 920 wide, and the stretch at the end takes the remaining 20, so a
// wider column needs a wider page.
std::unique_ptr<QWidget> build_forms() {
    auto page = themed_page();
    auto* columns = new QHBoxLayout(page.get());
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(24);
    auto* left = section(columns, 240);
    add_text_fields(left);
    auto* middle = section(columns, 260);
    add_numbers(middle);
    add_combobox(middle, page.get());
    auto* right = section(columns, 320);
    add_grid(right);
    columns->addStretch(1);
    page->resize(920, 600);
    return page;
}

// The combobox opens through a call delayed by 0 ms, well within the 300 ms given here.
const bool forms_registered = register_scene({"forms", build_forms, 300ms});

}  // namespace
}  // namespace vorn_widgets::gallery
