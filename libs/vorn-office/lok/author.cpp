/*
 * Carries the author text from the settings store through the author lock to the engine. A store
 * change reaches author_changed, which compares and stores the text under the author lock, lets go
 * of it and spawns push_author. That job takes the worker lock first and the author lock inside
 * it, so the two nest in one order only.
 */
#include "vorn-office/lok/author.hpp"

#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/user.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/settings/mod.hpp"

namespace vorn_office::lok {

namespace log = vorn_platform::logging;
using vorn_lok::client::EngineClient;
using vorn_lok::client::WorkerLock;

vorn::Status apply_author(EngineClient& client, AuthorLock& author) {
    // The copy frees the author lock before the name lookup and the engine call.
    std::string text = author.with([](std::string& held) { return held; });
    auto name = vorn_platform::user::author_or_user(text);
    if (!name) return vorn::fail(std::move(name.error()));
    return client.set_author(std::move(*name));
}

bool author_changed(const std::string& setting, const std::shared_ptr<WorkerLock>& worker,
                    const std::shared_ptr<AuthorLock>& author) {
    bool changed = author->with([&](std::string& held) {
        if (held == setting) return false;
        // Stored in the same hold as the comparison: with "Ada" held, "Grace" returns true once,
        // and a repeated "Grace" finds equal text and starts no job.
        held = setting;
        return true;
    });
    if (!changed) return false;
    // Detached: the job sends what the lock holds when it runs, so quick changes end on the newest text.
    vorn_qt::spawn(vorn_qt::general_pool(), [worker, author] { push_author(*worker, *author); });
    return true;
}

QMetaObject::Connection watch_author(std::shared_ptr<WorkerLock> worker, std::shared_ptr<AuthorLock> author) {
    auto& store = vorn_ui::settings::store();
    // The store is sender and context at once, so the connection ends with it; the captured
    // pointers keep both locks alive until then.
    return QObject::connect(&store, &vorn_ui::settings::Store::changed, &store, [worker, author, &store] {
        author_changed(store.current().shared.author, worker, author);
    });
}

void push_author(WorkerLock& worker, AuthorLock& author) {
    auto sent =
        worker.with([&](std::unique_ptr<EngineClient>& client) { return apply_author(*client, author); });
    if (!sent)
        log::error("vorn_office::lok", "lok: the new author name is not set: {}", sent.error().message);
}

vorn::Result<std::string> carried_author(const EngineClient& ended) {
    if (!ended.author()) return vorn::fail(vorn::ErrorKind::Other, "the ended worker had no author");
    return *ended.author();
}

}  // namespace vorn_office::lok
