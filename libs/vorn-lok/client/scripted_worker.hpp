#pragma once
// For tests above the document handles: the scripted worker (vorn-lok-doc-fake-worker) started behind a
// worker lock with its script, the document it opens, and the kinds of the requests it was sent.
//
//   ScriptedWorker worker({ScriptedWorker::values_reply("{\"commandValues\": {}}"), "19 err no such list"});
//   auto doc = worker.open();
//   ... worker.lock() serves reads of doc ...; worker.kinds() == {2, 19, 19}
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/client/spawn.hpp"

namespace vorn_lok::client::testing {

class ScriptedWorker {
  public:
    // The script's lines ("<kind> ok <hex>", "<kind> err <text>") after the line that answers the open.
    explicit ScriptedWorker(const std::vector<std::string>& lines) : script_(dir_ / "script") {
        ::setenv("VORN_LOK_WORKER", VORN_DOC_FAKE_WORKER, 1);
        std::ofstream out(script_);
        out << "2 ok " << hex(OpenReply{7, 0}.encode()) << '\n';
        for (const auto& line : lines) out << line << '\n';
        out.close();
        auto started = spawn_worker(script_, dir_ / "profile", false);
        EXPECT_TRUE(started) << started.error().message;
        if (started) lock_ = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*started));
    }

    // A command-values reply carrying this text.
    static std::string values_reply(std::string_view text) {
        vorn_ipc::PayloadBuilder b;
        b.put_text(text);
        return "19 ok " + hex(b.bytes());
    }

    DocHandle open() {
        auto doc = lock_->with([](auto& client) { return client->open("file:///tmp/a.odt"); });
        EXPECT_TRUE(doc) << doc.error().message;
        return doc ? *doc : DocHandle{};
    }
    const std::shared_ptr<WorkerLock>& lock() const { return lock_; }

    // The kinds of every request recorded so far, in order.
    std::vector<unsigned> kinds() const {
        std::vector<unsigned> all;
        std::ifstream in(script_.string() + ".log");
        std::string line;
        while (std::getline(in, line)) all.push_back(static_cast<unsigned>(std::stoul(line)));
        return all;
    }

  private:
    static std::string hex(const vorn_ipc::Bytes& bytes) {
        return fmt::format("{:02x}", fmt::join(bytes, ""));
    }

    vorn_test_support::TempDir dir_{"vorn-scripted-worker"};
    std::filesystem::path script_;
    std::shared_ptr<WorkerLock> lock_;
};

}  // namespace vorn_lok::client::testing
