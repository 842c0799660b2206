// Scene "lists": a divided list of tracked-change rows with their states beside a selectable list with two
// entries selected and the keyboard cursor on the first of them.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/lists/item.hpp"
#include "vorn-widgets/lists/select.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"

namespace vorn_widgets::gallery {
namespace {

using lists::item::List;
using lists::item::ListItem;
using lists::item::ListTone;
using primitives::IconName;

// The label has no parent yet; the row it is handed to as trailing widget takes it in.
QWidget* time_label(const char* text) {
    return new primitives::ToneLabel(text, &theme::Palette::fg_subtle, 12);
}

std::unique_ptr<QWidget> build_lists() {
    auto page = themed_page();
    page->resize(720, 360);
    auto* row = new QHBoxLayout(page.get());
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(32);

    auto* changes = new List;
    changes->divided(true);
    // One empty handler is shared by all four rows, so each is built as a clickable row though a
    // click changes nothing.
    const auto noop = [](const lists::item::Click&) {};
    // The setters return the item by reference, so the leading & applies to the result of the
    // whole chain and turns it back into the pointer that add() takes. A setter added to the chain
    // has to return the item as well.
    changes->add(&(new ListItem("change-1", "Inserted “by a third”"))
                      ->icon(IconName::Plus)
                      .detail("Mara Lind")
                      .trailing(time_label("3 h ago"))
                      .on_click(noop)
                      .selected(true));
    // Current and selected are separate marks: the row above is selected, while this one is
    // current and struck through.
    changes->add(&(new ListItem("change-2", "Deleted “in the autumn”"))
                      ->icon(IconName::Minus)
                      .detail("Jon Okafor")
                      .note("Paragraph 2")
                      .trailing(time_label("42 min ago"))
                      .on_click(noop)
                      .struck(true)
                      .current(true));
    changes->add(&(new ListItem("change-3", "Formatted “Quarterly report”"))
                      ->icon(IconName::Type)
                      .detail("Ines Varga")
                      .trailing(time_label("12 min ago"))
                      .on_click(noop)
                      .strong(true));
    // The row keeps its click handler although it is disabled, so both settings are present on the
    // same item.
    changes->add(&(new ListItem("change-4", "Accepted change"))
                      ->icon(IconName::Check)
                      .tone(ListTone::Muted)
                      .on_click(noop)
                      .disabled(true));
    auto* left = new QVBoxLayout;
    left->addWidget(changes);
    // The stretch takes up the height left under the list, which keeps the rows at the top.
    left->addStretch(1);
    // The factors 3 and 2 share out the width: 720 less margins of 48 and a gap of 32 leaves 640,
    // so about 384 for this side and 256 for the other, as far as the contents allow.
    row->addLayout(left, 3);

    auto* sections = new lists::select::SelectableList("sections");
    sections->multiple(true).label("Sections");
    const std::pair<const char*, IconName> entries[] = {{"General", IconName::Monitor},
                                                        {"Documents", IconName::Copy},
                                                        {"Storage", IconName::Square},
                                                        {"Printing", IconName::Printer},
                                                        {"Diagnostics", IconName::Info}};
    for (auto [title, icon] : entries) {
        // Lowering the case comes after the title is filled in, so "General" gives the id
        // "section-general". The list's own key is the lowered title alone, "general", and the
        // selection below has to use keys in that form.
        auto* item = new ListItem(QString("section-%1").arg(title).toLower().toStdString(), title);
        item->icon(icon);
        sections->item(QString(title).toLower(), item);
    }
    // The owner's selection puts the keyboard cursor on its first entry.
    sections->set_selected({"documents", "storage"});
    sections->setFocus();
    auto* right = new QVBoxLayout;
    right->addWidget(sections);
    right->addStretch(1);
    row->addLayout(right, 2);
    return page;
}

// No time is given, as nothing in this scene is delayed.
const bool lists_registered = register_scene({"lists", build_lists});

}  // namespace
}  // namespace vorn_widgets::gallery
