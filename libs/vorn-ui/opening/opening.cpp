#include "vorn-ui/opening/opening.hpp"

#include <QApplication>
#include <QFileOpenEvent>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_ui::opening {

namespace door = vorn_platform::instance::door;

namespace {

constexpr std::string_view kTarget = "vorn_ui::opening";

}  // namespace

class HandOverChannel {
  public:
    HandOverChannel(std::function<void()> wake, std::chrono::milliseconds limit)
        : wake_(std::move(wake)), limit_(limit) {}

    bool send(std::vector<Path> paths) {
        auto reply = std::make_shared<Reply>();
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            waiting_.push_back({std::move(paths), reply});
        }
        wake_();
        std::unique_lock lock(mutex_);
        // A yes would promise files that an app quitting before its busy UI thread is free never opens. The
        // caller hears no, so the list is withdrawn first: a file it was told was not taken never opens
        // later.
        if (!replied_.wait_for(lock, limit_, [&] { return reply->answer.has_value(); })) {
            std::erase_if(waiting_, [&](const Waiting& w) { return w.reply == reply; });
            return false;
        }
        return *reply->answer;
    }
    // Every waiting list, oldest first; each caller that still waits hears yes.
    std::vector<std::vector<Path>> take() {
        std::vector<std::vector<Path>> lists;
        {
            std::lock_guard lock(mutex_);
            for (auto& w : waiting_) {
                lists.push_back(std::move(w.paths));
                w.reply->answer = true;
            }
            waiting_.clear();
        }
        replied_.notify_all();
        return lists;
    }
    // Without a main window: every waiting list is dropped and its caller hears no; how many there were.
    std::size_t refuse() {
        std::size_t refused = 0;
        {
            std::lock_guard lock(mutex_);
            for (auto& w : waiting_) w.reply->answer = false;
            refused = waiting_.size();
            waiting_.clear();
        }
        replied_.notify_all();
        return refused;
    }
    // The app quits: waiting lists are dropped and every hand-over from now on refused.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            for (auto& w : waiting_) w.reply->answer = false;
            waiting_.clear();
        }
        replied_.notify_all();
    }

  private:
    struct Reply {
        std::optional<bool> answer;
    };
    struct Waiting {
        std::vector<Path> paths;
        std::shared_ptr<Reply> reply;
    };
    std::function<void()> wake_;
    std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable replied_;
    std::deque<Waiting> waiting_;
    bool closed_ = false;
};

class OpenPaths : public QObject {
  public:
    // Every producer runs on the UI thread. A path given to a listening handler opens before the UI thread
    // takes its next event: a hand-over is answered only then, so the keys typed once the other copy has
    // its answer find the window showing the file that opens.
    void push(Path path) {
        waiting_.push_back(std::move(path));
        if (handler_ && !draining_) drain();
    }
    std::vector<Path> take_waiting() {
        std::vector<Path> out(waiting_.begin(), waiting_.end());
        waiting_.clear();
        return out;
    }
    void listen(std::function<void(const Path&)> handler) {
        handler_ = std::move(handler);
        if (!waiting_.empty()) {
            draining_ = true;
            QMetaObject::invokeMethod(
                this, [this] { drain(); }, Qt::QueuedConnection);
        }
    }

  private:
    // A handler that opens another path meanwhile adds it to the list being drained.
    void drain() {
        draining_ = true;
        while (!waiting_.empty()) {
            Path p = std::move(waiting_.front());
            waiting_.pop_front();
            handler_(p);
        }
        draining_ = false;
    }

    std::deque<Path> waiting_;
    std::function<void(const Path&)> handler_;
    bool draining_ = false;
};

