#include "vorn-doc/insert/caption_field.hpp"

#include "vorn-doc/actions/command_runner.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vorn_doc::insert {

namespace {

std::vector<std::pair<std::string, std::vector<std::string>>> caption_field_calls(std::string_view category,
                                                                                  std::string_view text) {
    const std::string name(category);
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    // Leaving a selected image puts the cursor just after its anchor, which for an image at a paragraph's
    // end is the next paragraph: one step back is the anchor's paragraph either way. A paragraph split at
    // that end would carry the image into the new paragraph, so its caption starts a new line instead.
    if (name == "Figure") {
        calls.push_back({"selection.leave", {}});
        calls.push_back({"cursor.left", {}});
        calls.push_back({"paragraph.end", {}});
        calls.push_back({"line.break", {}});
    } else {
        calls.push_back({"paragraph.end", {}});
        calls.push_back({"paragraph.new", {}});
    }
    calls.push_back({"text.insert", {name + " "}});
    calls.push_back({"caption.number", {"23", name, name + "+1", "4"}});
    calls.push_back({"text.insert", {": " + std::string(text)}});
    return calls;
}

}  // namespace

void insert_caption_field(docs::Docs& docs, std::string_view category, std::string_view text) {
    for (const auto& [id, args] : caption_field_calls(category, text))
        actions::run_doc_command(docs, id, args);
}

}  // namespace vorn_doc::insert
