#pragma once
// Engine loss and restart. The engine-alive check notices a worker process that has ended and records why
// (the banner shows it); the banner's "Reopen documents" starts a new worker inside the same worker lock and
// brings the documents back: saved tabs from their files, unsaved ones from their newest recovery point.
//
//   check_engine_stopped(host);        // every recovery tick, and after a view reports an engine failure
//   reopen_after_engine_stop(host);    // the banner's button
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office::lok {

// Only an ended worker process counts: a request that failed while the worker runs records nothing, and
// then `still_running` (when given) runs in the window, unless a stop was recorded meanwhile. Returns at
// once; the exit status is read on the engine pool under the worker lock.
void check_engine_stopped(OfficeHost& host, std::function<void(OfficeHost&)> still_running = {});

// The restart the banner asks for. Returns at once; nothing happens unless a stop is recorded.
void reopen_after_engine_stop(OfficeHost& host);

// What the restart keeps of one tab, in tab order.
struct TabSnapshot {
    std::string display_name;
    std::optional<std::filesystem::path> path;  // absent for an untitled work copy
    std::uint64_t tab_id = 0;
    bool unsaved = false;  // the opposite of the close flow's "looks saved"
};
std::vector<TabSnapshot> tab_snapshots(const OfficeState& state);

// The restart job's body, with the worker lock held by the caller: the ended client's author goes to a new,
// checked worker, which then takes the ended client's place. On an error the ended client stays in place.
vorn::Status restart_engine(std::unique_ptr<vorn_lok::client::EngineClient>& client, vorn::AppKind app);

}  // namespace vorn_office::lok
