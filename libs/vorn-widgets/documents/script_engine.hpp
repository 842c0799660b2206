#pragma once
// One JavaScript bundle of the kit (assets/scripts/) run by its own QJSEngine on a thread of its own: an
// engine belongs to the thread that made it, so every call is queued to that thread and answered through a
// future. Results are kept by input, so equal calls share one run.
//
//     QFuture<vorn::Result<std::string>> tree = markdown_engine().call("vornMarkdown", {text});
//
// The engine starts (and loads its bundle) at its first call, or earlier through start(); it stops with the
// application.
#include <QFuture>
#include <QObject>
#include <QThread>

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_widgets::documents {

class ScriptWorker;

class ScriptEngine : public QObject {
  public:
    // `name` names the thread and the errors ("markdown engine"); `bundle` is the embedded asset path.
    ScriptEngine(std::string name, std::string bundle, QObject* parent = nullptr);
    ~ScriptEngine() override;

    // Loads the bundle on the engine's thread unless that has been asked already; the future ends when it
    // has loaded (or failed to).
    QFuture<vorn::Status> start();
    // `function(args…)` of the bundle's globals, its text answer, or the script's error.
    QFuture<vorn::Result<std::string>> call(const std::string& function, std::vector<std::string> args);
    // Milliseconds the load took (engine made and bundle evaluated), once it has.
    std::optional<double> start_ms() const;
    // How many calls have gone to the engine (equal calls answered from the kept results do not count; a
    // failed call is not kept).
    std::uint64_t runs() const;

    const std::string& name() const { return name_; }

  private:
    std::string name_;
    std::string bundle_;
    QThread thread_;
    ScriptWorker* worker_ = nullptr;
    std::optional<QFuture<vorn::Status>> started_;

    mutable std::mutex mutex_;
    // Most recently asked first; bounded so a long session does not keep every text it ever parsed.
    std::list<std::pair<std::string, QFuture<vorn::Result<std::string>>>> cache_;
    std::uint64_t runs_ = 0;
};

// The kit's three engines, made with the application as their parent at first use.
ScriptEngine& markdown_engine();
ScriptEngine& tex_engine();
ScriptEngine& mermaid_engine();
// Ends the three engines once their running script is done; the next use starts new ones. A program whose
// application is never deleted (a test program) calls it before it ends, so no script runs into exit.
void stop_script_engines();

}  // namespace vorn_widgets::documents
