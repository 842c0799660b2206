/*
 * Settles the reduced-motion question by taking the first source that gives an answer. The desktop
 * is asked through a gsettings process that runs to its end before the call returns.
 */
#include "vorn-platform/accessibility.hpp"

#include "vorn-platform/apps.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_platform::accessibility {

namespace {

constexpr std::string_view kTarget = "vorn_platform::accessibility";

// The desktop's answer: true for reduce, false for full motion, none when it has none.
std::optional<bool> desktop_reduces_motion() {
    auto run = apps::run_to_end("gsettings", {"get", "org.gnome.desktop.interface", "enable-animations"});
    if (!run) {
        logging::debug(kTarget, "accessibility: gsettings did not run: {}", run.error().message);
        return std::nullopt;
    }
    if (!run->succeeded()) {
        logging::debug(kTarget, "accessibility: gsettings has no enable-animations key");
        return std::nullopt;
    }
    // The key says whether animations are enabled, so the answer is inverted. An exact match works
    // because run_to_end has trimmed the newline; other text counts as no answer.
    if (run->out == "false") return true;
    if (run->out == "true") return false;
    return std::nullopt;
}

}  // namespace

bool reduce_motion_wanted(settings::Motion motion) {
    auto flag = env::env_flag("VORN_REDUCE_MOTION");
    auto desktop = desktop_reduces_motion();
    // A variable set to 0 is an answer too: it gives full motion even with Motion::Reduce.
    if (flag) return *flag;
    if (motion == settings::Motion::Reduce) return true;
    if (motion == settings::Motion::Full) return false;
    if (desktop) return *desktop;
    logging::info(kTarget, "accessibility: no reduce-motion setting found, using full motion");
    return false;
}

}  // namespace vorn_platform::accessibility
