#pragma once
// The release check of a copy that runs from its own application bundle: the check at launch (when the
// settings allow) and on request, the banner of an offered release, its verified download into `updates`,
// and the installer process started when the app quits.
//
//   vorn_ui::updates::init_updates(vorn::AppKind::Doc, shared.check_updates);  // after settings and locale
//   if (auto* u = vorn_ui::updates::updates()) root->connect(u, &Updates::notice, ...);
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "vorn-base/app_kind.hpp"
#include "vorn-platform/update.hpp"

class QWidget;

namespace vorn_ui::updates {

using ReleaseOffer = vorn_platform::update::UpdateOffer;

// This build's version.
inline constexpr std::string_view kBuildVersion = "0.1.8";

struct Offered {};
struct Fetching {
    float fraction = 0;  // 0..1; 0 while the total is unknown
};
struct Fetched {
    std::filesystem::path path;
};
using UpdateStage = std::variant<Offered, Fetching, Fetched>;

struct Offer {
    ReleaseOffer release;
    UpdateStage stage;
};

class Updates : public QObject {
    Q_OBJECT
  public:
    Updates(std::filesystem::path bundle, std::optional<std::string> failure_note, vorn::AppKind kind);

    const std::filesystem::path& bundle() const { return bundle_; }
    const std::optional<Offer>& offer() const { return offer_; }
    bool dismissed() const { return dismissed_; }
    const std::optional<std::filesystem::path>& install_on_quit() const { return install_on_quit_; }
    // The note of the last failed install, taken out once by the root view.
    std::optional<std::string> take_failure_note();

    void start_check(bool manual);
    void start_download();
    void dismiss();
    void restart_to_install();
    // The app-quit hook: starts the installer when a restart asked for one.
    void start_installer();
    // A quit that was to install ended without quitting.
    void drop_pending_install();

    // The banner ("update-banner") for this entity's state, or none when nothing is offered or it was put
    // away; rebuilt by the owner on `changed`.
    QWidget* banner(QWidget* parent);

  Q_SIGNALS:
    void changed();
    // A manual check found nothing newer (no text), or a failure to show (a manual check, a download).
    void notice(std::optional<QString> failure);

  private:
    void offer_release(ReleaseOffer release);

    std::filesystem::path bundle_;
    std::optional<std::string> failure_note_;
    std::optional<Offer> offer_;
    std::optional<std::filesystem::path> install_on_quit_;
    bool dismissed_ = false;
    vorn::AppKind kind_;
};

// The live entity, or null when updates do not apply to this copy.
Updates* updates();

// Creates the entity when the copy runs from a bundle no package manager owns, and checks at once when
// `check_at_launch`.
void init_updates(vorn::AppKind kind, bool check_at_launch);
// The handler of office::CheckForUpdates.
void check_updates_now();
// The office close flows' call when a quit ends without quitting.
void quit_stopped();

// Installer mode (`--vorn-install-update FILE BUNDLE PID`): (true, status) when the command line asks for it.
std::pair<bool, int> run_update_installer(vorn::AppKind kind, int argc, char** argv);
// `updates/failed.txt` in the app folder holds `error`.
vorn::Status write_failure_note(std::string_view error, const std::filesystem::path& app_folder);

namespace testing {
// The bundle folder that init_updates finds (the test binary is never in a bundle), and the program that the
// installer start runs (the test binary would run its tests).
inline std::optional<std::filesystem::path> (*bundle_dir)() = nullptr;
inline std::optional<std::filesystem::path> (*executable)() = nullptr;
}  // namespace testing

}  // namespace vorn_ui::updates
