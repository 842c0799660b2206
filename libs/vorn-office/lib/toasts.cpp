/*
 * Turns messages and failures of the office layer into log lines and toasts. The public functions
 * differ in what they log and at which level, then fill in a toast and hand it to one private
 * `push`, the single place that deals with a missing toaster. Logging comes before the push, so a
 * message is kept even when nothing can show it. Engine errors are first translated: known
 * wordings are matched as text and replaced by a catalog sentence, and the raw words go to the log
 * only.
 */
#include "vorn-office/lib/toasts.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <chrono>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/feedback/message_kind.hpp"

namespace vorn_office {

namespace log = vorn_platform::logging;
using namespace std::chrono_literals;
using vorn_widgets::feedback::MessageKind;
using vorn_widgets::feedback::Toast;

namespace {

constexpr auto kToastLife = 5s;

void push(OfficeHost& host, Toast toast) {
    // Before the window binding, and after the window has gone, the toast stays a log line.
    if (auto* toaster = host.office().toaster.data()) toaster->push(std::move(toast));
}

}  // namespace

void show_office_toast(OfficeHost& host, const QString& text, ToastKind kind) {
    log::warn("vorn_office", "{}: {}", host.app_id(), text.toStdString());
    push_office_toast(host, text, kind);
}

void push_office_toast(OfficeHost& host, const QString& text, ToastKind kind) {
    Toast toast;
    toast.duration = kToastLife;
    toast.message = text;
    // Converted by number, so the values of `ToastKind` have to stay in step with `MessageKind`;
    // Error, 3, must land on Danger. Reordering either enum would change colours without a build
    // error.
    toast.kind = static_cast<MessageKind>(kind);
    push(host, std::move(toast));
}

QString engine_error_text(std::string_view error) {
    // The worker link's words for a worker that ended, wherever a reader put them in its own text.
    constexpr std::string_view kStoppedMarks[] = {"the lok worker failed", "the lok worker is gone",
                                                  "the document engine stopped"};
    // Tested first and only at the start, so a refusal that also quotes a worker mark still reads
    // as a changed document.
    if (error.starts_with("stale: ")) return office_text("office.error.changed");
    // Searched anywhere in the text, because callers put their own words in front: "the navigator
    // lists are unreadable: the lok worker failed: ..." still matches the first mark. These
    // strings must follow the wording of the worker link.
    for (const auto mark : kStoppedMarks)
        if (error.find(mark) != std::string_view::npos) return office_text("office.error.engine_stopped");
    return office_text("office.error.engine", {{"error", error}});
}

void show_engine_error_toast(OfficeHost& host, const std::string& error) {
    log::error("vorn_office", "{}: the engine failed: {}", host.app_id(), error);
    // Leaves two log lines: the raw error at error level above, then the translated text at warn
    // level from this call.
    show_office_toast(host, engine_error_text(error), ToastKind::Error);
}

void show_panel_error_toast(OfficeHost& host, std::string_view error) {
    log::error("vorn_office", "{}: the file panel failed: {}", host.app_id(), error);
    // An exact match, so a panel error that merely contains these words gets the general text.
    const bool nowhere = error == kNoFolder;
    show_office_toast(host, office_text(nowhere ? "office.error.no_folder" : "office.error.panel"),
                      ToastKind::Error);
}

void show_action_toast(OfficeHost& host, const QString& text, ToastKind kind, const QString& label,
                       std::function<void()> action) {
    // Logs for itself, since `show_office_toast` has no way to carry an action.
    log::warn("vorn_office", "{}: {}", host.app_id(), text.toStdString());
    Toast toast;
    toast.duration = kToastLife;
    toast.message = text;
    toast.action = vorn_widgets::feedback::ToastAction{label, std::move(action)};
    toast.kind = static_cast<MessageKind>(kind);
    push(host, std::move(toast));
}

void show_open_file_toast(OfficeHost& host, const QString& text, const std::filesystem::path& written) {
    log::info("vorn_office", "{}: {}", host.app_id(), text.toStdString());
    // Built before the toast because the action may run long after this call: the lambda holds its
    // own copy of the URL and no reference to `written`.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(written.string()));
    Toast toast;
    toast.duration = kToastLife;
    toast.message = text;
    toast.action = vorn_widgets::feedback::ToastAction{office_text("toast.open"),
                                                       [url] { QDesktopServices::openUrl(url); }};
    toast.kind = MessageKind::Success;
    push(host, std::move(toast));
}

}  // namespace vorn_office
