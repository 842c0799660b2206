/*
 * Holds the side-panel widths in memory and gets them to the app's file through a delayed write.
 * Each change raises `revision` and starts a timer; the timer that still finds its own revision
 * current takes a snapshot and hands it to the settings writer thread. `saved` follows once a
 * write succeeds, and a gap between the two numbers is what the write at quit looks for. The
 * settings store must exist before the load, which may record a problem there.
 */
#include "vorn-ui/settings/panels.hpp"

#include <QCoreApplication>

#include <cmath>
#include <memory>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/settings/mod.hpp"

namespace fs = std::filesystem;
using vorn_platform::settings::compact;
using vorn_platform::settings::Json;

namespace vorn_ui::settings::panels {

namespace {

constexpr std::string_view kPanelsTarget = "vorn_ui::settings::panels";

std::unique_ptr<Panels>& the_panels() {
    static std::unique_ptr<Panels> p;
    return p;
}

vorn::Error bad(std::string_view detail) {
    return vorn::Error::invalid_data(fmt::format("settings: panels {}", detail));
}

vorn::Result<std::optional<float>> parse_width(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::optional<float>();
    if (it->is_number()) {
        // Narrowed before the check, so the number tested is the number kept: 1e-60 is above 0 as
        // a double but becomes 0 as a float and is refused.
        const float w = static_cast<float>(it->get<double>());
        if (std::isfinite(w) && w > 0) return std::optional<float>(w);
    }
    return vorn::fail(bad(fmt::format("{} cannot be {}", key, compact(*it))));
}

struct ToSave {
    fs::path path;
    Json value;
};

std::optional<ToSave> panels_to_save() {
    const Panels& p = panels();
    // A fresh load has both numbers at 0 and owes nothing; after one change they are 1 and 0 and a
    // write is due.
    if (!p.path || p.revision == p.saved) return std::nullopt;
    Json value = Json::object();
    if (p.left) value["left"] = static_cast<double>(*p.left);
    if (p.right) value["right"] = static_cast<double>(*p.right);
    return ToSave{*p.path, std::move(value)};
}

// Takes the revision that was written, not the present one. If revision 20 is on its way while a
// drag makes 21, `saved` becomes 20 and 21 is still owed. A failure leaves `saved` alone, so the
// write at quit tries again.
void panel_widths_saved(std::uint64_t revision, const vorn::Status& result) {
    if (result) {
        panels().saved = revision;
        update_current("panels", std::nullopt);
        return;
    }
    vorn_platform::logging::error(kPanelsTarget, "settings: panel widths not saved: {}", result.error().message);
    update_current("panels", result.error().message);
}

}  // namespace

vorn::Result<std::pair<std::optional<float>, std::optional<float>>> parse_panels(const Json& value) {
    using Widths = std::pair<std::optional<float>, std::optional<float>>;
    if (value.is_null()) return Widths{};
    if (!value.is_object()) return vorn::fail(bad(fmt::format("cannot be {}", compact(value))));
    auto left = parse_width(value, "left");
    if (!left) return vorn::fail(left.error());
    auto right = parse_width(value, "right");
    if (!right) return vorn::fail(right.error());
    return Widths{*left, *right};
}

void load_panel_widths(vorn::AppKind app) {
    auto state = std::make_unique<Panels>();
    auto path = vorn_platform::settings::app_settings_path(app);
    vorn::Result<std::pair<std::optional<float>, std::optional<float>>> widths =
        vorn::fail(vorn::ErrorKind::Other, "");
    if (!path) {
        widths = vorn::fail(path.error());
    } else {
        // Kept even when the read below fails, so later changes still attempt a write and report
        // their own failure.
        state->path = *path;
        auto object = vorn_platform::settings::read_settings_object(*path);
        if (!object) {
            widths = vorn::fail(object.error());
        } else if (auto it = object->find("panels"); it == object->end()) {
            widths = std::pair<std::optional<float>, std::optional<float>>{};
        } else {
            widths = parse_panels(*it);
        }
    }
    if (widths) {
        state->left = widths->first;
        state->right = widths->second;
    } else {
        vorn_platform::logging::error(kPanelsTarget, "settings: panel widths unreadable: {}",
                                      widths.error().message);
        mark_unreadable("panels", widths.error().message);
    }
    // Replacing the old state also drops its aboutToQuit connection, since the Panels object is
    // that connection's context. A second load therefore leaves one hook, not two.
    the_panels() = std::move(state);
    if (auto* app_instance = QCoreApplication::instance())
        QObject::connect(app_instance, &QCoreApplication::aboutToQuit, the_panels().get(),
                         [] { save_panel_widths(); });
}

Panels& panels() {
    if (!the_panels()) vorn::contract_stop("no state of type vorn_ui::settings::panels::Panels exists");
    return *the_panels();
}

void set_panel_width(Side side, float width) {
    Panels& p = panels();
    (side == Side::Left ? p.left : p.right) = width;
    const std::uint64_t revision = ++p.revision;
    Q_EMIT p.changed();
    // Every call starts its own timer. During a drag of 20 quick moves, timers 1 to 19 find a
    // newer revision and stop, and the twentieth writes.
    vorn_qt::clock().after(kSaveDelay, &p, [revision] {
        // The snapshot is taken here on the UI thread, so the writer job never reads Panels. It is
        // empty when another write has already saved this revision.
        auto todo = panels_to_save();
        if (!todo || panels().revision != revision) return;
        vorn_qt::spawn(store().writer(),
                       [todo = std::move(*todo)] {
                           return vorn_platform::settings::update_settings_key(todo.path, "panels",
                                                                               todo.value);
                       })
            .then(
                &panels(), [revision](Panels*, vorn::Status r) { panel_widths_saved(revision, r); }, [] {});
    });
}

void save_panel_widths() {
    auto todo = panels_to_save();
    if (!todo) return;
    const std::uint64_t revision = panels().revision;
    vorn::Status result;
    run_on_writer_and_wait(
        [&] { result = vorn_platform::settings::update_settings_key(todo->path, "panels", todo->value); });
    // Called directly rather than as a continuation, because the event loop is about to end and
    // might not deliver one.
    panel_widths_saved(revision, result);
}

}  // namespace vorn_ui::settings::panels
