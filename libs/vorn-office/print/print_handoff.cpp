#include "vorn-office/print/print_handoff.hpp"

#include <fmt/format.h>

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <system_error>
#include <utility>

#include "vorn-ipc/file_url.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/print/linux/portal.hpp"

namespace vorn_office {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using vorn_platform::print::linux::PortalPrint;

constexpr std::string_view kTarget = "vorn_office";

namespace {

// Takes the copy and its folder away once the portal has answered; what stays is only logged.
void remove_print_copy(const fs::path& pdf) {
    std::error_code ec;
    if (!fs::remove(pdf, ec)) {
        log::error(kTarget, "office: the print copy {} stays: {}", pdf.string(),
                   vorn::Error::from_errno(ec ? ec.value() : ENOENT).message);
        return;
    }
    if (fs::remove(pdf.parent_path(), ec); ec)
        log::error(kTarget, "office: the print copy {} stays: {}", pdf.parent_path().string(),
                   vorn::Error::from_errno(ec.value()).message);
}

// The print task: the portal works on its own thread and answers on the UI thread; the window may have gone
// by then, the copy is removed all the same.
void start_print_task(OfficeHost& host, const fs::path& pdf) {
    QPointer<OfficeHost> weak(&host);
    auto* job = new PortalPrint(pdf.string(), qApp);
    QObject::connect(job, &PortalPrint::finished, job, [job, weak, pdf] {
        vorn::Result<bool> outcome =
            vorn::fail(vorn::Error::other("the print thread ended without an answer"));
        if (job->result()) outcome = *job->result();
        job->deleteLater();
        remove_print_copy(pdf);
        if (outcome) {
            log::info(kTarget, "office: print done, printed {}", *outcome);
            return;
        }
        const std::string error = outcome.error().message;
        auto shown = with_docs_window(weak, [&](OfficeHost& h) {
            log::error(kTarget, "office: the print portal failed: {}", error);
            print_failed_toast(h, office_text("office.print.why.portal").toStdString());
        });
        if (!shown) log::error(kTarget, "office: printing failed after its window closed: {}", error);
    });
}

}  // namespace

vorn::Result<fs::path> new_print_copy(const fs::path& work_folder) {
    static std::atomic<std::uint64_t> next{0};
    for (;;) {
        const fs::path folder = work_folder / fmt::format("print-{}", next.fetch_add(1));
        std::error_code ec;
        if (!fs::create_directory(folder, ec)) {
            if (ec) return vorn::fail(vorn::Error::from_errno(ec.value(), folder.string()));
            continue;  // left by an earlier print of this run
        }
        // A copy of a password-protected document is as private as the document.
        fs::permissions(folder, fs::perms::owner_all, ec);
        if (ec) return vorn::fail(vorn::Error::from_errno(ec.value(), folder.string()));
        return folder / "print.pdf";
    }
}

void print_tab(OfficeHost& host, std::uint64_t tab_id, const PrintExport& options) {
    if (!find_tab(host.office(), tab_id)) return;
    auto pdf = new_print_copy(host.office().work_folder);
    if (!pdf) return print_result_continuation(host, {}, vorn::fail(pdf.error()));
    spawn_tab_job(
        host, tab_id,
        [url = vorn_ipc::file_url(*pdf), options](vorn_lok::client::EngineClient& client,
                                                  const vorn_lok::client::DocHandle& handle) {
            return handle.export_pdf(client, url, options.pages, options.comments_in_margin,
                                     options.tracked_changes, false);
        },
        [pdf = *pdf](OfficeHost& h, vorn::Status exported) { print_result_continuation(h, pdf, exported); });
}

void print_result_continuation(OfficeHost& host, const fs::path& pdf, const vorn::Status& exported) {
    // The engine's or the bus's words go to the log; the person reads what failed and what to do.
    if (!exported) {
        log::error(kTarget, "office: the print copy was not written: {}", exported.error().message);
        return print_failed_toast(host, office_text("office.print.why.export").toStdString());
    }
    start_print_task(host, pdf);
}

void print_failed_toast(OfficeHost& host, const std::string& error) {
    show_office_toast(host, office_text("office.print.failed", {{"error", error}}), ToastKind::Error);
}

}  // namespace vorn_office
