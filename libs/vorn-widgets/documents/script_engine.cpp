/*
 * Keeps one JavaScript engine per bundle on its own thread and hands text answers back as futures.
 * The outer object runs on the callers' threads: it looks in a cache of futures and, on a miss,
 * queues a lambda to the worker, which loads the bundle if needed and runs the function. Both
 * sides meet only through queued lambdas, shared promises and a few fields under locks. The
 * accessors at the end create one engine per bundle lazily and can be used again after the engines
 * were stopped.
 */
#include "vorn-widgets/documents/script_engine.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>

#include <fmt/format.h>

#include <memory>

#include "vorn-base/contract.hpp"
#include "vorn-widgets/assets.hpp"

namespace vorn_widgets::documents {

namespace {
// Counts entries, not bytes: the 65th distinct call drops the one asked longest ago.
constexpr std::size_t cache_capacity = 64;

// The bundles are minified library code: the engine's compile notes on them ("used before its
// declaration", thousands for the Mermaid bundle) say nothing to a user and would flood the log.
QLoggingCategory::CategoryFilter previous_filter = nullptr;

// The filter is process-wide, so the earlier one runs first and its decisions stand for the other
// categories. The null check matters during installation too: Qt passes existing categories to the
// new filter before the old one has been stored.
void quiet_compiler_notes(QLoggingCategory* category) {
    if (previous_filter) previous_filter(category);
    if (std::string_view(category->categoryName()) == "qt.qml.compiler") {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
    }
}

QString qstring(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

// Lives on the engine's thread; everything it touches is touched only there.
class ScriptWorker : public QObject {
  public:
    ScriptWorker(std::string name, std::string bundle) : name_(std::move(name)), bundle_(std::move(bundle)) {}

    // The outcome is stored whether good or bad, so a bundle that failed once gives the same error
    // to later calls without being evaluated again. The lock is taken only to write the time, so
    // readers never wait for an evaluation.
    vorn::Status load() {
        if (loaded_) return *loaded_;
        QElapsedTimer timer;
        timer.start();
        loaded_ = evaluate();
        std::lock_guard lock(mutex);
        start_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        return *loaded_;
    }

    vorn::Result<std::string> call(const std::string& function, const std::vector<std::string>& args) {
        if (auto status = load(); !status) return std::unexpected(status.error());
        QJSValue fn = engine_->globalObject().property(qstring(function));
        if (!fn.isCallable())
            return std::unexpected(
                vorn::Error::other(fmt::format("{}: the bundle has no {}", name_, function)));
        QJSValueList list;
        for (const std::string& a : args) list << QJSValue(qstring(a));
        const QJSValue out = fn.call(list);
        // An exception thrown by the script comes back from QJSValue::call as an error value, so
        // this is where throws turn into results.
        if (out.isError())
            return std::unexpected(vorn::Error::other(
                fmt::format("{}: {} failed: {}", name_, function, out.toString().toStdString())));
        return out.toString().toStdString();
    }

    std::mutex mutex;
    std::optional<double> start_ms;

  private:
    vorn::Status evaluate() {
        const AssetEntry* entry = Assets::entry(bundle_);
        if (!entry)
            return std::unexpected(
                vorn::Error(vorn::ErrorKind::NotFound, fmt::format("{}: no bundled {}", name_, bundle_)));
        // Made here and not in the constructor, which still runs on the creating thread.
        engine_ = std::make_unique<QJSEngine>();
        const auto* bytes = reinterpret_cast<const char*>(entry->bytes.data());
        const QJSValue result = engine_->evaluate(
            QString::fromUtf8(bytes, static_cast<qsizetype>(entry->bytes.size())), qstring(bundle_));
        if (result.isError())
            return std::unexpected(vorn::Error::invalid_data(
                fmt::format("{}: {} did not load: {} (line {})", name_, bundle_,
                            result.toString().toStdString(), result.property("lineNumber").toInt())));
        return {};
    }

    std::string name_;
    std::string bundle_;
    std::unique_ptr<QJSEngine> engine_;
    std::optional<vorn::Status> loaded_;
};

ScriptEngine::ScriptEngine(std::string name, std::string bundle, QObject* parent)
    : QObject(parent), name_(std::move(name)), bundle_(std::move(bundle)) {
    // A second installation would get this same filter back as the previous one, and the filter
    // would then call itself without end.
    static std::once_flag quiet;
    std::call_once(quiet, [] { previous_filter = QLoggingCategory::installFilter(quiet_compiler_notes); });
    // Has no parent, because Qt refuses to move an object with a parent to another thread.
    worker_ = new ScriptWorker(name_, bundle_);
    worker_->moveToThread(&thread_);
    // The engine is made and freed on its own thread; `finished` is emitted there.
    connect(
        &thread_, &QThread::finished, worker_, [w = worker_] { delete w; }, Qt::DirectConnection);
    thread_.setObjectName(qstring(name_));
    // The JavaScript engine keeps its stack on this thread; give it room for deep markdown nesting.
    thread_.setStackSize(16u * 1024u * 1024u);
    thread_.start();
}

// A running script is finished first, since quitting only ends the event loop between events. The
// wait then lasts until the worker has been deleted.
ScriptEngine::~ScriptEngine() {
    thread_.quit();
    thread_.wait();
}

QFuture<vorn::Status> ScriptEngine::start() {
    std::lock_guard lock(mutex_);
    if (started_) return *started_;
    auto promise = std::make_shared<QPromise<vorn::Status>>();
    started_ = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        worker_,
        [w = worker_, promise] {
            promise->addResult(w->load());
            promise->finish();
        },
        Qt::QueuedConnection);
    return *started_;
}

QFuture<vorn::Result<std::string>> ScriptEngine::call(const std::string& function,
                                                      std::vector<std::string> args) {
    // Stays ahead of the lock below: start() takes the same non-recursive mutex.
    start();
    std::string key = function;
    for (const std::string& a : args) {
        // The separator keeps argument borders in the key; without it {"ab", "c"} and {"a", "bc"}
        // would share an answer.
        key.push_back('\0');
        key += a;
    }
    std::lock_guard lock(mutex_);
    // An unfinished future counts as a hit, so equal calls made while the first still runs wait
    // for that one run.
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first != key) continue;
        // A call that failed is not kept: the next equal call runs again.
        if (const auto& kept = it->second; kept.isFinished() && (kept.resultCount() == 0 || !kept.result())) {
            cache_.erase(it);
            break;
        }
        cache_.splice(cache_.begin(), cache_, it);
        return cache_.front().second;
    }
    auto promise = std::make_shared<QPromise<vorn::Result<std::string>>>();
    QFuture<vorn::Result<std::string>> future = promise->future();
    promise->start();
    // The function name is captured by copy because the caller's string may be gone when the
    // worker gets to it. The arguments can be moved, as the key is already built.
    QMetaObject::invokeMethod(
        worker_,
        [w = worker_, promise, function, args = std::move(args)] {
            promise->addResult(w->call(function, args));
            promise->finish();
        },
        Qt::QueuedConnection);
    ++runs_;
    cache_.emplace_front(std::move(key), future);
    // Drops only the kept copy of the future; a caller still holding one gets its answer.
    if (cache_.size() > cache_capacity) cache_.pop_back();
    return future;
}

