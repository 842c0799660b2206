// Scene "controls": every button variant and size, icon buttons, toggles, an open select, a segmented
// control mid-slide, switches, choice chips, swatches and a palette, avatars.
#include <QApplication>
#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/data_display/avatar.hpp"
#include "vorn-widgets/forms/chips.hpp"
#include "vorn-widgets/forms/color/swatch.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;
using buttons::ButtonVariant;
using buttons::Size;
using Icon = primitives::IconName;

// The column takes ownership of the new row, so callers only fill the returned layout. The row is
// attached before it is filled, so widgets added to it get the column's widget as their parent at
// once.
QHBoxLayout* row(QVBoxLayout* column) {
    auto* r = new QHBoxLayout;
    r->setSpacing(8);
    r->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addLayout(r);
    return r;
}

// Sets just the value and the label; callers change the other fields, such as indent or disabled,
// on the result before handing it to a control.
forms::SelectOption option(QString value, QString label) {
    forms::SelectOption o;
    o.value = std::move(value);
    o.label = std::move(label);
    return o;
}

void add_buttons(QVBoxLayout* column) {
    const std::pair<ButtonVariant, const char*> variants[] = {
        {ButtonVariant::Primary, "Primary"},   {ButtonVariant::Secondary, "Secondary"},
        {ButtonVariant::Outlined, "Outlined"}, {ButtonVariant::Ghost, "Ghost"},
        {ButtonVariant::Subtle, "Subtle"},     {ButtonVariant::Success, "Success"},
        {ButtonVariant::Danger, "Danger"},     {ButtonVariant::Link, "Link"}};
    // One row for each size with all eight variants in it, 24 buttons in total. The variant's name
    // serves as both the id and the label.
    for (Size size : {Size::Small, Size::Medium, Size::Large}) {
        auto* r = row(column);
        for (auto [variant, name] : variants) {
            auto* b = new buttons::Button(name, name);
            b->set_variant(variant);
            b->set_size(size);
            r->addWidget(b);
        }
    }
    auto* r = row(column);
    auto* save = new buttons::Button("save", "Save");
    save->set_icon(Icon::Save);
    save->set_shortcut("secondary-s");
    r->addWidget(save);
    auto* next = new buttons::Button("next", "Next");
    next->set_trailing_icon(Icon::ChevronRight);
    r->addWidget(next);
    auto* busy = new buttons::Button("busy", "Exporting");
    busy->set_variant(ButtonVariant::Primary);
    busy->set_loading(true);
    r->addWidget(busy);
    auto* off = new buttons::Button("off", "Unavailable");
    off->set_disabled(true);
    r->addWidget(off);
    // The strip has no parent while it is filled, so its buttons have none either. Adding it to
    // the row below is what gives them a parent; without that step they would be neither shown nor
    // deleted with the page.
    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    // Runs parallel to the names below: index 0 pairs First with "Left" and index 2 pairs Last
    // with "Right". Both arrays must keep as many entries as the loop counts.
    const buttons::GroupPosition positions[] = {buttons::GroupPosition::First, buttons::GroupPosition::Middle,
                                                buttons::GroupPosition::Last};
    const char* names[] = {"Left", "Centre", "Right"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new buttons::Button(names[i], names[i]);
        b->set_group_position(positions[i]);
        strip->addWidget(b);
    }
    r->addLayout(strip);
    // The first element spells out std::pair because the list's type is deduced from it; the bare
    // braces after it then convert to that type.
    for (auto [icon, variant] : {std::pair{Icon::X, ButtonVariant::Ghost},
                                 {Icon::Check, ButtonVariant::Primary},
                                 {Icon::Trash2, ButtonVariant::Danger},
                                 {Icon::Settings, ButtonVariant::Secondary}}) {
        auto* b = new buttons::IconButton("icon", icon);
        b->set_variant(variant);
        b->set_size(Size::Medium);
        r->addWidget(b);
    }
}

// Takes a row instead of making one, because the selects go into the same row. The buttons cover
// three forms: icon alone, label with icon, and label alone, with std::nullopt for the part left
// out.
void add_toggles(QHBoxLayout* r) {
    auto* bold = new buttons::ToggleButton("bold", "bold", std::nullopt, Icon::Bold);
    bold->set_selected(true);
    r->addWidget(bold);
    r->addWidget(new buttons::ToggleButton("italic", "italic", std::nullopt, Icon::Italic));
    auto* landscape = new buttons::ToggleButton("landscape", "landscape", QString("Landscape"), Icon::Frame);
    landscape->set_selected(true);
    r->addWidget(landscape);
    auto* header = new buttons::ToggleButton("header", "header", QString("Header"), std::nullopt);
    header->set_disabled(true);
    r->addWidget(header);
}

