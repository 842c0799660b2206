/*
 * Finds the engine's folder, spawns a worker on the given profile, shakes hands with it and opens
 * the document, in that order. The first step that fails ends the start and hands back its message
 * with a null client. A worker already spawned goes with the local result in that case, so callers
 * need only test `client` before they use `doc`.
 */
#pragma once
// A worker started for a benchmark program, with one document open; `error` says why not when `client` is
// empty.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/client/spawn.hpp"

struct BenchWorker {
    std::unique_ptr<vorn_lok::client::EngineClient> client;
    // Names the open document in later requests to this worker; stays 0 when the start failed.
    std::uint64_t doc = 0;
    std::string error;
};

inline BenchWorker start_bench_worker(const std::filesystem::path& profile,
                                      const std::filesystem::path& document) {
    using namespace vorn_lok::client;
    BenchWorker s;
    auto lok_dir = find_lok_dir();
    if (!lok_dir) return BenchWorker{nullptr, 0, lok_dir.error().message};
    auto client = spawn_engine(*lok_dir, profile);
    if (!client) return BenchWorker{nullptr, 0, client.error().message};
    s.client = std::move(*client);
    if (auto checked = s.client->handshake(); !checked)
        return BenchWorker{nullptr, 0, checked.error().message};
    auto opened =
        s.client->request(RequestKind::Open, OpenRequest{vorn_ipc::file_url(document), ""}.encode());
    if (!opened) return BenchWorker{nullptr, 0, opened.error().message};
    s.doc = OpenReply::decode(*opened).value().doc;
    return s;
}
