// Scene "palette": the command palette open over a document page with "ins" typed: the matching commands in
// their groups, the matched letters in the accent colour, the first row under the cursor.
#include <QWidget>

#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/navigation/palette/kinds.hpp"

namespace vorn_widgets::gallery {
namespace {

using navigation::palette::PaletteEntry;
using primitives::IconName;

std::unique_ptr<QWidget> build_palette() {
    auto page = document_page("Meeting notes", "Type part of a command's name to run it from the keyboard.");
    auto* palette = new navigation::palette::kinds::CommandPalette(
        "command-palette", [] {}, page.get());
    palette->group("Insert",
                   {{"doc::InsertTable", "Insert Table…", "secondary-alt-t", IconName::Table},
                    {"doc::InsertPicture", "Insert Picture…", std::nullopt, IconName::Image},
                    {"doc::InsertComment", "Insert Comment", "secondary-alt-c", IconName::MessageSquare},
                    {"doc::InsertPageBreak", "Insert Page Break", "secondary-enter"}});
    palette->group("Review", {{"doc::TrackChanges", "Track Changes", "secondary-shift-c"},
                              {"doc::NextChange", "Go to Next Change"}});
    palette->group("Format", {{"doc::Indent", "Increase Indent"}, {"doc::Outdent", "Decrease Indent"}});
    palette->open();
    palette->query()->set_text("ins");
    return page;
}

const bool palette_registered = register_scene({"palette", build_palette, std::chrono::milliseconds(300)});

}  // namespace
}  // namespace vorn_widgets::gallery
