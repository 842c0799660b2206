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
    toast.kind = static_cast<MessageKind>(kind);
    push(host, std::move(toast));
}

void show_engine_error_toast(OfficeHost& host, const std::string& error) {
    // A stopped engine has its banner; what fails after it, until the reopen, says nothing new.
    if (host.office().engine_stopped) {
        log::info("vorn_office", "{}: with the engine stopped: {}", host.app_id(), error);
        return;
    }
    show_office_toast(host, office_text("office.error.engine", {{"error", error}}), ToastKind::Error);
}

void show_action_toast(OfficeHost& host, const QString& text, ToastKind kind, const QString& label,
                       std::function<void()> action) {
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
