#include "vorn-ui/run/run.hpp"

#include <xcb/xproto.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <variant>

#include "vorn-base/heap.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/graphics.hpp"
#include "vorn-platform/instance/lock.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/startup.hpp"
#include "vorn-platform/storage.hpp"
#include "vorn-qt/asset_source.hpp"
#include "vorn-ui/commands/actions.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-ui/settings/apply.hpp"
#include "vorn-ui/settings/frame.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/settings/window.hpp"
#include "vorn-ui/theme/theme.hpp"
#include "vorn-ui/updates/updates.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/lib.hpp"
#include "vorn-widgets/shell/window_ops.hpp"

namespace vorn_ui::run {

namespace {

constexpr std::string_view kTarget = "vorn_ui::run";
using vorn_platform::startup::fatal;

// Runs `fn` once, right after the window's first paint has been flushed.
class FirstFrame : public QObject {
  public:
    FirstFrame(QWidget* window, std::function<void()> fn) : QObject(window), fn_(std::move(fn)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && fn_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [f = std::move(fn_)] { f(); });
            fn_ = nullptr;
        }
        return false;
    }

  private:
    std::function<void()> fn_;
};

// The main window's own events: a closed window quits the app, a change of the desktop's appearance
// applies the theme again.
class MainWindowWatch : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [w = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                // A close that a should-close hook refused leaves the window shown.
                if (!w || !w->isVisible()) QApplication::quit();
            });
        if (event->type() == QEvent::ThemeChange) theme::apply_theme(false);
        return false;
    }
};

// The main window. Another X client may destroy its native window (xdotool windowclose does): Qt then
// still counts it as shown, with nothing on screen, and every later start would hand its files to a window
// nobody can see. The window is made anew instead, as it was, with its documents.
class MainWindow : public QWidget, public QAbstractNativeEventFilter {
  public:
    MainWindow() { qApp->installNativeEventFilter(this); }
    ~MainWindow() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY || !testAttribute(Qt::WA_WState_Created))
            return false;
        if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != internalWinId())
            return false;
        QTimer::singleShot(0, this, [this] { make_anew(); });
        return false;
    }

  private:
    void make_anew() {
        vorn_platform::logging::warn(kTarget,
                                     "ui: the main window was destroyed from outside; it is made anew");
        // The widget still counts as shown: hidden first, so that show() makes and maps a native window.
        destroy(true, true);
        hide();
        show();
        raise();
        activateWindow();
    }
};

void watchdog_tick(std::chrono::steady_clock::time_point t0) {
    QTimer::singleShot(kStallTick, qApp, [t0] {
        const auto now = std::chrono::steady_clock::now();
        if (auto late = stall_report(now - t0))
            vorn_platform::logging::warn(kTarget, "ui: the main thread was busy {} ms", *late);
        watchdog_tick(now);
    });
}

void place_window(QWidget* window, vorn::AppKind kind, const WindowOptions& o) {
    window->setWindowTitle(o.title);
    window->setMinimumSize(o.minimum);
    window->setGeometry(o.bounds);
    if (!o.focus_on_open) window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto place = settings::frame::restore_window_place(kind);
    if (!place) return;
    const QRect saved(static_cast<int>(place->x), static_cast<int>(place->y), static_cast<int>(place->width),
                      static_cast<int>(place->height));
    window->setGeometry(saved);
    if (place->mode == settings::frame::WindowMode::Maximized) window->setWindowState(Qt::WindowMaximized);
    if (place->mode == settings::frame::WindowMode::Fullscreen) window->setWindowState(Qt::WindowFullScreen);
}

}  // namespace

void first_frame_callback(SmokeMode smoke, vorn::AppKind kind) {
    vorn_platform::startup::mark_first_frame();
    if (smoke != SmokeMode::Smoke) return;
    std::printf("ready %s\n", std::string(vorn::display_name(kind)).c_str());
    std::fflush(stdout);
    QApplication::quit();
}

void start_stall_watchdog() { watchdog_tick(std::chrono::steady_clock::now()); }

