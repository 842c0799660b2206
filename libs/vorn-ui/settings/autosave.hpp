#pragma once
// Whether documents save themselves: the boolean "autosave" of the app's own settings file, written at once
// on every change (a toggle overtaken before its write started leaves the write to the newer one).
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "vorn-base/app_kind.hpp"

namespace vorn_ui::settings::autosave {

class Autosave : public QObject {
    Q_OBJECT
  public:
    std::optional<std::filesystem::path> path;  // the app's own file; none when it cannot be named
    std::uint64_t revision = 0;
    bool enabled = false;

  Q_SIGNALS:
    void changed();
};

// Loads the setting; a problem becomes an "autosave" entry of `unreadable` and the setting is off.
void load_autosave(vorn::AppKind app);
// The state; stops the program when load_autosave has not run.
Autosave& autosave();
void set_autosave(bool enabled);
bool autosave_enabled();

}  // namespace vorn_ui::settings::autosave
