/*
 * Starts the widget kit by checking the asset source, registering fonts, installing the theme and
 * filling the shared keymap, with the dispatcher last. The two steps that can fail come first and
 * return early, so a failed start leaves theme and keys untouched. The steps work on process-wide
 * state reached through other modules; the one object kept here is an empty fallback source.
 */
#include "vorn-widgets/lib.hpp"

#include <fmt/format.h>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/asset_source.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/editing/key_maps.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets {

namespace {

// A source that serves nothing, checked when the application installed none.
class NoSource final : public vorn_qt::AssetSource {
  public:
    // Succeeds with an empty optional, which says the file is absent; it is not a load error.
    vorn::Result<std::optional<std::span<const std::byte>>> load(std::string_view) const override {
        return std::optional<std::span<const std::byte>>{};
    }
    std::vector<std::string> list(std::string_view) const override { return {}; }
};

}  // namespace

vorn::Status init() {
    static const NoSource none;
    const vorn_qt::AssetSource* source = vorn_qt::asset_source();
    // With no source installed the check runs against `none`, so a forgotten installation is
    // reported through the same message as an incomplete source, with a count and the first
    // problem.
    auto problems = check_asset_source(source ? *source : none);
    if (!problems.empty())
        return vorn::fail(vorn::ErrorKind::NotFound,
                          fmt::format("vorn: the asset source lacks {} of Vorn's files, first {}; pass "
                                      "`vorn_widgets::Assets`, or `Assets::before` your own, to "
                                      "`vorn_qt::set_asset_source`",
                                      problems.size(), problems.front()));
    vorn_platform::logging::info("vorn_widgets", "assets: the app's source loads all of Vorn's files");

    // The error keeps its own kind, so callers can still tell the cause apart; only the text gains
    // a prefix.
    if (auto fonts = register_embedded_fonts(); !fonts)
        return vorn::fail(fonts.error().kind,
                          "vorn: embedded fonts failed to register: " + fonts.error().message);

    theme::Theme::install();

    namespace actions = vorn_qt::actions;
    actions::declare("vorn::FocusNext");
    actions::declare("vorn::FocusPrev");
    // A reference to the shared keymap: the bindings below take effect there, not in a copy.
    auto& keys = actions::keymap();
    keys.bind("tab", "vorn::FocusNext", "VornFocus");
    keys.bind("f6", "vorn::FocusNext", "VornFocus");
    keys.bind("shift-tab", "vorn::FocusPrev", "VornFocus");
    keys.bind("shift-f6", "vorn::FocusPrev", "VornFocus");
    // The desktop's key for a window's menu bar: its first menu opens, marked for the arrows.
    actions::declare("vorn::OpenMenuBar");
    keys.bind("f10", "vorn::OpenMenuBar", "VornFocus");

    // The editing action sets' default keys, after the focus keys.
    editing::text_input_keys();
    editing::editor_keys();
    editing::terminal_keys();
    editing::rich_text_keys();
    editing::markdown_document_keys();
    actions::Dispatcher::install();
    return {};
}

}  // namespace vorn_widgets