void run_app(vorn::AppKind kind, SmokeMode smoke, opening::RelayEnds ends, const AppEntry& entry) {
    if (auto started = vorn_widgets::init(); !started)
        fatal(kind, "the components did not start: " + started.error().message);
    settings::load_settings(kind);
    if (auto cleared = vorn_platform::storage::clear_recovery_if_asked(kind); !cleared)
        fatal(kind,
              "the data you asked to clear could not be deleted, so it is not opened; the next start tries "
              "again: " +
                  cleared.error().message);
    // The theme starts from the shared appearance and motion and follows every later change of them,
    // another app's included; the desktop's appearance is re-read on its change.
    settings::follow_shared_settings();
    i18n::init_i18n(settings::current_settings().shared);
    updates::init_updates(kind, settings::current_settings().shared.check_updates);

    commands::on_app_action("office::CheckForUpdates", [] {
        updates::check_updates_now();
        return true;
    });
    commands::bind_office_keys();
    commands::register_quit_action();
    commands::on_app_action("office::OpenSettings", [kind] {
        settings::window::open_settings_window(kind);
        return true;
    });

    QScreen* screen = QGuiApplication::primaryScreen();
    auto options =
        main_window_options(kind, QSize(1100, 720), screen ? screen->availableGeometry() : QRect());
    // Retained widgets draw when they change, so there are no extra frames after input to switch off in
    // hold mode.
    options.focus_on_open = smoke == SmokeMode::None;

    auto* window = new MainWindow;
    vorn_widgets::shell::decorate_in_client(window);
    QGuiApplication::setDesktopFileName(options.app_id);
    place_window(window, kind, options);
    new FirstFrame(window, [smoke, kind] { first_frame_callback(smoke, kind); });
    window->installEventFilter(new MainWindowWatch(window));
    settings::frame::save_window_place_on_close(kind, window);
    QWidget* root = entry.setup(kind, window);
    if (!root) fatal(kind, "the window did not open: the app's set-up gave no root view");
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(root);
    window->show();

    opening::start_hand_over_relay(std::move(ends), window);
    if (smoke == SmokeMode::None) {
        window->raise();
        window->activateWindow();
    }
    if (vorn_platform::env::env_flag("VORN_STALLS").value_or(false)) start_stall_watchdog();
    vorn_platform::logging::info(kTarget, "{} window open", vorn::display_name(kind));
}

int main(vorn::AppKind kind, int argc, char** argv, const AppEntry& entry) {
    vorn::keep_freed_memory();
    if (auto [installer, status] = updates::run_update_installer(kind, argc, argv); installer) return status;

    // The files go to a running copy before anything needs a display, so that a start from a shell without
    // one still opens them in the window that runs.
    auto files = launch_arguments(argc, argv);
    if (!files) fatal(kind, "a launch argument has no place: " + files.error().message);

    auto start = vorn_platform::instance::take_instance_lock(kind, *files);
    if (!start) fatal(kind, start.error().message);
    if (std::holds_alternative<vorn_platform::instance::HandedOver>(*start)) return 0;

    if (auto started = vorn_platform::startup::start_logging(kind); !started)
        fatal(kind, "logging did not start: " + started.error().message);
    vorn_platform::graphics::probe_graphics();
    // Said in words, where the UI library would abort.
    if (auto missing = vorn_platform::graphics::missing_display()) fatal(kind, *missing);
    vorn_platform::startup::install_early_panic_hook(kind);
    const SmokeMode smoke = smoke_mode();

    QApplication app(argc, argv);
    vorn_qt::set_asset_source(std::make_shared<vorn_widgets::Assets>());

    auto& lock = std::get<vorn_platform::instance::InstanceLock>(*start);
    auto ends = opening::open_door_listener(*files, std::move(lock.door));
    if (!ends) fatal(kind, "the door for other copies did not open: " + ends.error().message);

    QTimer::singleShot(0, &app,
                       [&] { run_app(kind, smoke, opening::take_open_receiver(std::move(*ends)), entry); });
    app.exec();
    return 0;
}

}  // namespace vorn_ui::run
