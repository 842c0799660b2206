/*
 * Pushes a toast whose action opens the file, and does the opening off the calling thread.
 * show_toast ties the action to open_output_task, which chooses between the PDF app and the system
 * opener on the pool, then reports a failure through the application object. The root travels as a
 * guarded pointer, since the task may finish after it is gone.
 */
#include "vorn-ui/shell/output_toast.hpp"

#include <algorithm>
#include <cctype>

#include <QCoreApplication>

#include "vorn-platform/apps.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/shell/root.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_ui::shell::root {

bool opens_in_pdf_app(const std::filesystem::path& output, bool pdf_app_installed) {
    std::string ext = output.extension().string();
    // The unsigned char parameter matters: tolower is undefined for a negative char, which a
    // non-ASCII name can hold. "Report.PDF" gives ".PDF" and then ".pdf", while "a.pdf.zip" gives
    // ".zip" and does not match.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".pdf" && pdf_app_installed;
}

void show_toast(Root& root, const QString& message, int kind, const std::filesystem::path& output) {
    QPointer<Root> weak(&root);
    root.toaster()->push(
        {.duration = kToastLife,
         .message = message,
         .action = vorn_widgets::feedback::ToastAction{vorn_widgets::i18n::tr("toast.open"),
                                                       [output, weak] { open_output_task(output, weak); }},
         .kind = toast_kind(kind)});
}

void open_output_task(std::filesystem::path output, QPointer<Root> root) {
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [output] {
                       // Asked when the task runs, so an app installed after the toast appeared
                       // still counts.
                       if (opens_in_pdf_app(output, vorn_platform::apps::app_installed(vorn::AppKind::Pdf)))
                           return vorn_platform::apps::launch_sibling_app(vorn::AppKind::Pdf,
                                                                          {output.string()});
                       return vorn_platform::apps::open_with_system(output);
                   })
        .then(
            qApp,
            [root](QObject*, vorn::Status opened) {
                // The callback is bound to the application, not the root, so a failure is logged
                // even when no root is left to show it.
                if (opened) return;
                vorn_platform::logging::error("vorn_ui::shell::root", "apps: the output did not open: {}",
                                              opened.error().message);
                if (root)
                    root->push_toast(
                        vorn_widgets::i18n::tr("toast.open_failed", {{"error", opened.error().message}}), 3);
            },
            [] {});
}

}  // namespace vorn_ui::shell::root
