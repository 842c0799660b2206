/*
 * Runs widget tests without a display or real waiting: it creates the application once, puts a
 * virtual clock in force for the length of a test, and turns key texts and clicks into Qt events
 * sent straight to widgets. SetUp must come before any widget is made, since Qt needs the
 * application first. Virtual time moves through advance(), while wait_until() counts real time for
 * work on other threads. Log lookups read the records captured since SetUp.
 */
#include "vorn-qt/testing/gui_test.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <unordered_map>

#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"

namespace vorn_qt::testing {

namespace {

int qt_key_of(const actions::Keystroke& ks) {
    static const std::unordered_map<std::string, int> named = {
        {"enter", Qt::Key_Return},        {"tab", Qt::Key_Tab},       {"escape", Qt::Key_Escape},
        {"backspace", Qt::Key_Backspace}, {"delete", Qt::Key_Delete}, {"insert", Qt::Key_Insert},
        {"home", Qt::Key_Home},           {"end", Qt::Key_End},       {"pageup", Qt::Key_PageUp},
        {"pagedown", Qt::Key_PageDown},   {"up", Qt::Key_Up},         {"down", Qt::Key_Down},
        {"left", Qt::Key_Left},           {"right", Qt::Key_Right},   {"space", Qt::Key_Space},
        {"menu", Qt::Key_Menu},
    };
    // Qt reports shift with tab as a key of its own. This must come before the table, which would
    // give plain Tab.
    if (ks.key == "tab" && ks.shift) return Qt::Key_Backtab;
    if (auto it = named.find(ks.key); it != named.end()) return it->second;
    // Qt numbers the function keys in a row, so "f6" gives Key_F1 + 6 - 1 = Key_F6. The size check
    // leaves the letter "f" to the code below.
    if (ks.key.size() > 1 && ks.key[0] == 'f') return Qt::Key_F1 + std::stoi(ks.key.substr(1)) - 1;
    QString key = QString::fromStdString(ks.key);
    // Qt's letter keys have the code of the capital letter: "s" becomes "S", which is Key_S.
    return static_cast<int>(key.toUpper().toUcs4().value(0));
}

}  // namespace

void ensure_app() {
    if (QApplication::instance()) return;
    // A platform chosen in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "vorn-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void GuiTest::SetUp() {
    ensure_app();
    actions::Dispatcher::install();
    set_clock(&clock_);
    vorn_platform::logging::capture_log::capture("trace");
    // Drops what earlier tests logged.
    vorn_platform::logging::capture_log::clear();
}

void GuiTest::TearDown() {
    // Pending events run while the virtual clock is still in force. It belongs to the fixture, so
    // the real clock must be back before the fixture goes.
    QCoreApplication::processEvents();
    set_clock(nullptr);
}

void GuiTest::advance(std::chrono::milliseconds ms) {
    clock_.advance(ms);
    // Delivers what the clock's callbacks posted, such as repaints.
    QCoreApplication::processEvents();
}

// The condition is checked before the deadline, so one that already holds succeeds even with a
// deadline of zero.
bool GuiTest::wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadline.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// An empty target matches records of any target.
std::vector<vorn_platform::logging::capture_log::Record> logged(std::string_view message,
                                                                std::string_view target) {
    std::vector<vorn_platform::logging::capture_log::Record> out;
    for (auto& r : vorn_platform::logging::capture_log::records())
        if (r.message == message && (target.empty() || r.target == target)) out.push_back(r);
    return out;
}

bool was_logged(vorn_platform::logging::Level level, std::string_view target, std::string_view message) {
    for (auto& r : logged(message, target))
        if (r.level == level) return true;
    return false;
}

// A missing widget fails the test but does not stop it; the caller still gets nullptr.
QWidget* find_by_id(QWidget* root, std::string_view path) {
    QWidget* w = ids::find(root, path);
    EXPECT_NE(w, nullptr) << "no widget " << path;
    return w;
}

void click(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event: left held on press, none on release.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// Sends the strokes one by one and returns whether the last press was accepted; earlier results
// are overwritten.
bool send_keys(QWidget* target, std::string_view keys) {
    auto strokes = actions::parse_keystrokes(keys);
    EXPECT_TRUE(strokes.has_value()) << keys;
    if (!strokes) return false;
    QWidget* window = target->window();
    if (!window->isVisible()) window->show();
    // Without an active window, setFocus would not make the target the application's focus widget.
    QApplication::setActiveWindow(window);
    target->setFocus(Qt::OtherFocusReason);
    bool accepted = false;
    for (const auto& ks : *strokes) {
        Qt::KeyboardModifiers mods;
        if (ks.control) mods |= Qt::ControlModifier;
        if (ks.alt) mods |= Qt::AltModifier;
        if (ks.shift) mods |= Qt::ShiftModifier;
        if (ks.platform) mods |= Qt::MetaModifier;
        const int key = qt_key_of(ks);
        // Strokes with control or alt carry no text, so a line edit does not type them.
        QString text = ks.control || ks.alt ? QString()
                       : ks.key.size() == 1 ? QString::fromStdString(ks.key)
                       : ks.key == "space"  ? QStringLiteral(" ")
                                            : QString();
        // Looked up for each stroke, as the one before may have moved the focus.
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        accepted = QApplication::sendEvent(receiver, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        // Goes to the receiver of the press even if the focus has moved, so a handler must not
        // delete that widget during the press.
        QApplication::sendEvent(receiver, &release);
    }
    return accepted;
}

bool grab_png(QWidget* widget, const std::filesystem::path& path) {
    widget->ensurePolished();
    if (widget->isWindow() && !widget->isVisible()) widget->show();
    // Lets pending layout and show events settle before the picture is taken.
    QCoreApplication::processEvents();
    return widget->grab().save(QString::fromStdString(path.string()), "PNG");
}

std::filesystem::path screenshot_dir() {
    const char* build = std::getenv("VORN_BUILD_DIR");
    // Without the variable the folder lies beside the test program, which needs the application to
    // exist. An existing folder is reused.
    std::filesystem::path base =
        build ? std::filesystem::path(build)
              : std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
    std::filesystem::path dir = base / "screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace vorn_qt::testing
