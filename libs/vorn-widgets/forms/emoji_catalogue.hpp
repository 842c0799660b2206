#pragma once
// The emoji catalogue: the fully qualified emoji of Unicode Emoji 17.0 in the order of the Unicode emoji test
// data, each with its text, English name, shortcodes (lower case, without colons: "smile", "+1"), group and
// skin-tone marker. A family of skin-tone variants is its base entry followed by the variants; variants have
// no shortcodes. The table is generated (tools/emoji/generate.py, from emojibase-data 17.0.0).
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorn_widgets::forms::emoji {

enum class Group : std::uint8_t {
    SmileysEmotion = 0,
    PeopleBody,
    AnimalsNature,
    FoodDrink,
    TravelPlaces,
    Activities,
    Objects,
    Symbols,
    Flags
};
inline constexpr std::size_t group_count = 9;

// The group's English heading ("Smileys & Emotion" … "Flags").
std::string_view group_heading(Group group);

// None: the emoji has no variants. Base: the untoned entry of a family. Variant: one tone (1 light … 5 dark)
// or, for pairs of people, two.
enum class Skin : std::uint8_t { None = 0, Base, Variant };

struct Entry {
    std::string_view emoji;
    std::string_view name;
    std::span<const std::string_view> shortcodes;
    Group group;
    Skin skin;
    std::uint8_t tone, second_tone;  // 0 unless a variant (second_tone 0 for one tone)

    bool is_variant() const { return skin == Skin::Variant; }
};

// Every entry, in catalogue order.
std::span<const Entry> catalogue();

}  // namespace vorn_widgets::forms::emoji
