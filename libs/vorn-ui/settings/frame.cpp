/*
 * Remembers where an app window was and puts the place into the app's settings file. A Frame is
 * the window's event filter: each move, resize or state change after the first show raises its
 * revision, takes the new place and starts a delayed write on the store's writer. A write that
 * succeeds copies its revision to saved, so a difference between the two means a write is still
 * owed, and the quit handler does that one while waiting for it. Reading goes the other way, from
 * file through parse_window_place to a check against the screens.
 */
#include "vorn-ui/settings/frame.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <vector>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/settings/mod.hpp"

using vorn_platform::settings::Json;

namespace vorn_ui::settings::frame {

namespace {

constexpr std::string_view kFrameTarget = "vorn_ui::settings::frame";

// Every tracked window's Frame, kept for the life of the process (each is a child of the application).
std::vector<QPointer<Frame>>& frames() {
    static std::vector<QPointer<Frame>> f;
    return f;
}

// These words are the file format: parse_window_place accepts exactly these three, so a change
// here needs the same change there. Windowed leaves the switch and takes the last return.
const char* mode_name(WindowMode mode) {
    switch (mode) {
        case WindowMode::Maximized:
            return "maximized";
        case WindowMode::Fullscreen:
            return "fullscreen";
        case WindowMode::Windowed:
            break;
    }
    return "windowed";
}

// The common end of every failed read: log, mark the key, and start without a saved place.
std::optional<WindowPlace> window_place_unreadable(const std::string& error) {
    vorn_platform::logging::error(kFrameTarget, "settings: the window place is unreadable: {}", error);
    mark_unreadable("window", error);
    return std::nullopt;
}

WindowPlace place_of(const QWidget* window) {
    const Qt::WindowStates state = window->windowState();
    WindowPlace p;
    // Full screen is asked first because a window can carry both flags, and one that was maximized
    // before going full screen counts as full screen.
    p.mode = state & Qt::WindowFullScreen  ? WindowMode::Fullscreen
             : state & Qt::WindowMaximized ? WindowMode::Maximized
                                           : WindowMode::Windowed;
    const QRect g = window->geometry();
    p.x = static_cast<float>(g.x());
    p.y = static_cast<float>(g.y());
    p.width = static_cast<float>(g.width());
    p.height = static_cast<float>(g.height());
    return p;
}

vorn::Status write_window_place(vorn::AppKind app, const WindowPlace& place) {
    auto path = vorn_platform::settings::app_settings_path(app);
    if (!path) return vorn::fail(path.error());
    return vorn_platform::settings::update_settings_key(*path, "window", window_place_json(place));
}

// Takes the revision that was written, not the current one. If revision 4 is stored while the
// window is already at 5, saved becomes 4 and the place at 5 is still owed.
void window_place_saved(Frame* frame, std::uint64_t revision, const vorn::Status& result) {
    if (result) {
        frame->saved = revision;
        update_current("window", std::nullopt);
        return;
    }
    // saved stays behind after a failure, so the quit handler tries again.
    vorn_platform::logging::error(kFrameTarget, "settings: the window place is not saved: {}",
                                  result.error().message);
    update_current("window", result.error().message);
}

void save_window_place_later(Frame* frame, std::uint64_t revision, WindowPlace place) {
    // Moves at 0, 200 and 400 ms give revisions 1, 2 and 3. The timers at 500 and 700 ms find a
    // newer revision and return; the one at 900 ms writes.
    vorn_qt::clock().after(kSaveDelay, frame, [frame, revision, place] {
        if (frame->revision != revision) return;  // a later change has its own task
        // The app and place are copied, as the writer must not read the Frame while the UI thread
        // changes it.
        vorn_qt::spawn(store().writer(), [app = frame->app, place] { return write_window_place(app, place); })
            .then(
                frame, [revision](Frame* f, vorn::Status r) { window_place_saved(f, revision, r); }, [] {});
    });
}

void save_window_place(Frame* frame) {
    // Nothing to do for a window that never changed, or whose last place is already stored.
    if (!frame->place || frame->revision == frame->saved) return;
    vorn::Status result;
    // Waiting is needed twice over: the process is about to end, and the lambda refers to result
    // on this stack.
    run_on_writer_and_wait([&] { result = write_window_place(frame->app, *frame->place); });
    if (result) {
        frame->saved = frame->revision;
        return;
    }
    vorn_platform::logging::error(kFrameTarget, "settings: the window place is not saved at quit: {}",
                                  result.error().message);
}

}  // namespace

bool Frame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            // Set on the first show and never cleared, so hiding and showing the window again
            // keeps it tracked.
            tracking = true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange: {
            if (!tracking) break;
            // The cast holds because save_window_place_on_close installs the filter on a QWidget
            // only.
            auto* window = static_cast<QWidget*>(watched);
            ++revision;
            place = place_of(window);
            save_window_place_later(this, revision, *place);
            break;
        }
        default:
            break;
    }
    // The filter only watches; true would keep these events from the window.
    return false;
}

