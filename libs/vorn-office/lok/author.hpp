#pragma once
// The author name the engine signs edits and comments with: the author setting, or the account's name when
// it is empty. Handed over at the engine check, after every change of the setting, and to a restarted engine.
#include <QMetaObject>

#include <memory>
#include <string>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-office/lok/engine_start.hpp"

namespace vorn_office::lok {

// With the worker lock held: resolves the lock's text and gives it to the engine.
vorn::Status apply_author(vorn_lok::client::EngineClient& client, AuthorLock& author);

// Watches the shared settings for the rest of the run; every change calls author_changed.
QMetaObject::Connection watch_author(std::shared_ptr<vorn_lok::client::WorkerLock> worker,
                                     std::shared_ptr<AuthorLock> author);

// On the UI thread, after any settings change: when the author text differs from the lock's, stores it and
// starts push_author. True when a push started.
bool author_changed(const std::string& setting, const std::shared_ptr<vorn_lok::client::WorkerLock>& worker,
                    const std::shared_ptr<AuthorLock>& author);

// The background job of a changed author; a failure is logged and the engine keeps its name.
void push_author(vorn_lok::client::WorkerLock& worker, AuthorLock& author);

// For a restart: the name the ended engine was given, or "the ended worker had no author".
vorn::Result<std::string> carried_author(const vorn_lok::client::EngineClient& ended);

}  // namespace vorn_office::lok
