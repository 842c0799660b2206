/*
 * Turns a message kind into its icon, palette tokens, accessibility role and text by using the
 * enum's value as an index into fixed tables, so the rows must stay in the order of `MessageKind`.
 * The role and debug lookups also accept an absent kind.
 */
#include "vorn-widgets/feedback/message_kind.hpp"

#include <array>

namespace vorn_widgets::feedback {

namespace {
using primitives::IconName;
using theme::Palette;
// The colours are pointers to `Palette` members, so a caller applies them to the palette in use at
// that moment.
const std::array<KindStyle, 4> styles = {{
    {IconName::Info, &Palette::info, &Palette::info_subtle, QAccessible::StatusBar},
    {IconName::CircleCheck, &Palette::success, &Palette::success_subtle, QAccessible::StatusBar},
    {IconName::TriangleAlert, &Palette::warning, &Palette::warning_subtle, QAccessible::AlertMessage},
    {IconName::CircleAlert, &Palette::danger, &Palette::danger_subtle, QAccessible::AlertMessage},
}};
}  // namespace

const KindStyle& kind_style(MessageKind kind) { return styles[static_cast<std::size_t>(kind)]; }

QAccessible::Role kind_role(std::optional<MessageKind> kind) {
    return kind ? kind_style(*kind).role : QAccessible::StatusBar;
}

const char* kind_name(MessageKind kind) {
    static constexpr std::array<const char*, 4> names = {"Info", "Success", "Warning", "Danger"};
    return names[static_cast<std::size_t>(kind)];
}

std::string kind_debug(std::optional<MessageKind> kind) {
    return kind ? std::string("Some(") + kind_name(*kind) + ")" : std::string("None");
}

}  // namespace vorn_widgets::feedback
