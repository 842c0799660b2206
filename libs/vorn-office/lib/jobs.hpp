#pragma once
// Background work of the office flows and the return to the window. A tab job runs its step on the window's
// engine pool under "the worker lock" and comes back to the host; a result whose host, window or
// application is gone is dropped with an error line, never applied.
//
//   spawn_tab_job(host, tab_id,
//       [](vorn_lok::client::EngineClient& client, const vorn_lok::client::DocHandle& doc) {
//           return doc.command_values(client, ".uno:Undo");
//       },
//       [tab_id](OfficeHost& host, vorn::Result<std::string> undo) {
//           auto* tab = find_tab(host.office(), tab_id);
//           if (!tab) return log("office: tab {} closed during …");   // each flow logs its own line
//           ...
//       });
#include <QCoreApplication>
#include <QPointer>

#include <cstdint>
#include <expected>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-office/lib/host.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_office {

// Why a result could not come back: "entity released", "the documents have no window", "app was released",
// "app is quitting" or "window not found".
struct Reentry {
    std::string error;
};

// True from the application's aboutToQuit on (the hook is installed by the first job).
bool app_quitting();

// Runs `step(host)` inside the window on the UI thread, or the reason it cannot.
template <class F>
auto with_docs_window(const QPointer<OfficeHost>& host, F&& step)
    -> std::expected<std::invoke_result_t<F, OfficeHost&>, Reentry>;

// Logs a failed re-entry at error level with the place the task was spawned.
void log_reentry_failure(const Reentry& failure, const std::source_location& spawned);

// Engine work on one tab's document. Does nothing, and logs nothing, when no tab has the id. The step runs
// with the locked client and the tab's DocHandle, never touches the state, and must not wait for the UI
// thread; the continuation runs in the window with the step's result.
template <class Step, class Continuation>
void spawn_tab_job(OfficeHost& host, std::uint64_t tab_id, Step step, Continuation continuation,
                   std::source_location spawned = std::source_location::current());

// Engine work under "the worker lock" that belongs to no tab (a load, a document close), with the same
// return to the window.
template <class Step, class Continuation>
void spawn_engine_job(OfficeHost& host, Step step, Continuation continuation,
                      std::source_location spawned = std::source_location::current());

// The same, for work whose result still matters when the window has gone: `window_gone(result)` runs on the
// UI thread after the failed re-entry is logged.
template <class Step, class Continuation, class WindowGone>
void spawn_engine_job_or_else(OfficeHost& host, Step step, Continuation continuation, WindowGone window_gone,
                              std::source_location spawned = std::source_location::current());

// ---- implementation

namespace detail {
std::optional<Reentry> reentry_refused(const QPointer<OfficeHost>& host);
QThreadPool& engine_pool(OfficeHost& host);
}  // namespace detail

template <class F>
auto with_docs_window(const QPointer<OfficeHost>& host, F&& step)
    -> std::expected<std::invoke_result_t<F, OfficeHost&>, Reentry> {
    using R = std::invoke_result_t<F, OfficeHost&>;
    if (auto refused = detail::reentry_refused(host)) return std::unexpected(std::move(*refused));
    if constexpr (std::is_void_v<R>) {
        step(*host);
        return {};
    } else {
        return step(*host);
    }
}

template <class Step, class Continuation, class WindowGone>
void spawn_engine_job_or_else(OfficeHost& host, Step step, Continuation continuation, WindowGone window_gone,
                              std::source_location spawned) {
    auto lock = host.office().worker;
    QPointer<OfficeHost> weak(&host);
    using R = std::invoke_result_t<Step&, vorn_lok::client::EngineClient&>;
    vorn_qt::spawn(detail::engine_pool(host),
                   [lock, step = std::move(step)]() mutable -> R {
                       return lock->with([&](auto& client) -> R { return step(*client); });
                   })
        .then(
            qApp,
            [weak, spawned, continuation = std::move(continuation), window_gone = std::move(window_gone)](
                auto*, R result) mutable {
                auto back =
                    with_docs_window(weak, [&](OfficeHost& h) { continuation(h, std::move(result)); });
                if (back) return;
                log_reentry_failure(back.error(), spawned);
                window_gone(std::move(result));
            },
            [spawned] { log_reentry_failure({"app was released"}, spawned); });
}

template <class Step, class Continuation>
void spawn_engine_job(OfficeHost& host, Step step, Continuation continuation, std::source_location spawned) {
    spawn_engine_job_or_else(
        host, std::move(step), std::move(continuation), [](auto&&) {}, spawned);
}

template <class Step, class Continuation>
void spawn_tab_job(OfficeHost& host, std::uint64_t tab_id, Step step, Continuation continuation,
                   std::source_location spawned) {
    const DocumentTab* tab = find_tab(host.office(), tab_id);
    if (!tab) return;
    if (!tab->view) vorn::contract_stop("a DocumentTab has no LokView");
    vorn_lok::client::DocHandle handle = tab->view->handle();
    spawn_engine_job(
        host,
        [handle, step = std::move(step)](vorn_lok::client::EngineClient& client) mutable {
            return step(client, handle);
        },
        std::move(continuation), spawned);
}

}  // namespace vorn_office
