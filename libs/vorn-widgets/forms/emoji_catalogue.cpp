/*
 * Turns an emoji group into its heading by indexing a fixed table, so the headings must stay in
 * the enum's declaration order.
 */
#include "vorn-widgets/forms/emoji_catalogue.hpp"

namespace vorn_widgets::forms::emoji {

std::string_view group_heading(Group group) {
    static constexpr std::array<std::string_view, group_count> headings = {
        "Smileys & Emotion", "People & Body", "Animals & Nature", "Food & Drink", "Travel & Places",
        "Activities",        "Objects",       "Symbols",          "Flags"};
    return headings[std::size_t(group)];
}

}  // namespace vorn_widgets::forms::emoji