// The segmented controls; the first changes its selection after 100 ms, so the shot catches its thumb
// mid-slide.
void add_segments(QVBoxLayout* column, QWidget* page) {
    auto* r = row(column);
    auto* view = new buttons::SegmentedControl("nav-view");
    view->add_segment("outline", "Outline", Icon::List);
    view->add_segment("pages", "Pages", Icon::File);
    view->add_segment("marks", "Bookmarks", Icon::Bookmark);
    view->set_selected("outline");
    view->setFixedWidth(320);
    r->addWidget(view);
    // The lambda holds a bare pointer to the control, which the layouts have made a child of the
    // page, so it must not run after the page is gone.
    vorn_qt::clock().after(100ms, page, [view] { view->set_selected("marks"); });
    auto* narrow = new buttons::SegmentedControl("align");
    narrow->add_segment("left", "Align left", Icon::AlignLeft);
    narrow->add_segment("centre", "Align centre", Icon::AlignCenter);
    narrow->add_segment("right", "Align right", Icon::AlignRight);
    narrow->set_selected("centre");
    // Three segments share 100 px, about 33 px each on average, against more than 100 px each in
    // the first control.
    narrow->setFixedWidth(100);
    r->addWidget(narrow);
    auto* pages = new buttons::SegmentedControl("print-pages");
    pages->add_segment("all", "All pages");
    pages->add_segment("range", "Range");
    // Selection goes by the id given to add_segment, not by the label: "range" picks the segment
    // that reads "Range".
    pages->set_selected("range");
    pages->set_size(Size::Medium);
    pages->setFixedWidth(200);
    r->addWidget(pages);
}

void add_select(QHBoxLayout* r, QWidget* page) {
    std::vector<forms::SelectOption> styles = {option("body", "Body Text"), option("h1", "Heading 1"),
                                               option("h2", "Heading 2"), option("quote", "Quotation")};
    // Options are addressed by position, so index 2 is "Heading 2" and index 3 is "Quotation".
    // Reordering the list above means changing these indexes too.
    styles[2].indent = 1;
    styles[2].detail = "Ctrl+2";
    styles[3].disabled = true;
    auto* style = new forms::Select("props-style", styles);
    style->set_value(QString("h1"));
    style->setFixedWidth(180);
    r->addWidget(style);
    std::vector<forms::SelectOption> people = {option("ada", "Ada Lovelace"),
                                               option("grace", "Grace Hopper")};
    // Iterates by reference so that the change lands in the vector itself. The avatar is given the
    // person's name, for example "Ada Lovelace".
    for (auto& p : people) p.avatar = p.label;
    auto* author = new forms::Select("author", people);
    author->set_value(QString("grace"));
    author->setFixedWidth(180);
    r->addWidget(author);
    // It has one option but no set_value call, unlike the two selects before it.
    auto* empty = new forms::Select("empty", {option("a", "A")});
    empty->set_disabled(true);
    empty->setFixedWidth(140);
    r->addWidget(empty);
    // Opened after the page is shown, so the list finds its trigger's place in the window.
    vorn_qt::clock().after(0ms, page, [style] {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack; postEvent would need one from the heap. It goes straight to the select, so
        // keyboard focus plays no part in its delivery.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(style, &down);
    });
}

void add_switches(QVBoxLayout* column) {
    auto* r = row(column);
    auto* on = new forms::Switch("autosave", true);
    on->set_label(QString("Autosave"));
    r->addWidget(on);
    auto* off = new forms::Switch("updates", false);
    off->set_label(QString("Check for updates"));
    r->addWidget(off);
    // On and disabled together, next to the plain on and off switches above.
    auto* disabled = new forms::Switch("track", true);
    disabled->set_label(QString("Track changes"));
    disabled->set_disabled(true);
    r->addWidget(disabled);
}

void add_chips(QVBoxLayout* column) {
    auto* r = row(column);
    const char* categories[] = {"All", "Letters", "Reports", "Résumés", "Cards"};
    auto* single = new forms::ChoiceChips("templates");
    // The same text is both value and label, so the selection below can name a chip by what it
    // shows.
    for (const char* c : categories) single->add_chip(option(c, c));
    single->set_selected({"All"});
    r->addWidget(single);
    auto* multiple = new forms::ChoiceChips("filters");
    for (const char* c : {"Bold", "Italic", "Underline"}) multiple->add_chip(option(c, c));
    // Built apart from the loop because its disabled flag has to be set before the chip is added.
    auto disabled = option("Strike", "Strike");
    disabled.disabled = true;
    multiple->add_chip(disabled);
    // Switched on before two values are selected, so the control is not handed a pair while still
    // in its default mode.
    multiple->set_multiple(true);
    multiple->set_selected({"Bold", "Underline"});
    r->addWidget(multiple);
}