std::optional<double> ScriptEngine::start_ms() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->start_ms;
}

std::uint64_t ScriptEngine::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

namespace {
// A slot empties when its application is gone, so a later application gets engines of its own.
ScriptEngine& engine(QPointer<ScriptEngine>& slot, const char* name, const char* bundle) {
    // One mutex for all slots, so two threads asking at once cannot both fill the same slot.
    static std::mutex made;
    std::lock_guard lock(made);
    if (!slot) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) vorn::contract_stop("the script engines need the application");
        // The engines are children of the application, so they are made on its thread, also when a
        // background job asks first.
        auto make = [&] { slot = new ScriptEngine(name, bundle, app); };
        // A blocking queued call to the current thread would deadlock, hence the direct branch.
        // Blocking in the other case keeps the captured references valid until the engine is made.
        if (QThread::currentThread() == app->thread())
            make();
        else
            QMetaObject::invokeMethod(app, make, Qt::BlockingQueuedConnection);
    }
    return *slot;
}
}  // namespace

namespace {
QPointer<ScriptEngine> markdown_slot;
QPointer<ScriptEngine> tex_slot;
QPointer<ScriptEngine> mermaid_slot;
}  // namespace

ScriptEngine& markdown_engine() { return engine(markdown_slot, "markdown engine", "scripts/markdown.js"); }
ScriptEngine& tex_engine() { return engine(tex_slot, "tex engine", "scripts/tex.js"); }
ScriptEngine& mermaid_engine() { return engine(mermaid_slot, "mermaid engine", "scripts/mermaid.js"); }

void stop_script_engines() {
    // Deleting an engine clears its QPointer, which is what lets the next use build a new one; a
    // slot never used holds null and is skipped by delete.
    for (QPointer<ScriptEngine>* slot : {&markdown_slot, &tex_slot, &mermaid_slot}) delete slot->data();
}

}  // namespace vorn_widgets::documents
