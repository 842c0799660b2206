/*
 * Keeps one table entry per (kind, source), with a holder count and a shared load. get() moves the
 * holder's count to the source asked for, starts the load if the entry has none and reports its
 * state; a view that found it pending is repainted when the result arrives and can poll again to
 * pick it up. The table has no lock, so get() and release() belong on the UI thread, where results
 * are delivered.
 */
#include "vorn-widgets/primitives/held.hpp"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "vorn-base/contract.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_widgets::primitives {

namespace {

using Key = std::pair<std::string, std::string>;  // (kind, source)

// One cached load: pending until its result arrives on the UI thread.
struct Load {
    std::optional<std::expected<QImage, std::string>> result;
    std::vector<QPointer<QWidget>> waiting;
};

struct Entry {
    std::uint64_t count = 0;
    std::shared_ptr<Load> load;
};

std::map<Key, Entry>& table() {
    static std::map<Key, Entry> entries;
    return entries;
}

// Kept apart from the table because these counts must outlive the entries that release() erases.
std::map<Key, std::uint64_t>& started() {
    static std::map<Key, std::uint64_t> counts;
    return counts;
}

// A receiver on the UI thread for load results.
QObject* receiver() {
    static auto* r = new QObject(QCoreApplication::instance());
    return r;
}

void start(const Key& key, Entry& entry, const HeldLoader& load) {
    entry.load = std::make_shared<Load>();
    ++started()[key];
    // Weak, so a running load doesn't keep a dropped entry's result alive. If the source is
    // requested again meanwhile, it gets a new Load, and the old result can't land in it.
    std::weak_ptr<Load> target = entry.load;
    vorn_qt::spawn(vorn_qt::general_pool(), [load] { return load(); })
        .then(
            receiver(),
            [target](QObject*, std::expected<QImage, std::string> result) {
                // A load whose entry was dropped meanwhile has nobody left to tell.
                auto l = target.lock();
                if (!l) return;
                l->result = std::move(result);
                for (auto& view : l->waiting)
                    if (view) view->update();
                l->waiting.clear();
            },
            [] {});
}

}  // namespace

HeldPoll Held::get(const std::string& source, const HeldLoader& load, QWidget* view) {
    if (held_ != source) {
        release();
        ++table()[{kind_, source}].count;
        held_ = source;
    }
    const Key key{kind_, source};
    Entry& entry = table().at(key);
    // A fast load may deliver its result inside start(), so the result is checked only afterwards.
    if (!entry.load) start(key, entry, load);
    HeldPoll poll;
    if (!entry.load->result) {
        entry.load->waiting.emplace_back(view);
        return poll;
    }
    if (entry.load->result->has_value()) {
        poll.state = HeldPoll::Ready;
        poll.image = **entry.load->result;
    } else {
        poll.state = HeldPoll::Failed;
        poll.error = entry.load->result->error();
    }
    return poll;
}

void Held::release() {
    // The destructor calls release() again after an explicit one; the empty holder makes that a
    // no-op, so one hold is never counted down twice.
    if (!held_) return;
    const Key key{kind_, *held_};
    held_.reset();
    auto it = table().find(key);
    if (it == table().end()) vorn::contract_stop("a held asset is counted");
    if (--it->second.count == 0) table().erase(it);  // the cached result goes with the last holder
}

std::uint64_t held_count(const std::string& kind, const std::string& source) {
    auto it = table().find({kind, source});
    return it == table().end() ? 0 : it->second.count;
}

std::uint64_t loads_started(const std::string& kind, const std::string& source) {
    auto it = started().find({kind, source});
    return it == started().end() ? 0 : it->second;
}

}  // namespace vorn_widgets::primitives