Json window_place_json(const WindowPlace& place) {
    Json j = Json::object();
    j["mode"] = mode_name(place.mode);
    j["x"] = static_cast<double>(place.x);
    j["y"] = static_cast<double>(place.y);
    j["width"] = static_cast<double>(place.width);
    j["height"] = static_cast<double>(place.height);
    return j;
}

vorn::Result<WindowPlace> parse_window_place(const Json& value) {
    auto refused = [&] {
        return vorn::fail(vorn::Error::invalid_data(
            fmt::format("the window place cannot be {}", vorn_platform::settings::compact(value))));
    };
    // One missing or mistyped field refuses the whole value, so a place is never half saved and
    // half default. Keys beyond the five are ignored.
    if (!value.is_object()) return refused();
    WindowPlace p;
    auto mode = value.find("mode");
    if (mode == value.end() || !mode->is_string()) return refused();
    const auto& m = mode->get_ref<const std::string&>();
    if (m == "windowed")
        p.mode = WindowMode::Windowed;
    else if (m == "maximized")
        p.mode = WindowMode::Maximized;
    else if (m == "fullscreen")
        p.mode = WindowMode::Fullscreen;
    else
        return refused();
    for (auto [key, out] : {std::pair{"x", &p.x}, {"y", &p.y}, {"width", &p.width}, {"height", &p.height}}) {
        auto it = value.find(key);
        // Whole numbers are accepted too, such as 800 instead of 800.0.
        if (it == value.end() || !it->is_number()) return refused();
        *out = static_cast<float>(it->get<double>());
    }
    return p;
}

std::optional<WindowPlace> restore_window_place(vorn::AppKind app) {
    auto path = vorn_platform::settings::app_settings_path(app);
    if (!path) return window_place_unreadable(path.error().message);
    auto object = vorn_platform::settings::read_settings_object(*path);
    if (!object) return window_place_unreadable(object.error().message);
    auto it = object->find("window");
    // No saved place yet, which is no problem to report.
    if (it == object->end()) return std::nullopt;
    auto place = parse_window_place(*it);
    if (!place) return window_place_unreadable(place.error().message);
    const float cx = place->x + place->width * 0.5f;
    const float cy = place->y + place->height * 0.5f;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        // The right and bottom edges are exclusive, so a centre on the border of two screens
        // counts for one. With x 1800 and width 400 the centre is at 2000: off a single screen
        // 1920 wide, but on a second one beginning at 1920.
        if (cx >= g.x() && cx < g.x() + g.width() && cy >= g.y() && cy < g.y() + g.height()) return *place;
    }
    // The screen may have been unplugged since; that is not an error, so nothing is marked.
    return std::nullopt;
}

void save_window_place_on_close(vorn::AppKind app, QWidget* window) {
    auto* frame = new Frame(app);
    // The application owns the Frame, so it still exists at aboutToQuit when the window may be
    // gone; the quit handler needs only the stored place.
    frame->setParent(QCoreApplication::instance());
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, frame,
                     [frame] { save_window_place(frame); });
    // A window already on screen has had its Show event, so tracking starts at once.
    frame->tracking = window->isVisible();
    window->installEventFilter(frame);
    frames().push_back(frame);
}

}  // namespace vorn_ui::settings::frame
