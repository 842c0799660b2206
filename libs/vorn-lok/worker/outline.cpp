#include "vorn-lok/worker/outline.hpp"

#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;
using Json = nlohmann::ordered_json;

std::vector<PlacedHeading> place_headings(const std::vector<FlatHeading>& headings, ReadsView& view) {
    std::map<std::string, int, std::less<>> uses;
    for (const FlatHeading& h : headings) ++uses[h.text];
    std::vector<PlacedHeading> out;
    for (const FlatHeading& h : headings) {
        std::optional<TwipRect> rect;
        if (!h.text.empty()) {
            // A jump finds the first heading of a text; later ones of the same text are searched for
            // onward from the heading before, where the view's cursor now is.
            if (uses[h.text] == 1) rect = view.jump_to_mark(h.text + "|outline");
            if (!rect) {
                rect = view.find_paragraph(h.text);
                if (rect) rect->width = 0;
            }
        }
        if (!rect) {
            log::warn("vorn_lok::worker::reads", "lok-worker: no place for the heading {:?}", h.text);
            continue;
        }
        out.push_back({h, *rect});
    }
    return out;
}

std::string rect_text(const TwipRect& rect) {
    return fmt::format("{}, {}, {}, {}", rect.x, rect.y, rect.width, rect.height);
}

std::string outline_json(const std::vector<PlacedHeading>& headings, const std::optional<TwipRect>& cursor) {
    std::optional<std::size_t> current;
    if (cursor)
        for (std::size_t i = 0; i < headings.size(); ++i)
            if (headings[i].rect.y <= cursor->y) current = i;
    Json list = Json::array();
    for (std::size_t i = 0; i < headings.size(); ++i) {
        // The file's outline levels start at 1; the engine's outline answer counts the top level as 0.
        const std::uint64_t level = headings[i].heading.level > 0 ? headings[i].heading.level - 1 : 0;
        list.push_back({{"text", headings[i].heading.text},
                        {"level", level},
                        {"rect", rect_text(headings[i].rect)},
                        {"current", current == i}});
    }
    return Json{{"outline", std::move(list)}}.dump();
}

}  // namespace vorn_lok::worker