namespace {

// `Asked`: the receiver from the end of launch until on_open takes it.
std::shared_ptr<OpenPaths>& asked() {
    static std::shared_ptr<OpenPaths> receiver;
    return receiver;
}
bool& listened() {
    static bool once = false;
    return once;
}

// The desktop's open requests, as Qt delivers them.
class OpenRequests : public QObject {
  public:
    explicit OpenRequests(OpenSender sender) : sender_(std::move(sender)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FileOpen) return false;
        const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
        if (auto path = file_url_to_path(url.toString(QUrl::FullyEncoded).toStdString())) {
            vorn_platform::logging::info(kTarget, "run: the system asks to open a file");
            sender_.send(*path);
        } else {
            vorn_platform::logging::warn(kTarget, "run: not a file URL, ignored");
        }
        return true;
    }

  private:
    OpenSender sender_;
};

// The relay on the UI thread: woken from a caller's thread, it takes every queued hand-over.
class Relay : public QObject {
  public:
    Relay(RelayEnds ends, QWidget* window) : ends_(std::move(ends)), window_(window) {}
    void relay() {
        if (!window_) {
            for (std::size_t n = ends_.hand_overs->refuse(); n > 0; --n)
                vorn_platform::logging::warn(kTarget,
                                             "run: the main window is gone, so a hand-over is refused: {}",
                                             "window not found");
            return;
        }
        auto lists = ends_.hand_overs->take();
        if (lists.empty()) return;
        window_->show();
        window_->raise();
        window_->activateWindow();
        for (auto& list : lists)
            for (auto& path : list) ends_.sender.send(std::move(path));
    }

  private:
    RelayEnds ends_;
    QPointer<QWidget> window_;
};

// The wake of the hand-over queue reaches the relay once it exists.
QPointer<Relay>& relay_slot() {
    static QPointer<Relay> relay;
    return relay;
}

}  // namespace

void OpenSender::send(Path path) const {
    if (channel) channel->push(std::move(path));
}

vorn::Result<DoorEnds> open_door_listener(const std::vector<Path>& launch_files, door::Door door,
                                          std::chrono::milliseconds hand_over_limit) {
    auto channel = std::make_shared<OpenPaths>();
    for (const auto& f : launch_files) channel->push(f);
    auto hand_overs = std::make_shared<HandOverChannel>(
        [] {
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    if (auto* r = relay_slot().data()) r->relay();
                },
                Qt::QueuedConnection);
        },
        hand_over_limit);
    // The door's threads hold the channel for the life of the process.
    if (auto listening = door::start_door_listener(
            std::move(door),
            [hand_overs](std::vector<Path> paths) { return take_hand_over(*hand_overs, std::move(paths)); });
        !listening)
        return vorn::fail(listening.error());
    OpenSender sender{channel};
    auto* requests = new OpenRequests(sender);
    requests->setParent(qApp);
    qApp->installEventFilter(requests);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [hand_overs] { hand_overs->close(); });
    return DoorEnds{hand_overs, sender, channel};
}

RelayEnds take_open_receiver(DoorEnds ends) {
    asked() = std::move(ends.receiver);
    return RelayEnds{std::move(ends.hand_overs), std::move(ends.sender)};
}

std::vector<Path> launch_files() {
    if (!asked()) vorn::contract_stop("launch_files comes before on_open");
    return asked()->take_waiting();
}

void on_open(std::function<void(const Path&)> handler) {
    if (!asked() || listened()) vorn::contract_stop("on_open runs once per app");
    listened() = true;
    auto receiver = std::move(asked());
    asked().reset();
    // The receiver lives on, for the rest of the process, as the task that hands each path to the handler.
    // Volatile: the store must stay, for the leak check to find the task from here.
    static std::shared_ptr<OpenPaths>* volatile task = nullptr;
    task = new std::shared_ptr<OpenPaths>(std::move(receiver));
    (*task)->listen(std::move(handler));
}

void start_hand_over_relay(RelayEnds ends, QWidget* main_window) {
    auto* relay = new Relay(std::move(ends), main_window);
    relay->setParent(qApp);
    relay_slot() = relay;
    // Callers that came while the window was being built are waiting.
    relay->relay();
}

bool take_hand_over(HandOverChannel& channel, std::vector<Path> paths) {
    return channel.send(std::move(paths));
}

void reset_for_tests() {
    asked().reset();
    listened() = false;
}

}  // namespace vorn_ui::opening