void add_colours(QVBoxLayout* column) {
    auto* r = row(column);
    auto* palette = new forms::color::swatch::ColorPalette("text-colour");
    // Sixteen colours in eight columns make two full rows. The selected #1971c2 is the eighth
    // entry, so it ends the first row.
    palette->set_columns(8);
    const char* hexes[] = {"#000000", "#434343", "#999999", "#ffffff", "#e03131", "#f08c00",
                           "#2f9e44", "#1971c2", "#ffc9c9", "#ffe8cc", "#d3f9d8", "#d0ebff",
                           "#7048e8", "#c2255c", "#0c8599", "#5c940d"};
    for (const char* h : hexes) palette->add_color(h, theme::hex(h));
    palette->set_selected(theme::hex("#1971c2"));
    r->addWidget(palette);
    // The last two digits are alpha after the colour: 80 is 128 of 255, about half opaque, and 40
    // is 64 of 255, about a quarter.
    for (const char* h : {"#1971c280", "#e0313140", "#00000000"}) {
        auto* s = new forms::color::swatch::ColorSwatch("glass", theme::hex(h));
        s->set_size(Size::Large);
        r->addWidget(s);
    }
}

// A picture made here and passed inline, as a document carries one.
QString sample_picture() {
    // QImage leaves its pixels uninitialised here; the opaque gradient fill over the full
    // rectangle writes every one of them.
    QImage image(64, 64, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, QColor("#1971c2"));
    g.setColorAt(1, QColor("#f08c00"));
    p.fillRect(image.rect(), g);
    // Painting has to be finished before the image is saved, as the painter is still active on it
    // until then.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer is not opened by hand: Qt's image writer opens a closed device for writing, and
    // the PNG lands in the byte array. Base64 is plain ASCII, so the Latin-1 conversion below
    // loses nothing.
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

void add_avatars(QVBoxLayout* column) {
    using namespace data_display::avatar;
    auto* r = row(column);
    // Paired with the sizes by index, so "Émile Zola" is drawn at Medium. The names also vary the
    // text behind the initials: accented capitals, a single lower-case word with ß, and Chinese
    // characters without a space.
    const char* names[] = {"Ada Lovelace", "Grace Hopper", "Émile Zola", "straße", "李雷"};
    const AvatarSize sizes[] = {AvatarSize::XSmall, AvatarSize::Small, AvatarSize::Medium, AvatarSize::Large,
                                AvatarSize::XLarge};
    for (int i = 0; i < 5; ++i) {
        auto* a = new Avatar("author", names[i]);
        a->set_size(sizes[i]);
        r->addWidget(a);
    }
    auto* ringed = new Avatar("ringed", "Katherine Johnson");
    ringed->set_size(AvatarSize::Large);
    ringed->set_ring(true);
    ringed->set_badge(AvatarBadge::Success);
    r->addWidget(ringed);
    auto* square = new Avatar("square", "Dorothy Vaughan");
    square->set_size(AvatarSize::Large);
    square->set_square(true);
    square->set_badge(AvatarBadge::Warning);
    r->addWidget(square);
    auto* icon = new Avatar("bot", "Assistant");
    icon->set_size(AvatarSize::Large);
    icon->set_icon(Icon::Bot);
    r->addWidget(icon);
    auto* photo = new Avatar("photo", "Annie Easley");
    photo->set_size(AvatarSize::Large);
    // The picture travels inside the string as a data URI, so this avatar needs no file or
    // network.
    photo->set_picture(sample_picture());
    r->addWidget(photo);
    auto* web = new Avatar("web", "Mary Jackson");
    web->set_size(AvatarSize::Large);
    web->set_picture(QString("https://example.org/mary.png"));  // shown as initials, never fetched
    r->addWidget(web);
}

// The order of the calls is the order of the rows from top to bottom. The column is installed on
// the page first, so each widget added later becomes the page's child and is deleted with it.
std::unique_ptr<QWidget> build_controls() {
    auto page = themed_page();
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* top = row(column);
    add_toggles(top);
    // Takes up the spare width, which keeps the toggles at the left and pushes the selects to the
    // right.
    top->addStretch(1);
    add_select(top, page.get());
    add_segments(column, page.get());
    add_buttons(column);
    add_switches(column);
    add_chips(column);
    add_colours(column);
    add_avatars(column);
    page->resize(960, 560);
    return page;
}

// The 160 ms has to stay above the 100 ms after which the first segmented control changes, and
// leaves 60 ms for the slide. Changing either number moves the thumb's place in the shot.
const bool controls_registered = register_scene({"controls", build_controls, 160ms});

}  // namespace
}  // namespace vorn_widgets::gallery
