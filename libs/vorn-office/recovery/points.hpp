#pragma once
// Recovery points of the open tabs: a timer tick finds the tabs with unsaved changes whose document moved
// since their last point and has the engine write a copy of each; the file layer stores it in the tab's
// points folder. The tick also runs the engine-alive check, shows once that recovery is off, retries a
// failed index write and hands the last run's entries to the reopen.
//
//   start_recovery_timer(host);     // the window's set-up: first tick after 2 s, then every 10 s
//   recover_due_tabs(host);         // one tick (tests call it directly)
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-office/lib/host.hpp"
#include "vorn-office/recovery/store.hpp"

namespace vorn_office::recover {

// What one point job needs, captured on the UI thread.
struct PointJob {
    std::filesystem::path temp_file;  // work folder / "recovery.{format}"
    std::string format;
    std::filesystem::path points_folder;
    bool sealed = false;
    vorn::AppKind app = vorn::AppKind::Doc;
    vorn_lok::client::DocHandle handle;
    std::uint64_t tab_id = 0;
    std::uint64_t revision = 0;
};

// The tabs due for a point, in tab order, as (tab id, view revision).
std::vector<std::pair<std::uint64_t, std::uint64_t>> due_tabs(const OfficeState& state);

// One recovery tick on the UI thread.
void recover_due_tabs(OfficeHost& host);

// The background body of one point; the caller holds "the worker lock".
vorn::Status take_recovery_point(vorn_lok::client::EngineClient& client, const PointJob& job);

// Local time as "%Y-%m-%d %H:%M".
std::string time_text(PointTime time);

// The window's recovery timer: the first tick 2 s after it starts, then one every 10 s, while the host lives.
class RecoveryTimer : public QObject {
    Q_OBJECT
  public:
    explicit RecoveryTimer(OfficeHost& host);

  private:
    void fire();
    QPointer<OfficeHost> host_;
    QTimer timer_;
};
RecoveryTimer* start_recovery_timer(OfficeHost& host);

}  // namespace vorn_office::recover
