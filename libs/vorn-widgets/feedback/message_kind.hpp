#pragma once
// The four kinds of a message (toasts, banners, inline messages): each with its icon, its colour token, its
// subtle background token and the accessibility role it gives a toast or a banner.
#include <QAccessible>

#include <cstdint>
#include <optional>
#include <string>

#include "vorn-widgets/primitives/icon_name.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::feedback {

enum class MessageKind : std::uint8_t { Info = 0, Success = 1, Warning = 2, Danger = 3 };

struct KindStyle {
    primitives::IconName icon;
    theme::Hsla theme::Palette::*color;
    theme::Hsla theme::Palette::*subtle;
    QAccessible::Role role;
};

const KindStyle& kind_style(MessageKind kind);
// The role of a message of `kind`: alert for warnings and dangers, status otherwise (and without a kind).
QAccessible::Role kind_role(std::optional<MessageKind> kind);
// "Info" … "Danger".
const char* kind_name(MessageKind kind);
// The debug form in logs: "None", or "Some(Warning)".
std::string kind_debug(std::optional<MessageKind> kind);

}  // namespace vorn_widgets::feedback
