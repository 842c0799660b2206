#include "vorn-office/close/file_panel.hpp"

#include <QFileDialog>
#include <QPointer>

#include <memory>
#include <utility>

#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::close {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;

namespace {

using Chosen = std::variant<std::vector<fs::path>, std::string>;

void desktop_open_panel(OfficeHost& host, bool folder_mode, std::function<void(Chosen)> answer) {
    auto* dialog = new QFileDialog(host.office().window.data());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(folder_mode ? QFileDialog::Directory : QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [answer, answered](const QStringList& files) {
                         *answered = true;
                         std::vector<fs::path> paths;
                         for (const QString& file : files) paths.emplace_back(file.toStdString());
                         answer(std::move(paths));
                     });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer, answered] {
        *answered = true;
        answer(std::vector<fs::path>{});
    });
    // Without a window manager to hand it back, the keyboard stays with no window once the panel is gone
    // (keys then reach the window only while the pointer is over it, the first ones before any widget has
    // them): the window that asked takes it back, at the widget that had it.
    QObject::connect(dialog, &QDialog::finished, dialog, [window = host.office().window] {
        if (window) window->activateWindow();
    });
    QObject::connect(dialog, &QObject::destroyed, [answer, answered] {
        if (!*answered) answer(std::string("the file panel went away without answering"));
    });
    dialog->open();
}

OpenPanel& open_panel() {
    static OpenPanel panel = desktop_open_panel;
    return panel;
}

}  // namespace

void set_open_panel(OpenPanel panel) {
    open_panel() = panel ? std::move(panel) : OpenPanel(desktop_open_panel);
}

void ask_for_path(OfficeHost& host, bool folder_mode,
                  std::function<void(OfficeHost&, PathAnswer)> continuation) {
    QPointer<OfficeHost> weak(&host);
    open_panel()(host, folder_mode, [weak, continuation = std::move(continuation)](Chosen chosen) {
        if (!weak) return;
        if (auto* error = std::get_if<std::string>(&chosen)) return continuation(*weak, *error);
        const auto& paths = std::get<std::vector<fs::path>>(chosen);
        if (paths.empty()) return continuation(*weak, PanelCancelled{});
        continuation(*weak, paths.front());
    });
}

namespace {

// The error and cancel answers of a file panel, the same for every command; a path goes to open.
void finish_panel(OfficeHost& host, PathAnswer answer, void (*open)(OfficeHost&, const fs::path&)) {
    if (auto* error = std::get_if<std::string>(&answer)) {
        show_panel_error_toast(host, *error);
    } else if (std::holds_alternative<PanelCancelled>(answer)) {
        log::info("vorn_office::close", "office: the file panel was cancelled");
    } else {
        open(host, std::get<fs::path>(answer));
    }
}

}  // namespace

void finish_close_panel(OfficeHost& host, PathAnswer answer) {
    finish_panel(host, std::move(answer),
                 [](OfficeHost& h, const fs::path& path) { open::open_path(h, path, ""); });
}

void finish_copy_panel(OfficeHost& host, PathAnswer answer) {
    finish_panel(host, std::move(answer),
                 [](OfficeHost& h, const fs::path& path) { open::open_copy_of(h, path); });
}

}  // namespace vorn_office::close
