#pragma once
// The app's recovery limits as the settings window changes them: the process-wide `Limiting` state (a value
// still being saved wins over the file, and a failed save stays shown in later windows) and the save itself.
#include <QObject>

#include <optional>

#include "vorn-base/app_kind.hpp"
#include "vorn-ui/settings/window.hpp"

namespace vorn_ui::settings::storage {

using window::RecoveryLimits;

class Limiting : public QObject {
  public:
    std::optional<RecoveryLimits> pending;  // saving, or failed last
    std::optional<QString> save_failed;     // the full text of the last failed save
    window::Ticket ticket = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// Created on first use; lives as long as the process.
Limiting& limiting();

// Writes the app's "recovery" as {"keep", "megabytes"}, unless the counter has moved past `ticket` once the
// file lock is held (then nothing is written and the result is false).
vorn::Result<bool> save_recovery_limits(vorn::AppKind app, RecoveryLimits limits,
                                        const window::Ticket& counter, std::uint64_t ticket);

RecoveryLimits keep_change(RecoveryLimits limits, std::uint64_t keep);
RecoveryLimits space_change(RecoveryLimits limits, std::uint64_t megabytes);

// A chosen option's value: an optional "+", then decimal digits, within 64 bits.
std::optional<std::uint64_t> option_number(std::string_view text);

// "{size} KB" with the size in KiB rounded up.
std::uint64_t kib_rounded_up(std::uint64_t bytes);

}  // namespace vorn_ui::settings::storage
