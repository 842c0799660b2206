#include "vorn-lok/worker/revisions.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <unordered_map>

#include "vorn-base/named_mutex.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/frames.hpp"

namespace vorn_lok::worker {

namespace {

vorn::Guarded<std::unordered_map<std::uint64_t, std::uint64_t>>& table() {
    static vorn::Guarded<std::unordered_map<std::uint64_t, std::uint64_t>> t("the revisions lock");
    return t;
}

std::uint32_t salt() {
    static const std::uint32_t value = [] {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        std::uint32_t nanos = 0;
        if (since.count() >= 0)
            nanos = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000);
        return nanos ^ static_cast<std::uint32_t>(::getpid());
    }();
    return value;
}

std::atomic<std::uint32_t> g_counter{1};

}  // namespace

std::uint64_t new_document() {
    std::uint64_t id = (static_cast<std::uint64_t>(salt()) << 32) | g_counter.fetch_add(1);
    table().with([&](auto& t) { t[id] = 0; });
    return id;
}

vorn::Result<std::uint64_t> revision_of(std::uint64_t doc) {
    return table().with([&](auto& t) -> vorn::Result<std::uint64_t> {
        auto it = t.find(doc);
        if (it == t.end()) return vorn::fail(vorn::ErrorKind::NotFound, "no such document");
        return it->second;
    });
}

void bump_revision(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    vorn_ipc::PayloadReader reader(payload);
    auto doc = reader.get_u64();
    if (!doc) return;
    if (!client::bumps_revision(kind)) return;
    if (kind == client::kind_byte(client::RequestKind::Mouse)) {
        std::uint64_t fields[5];
        bool complete = true;
        for (auto& f : fields) {
            auto v = reader.get_u64();
            if (!v) {
                complete = false;
                break;
            }
            f = *v;
        }
        if (complete && fields[0] == 2 && fields[4] == 0) return;
    }
    table().with([&](auto& t) {
        if (auto it = t.find(*doc); it != t.end()) ++it->second;
    });
}

void forget_revision(std::uint64_t doc) {
    table().with([&](auto& t) { t.erase(doc); });
}

vorn::Result<std::vector<std::uint8_t>> serve_revision(std::span<const std::uint8_t> payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    auto revision = revision_of(*doc);
    if (!revision) return vorn::fail(revision.error());
    return client::RevisionReply{*revision}.encode();
}

vorn::Result<std::vector<std::uint8_t>> require_revision(std::span<const std::uint8_t> payload) {
    auto request = client::RequireRevisionRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    auto revision = revision_of(request->doc);
    if (!revision) return vorn::fail(revision.error());
    if (*revision != request->revision)
        return vorn::fail(vorn::ErrorKind::Other, fmt::format("{}document {} is at {}, not {}", "stale: ",
                                                              request->doc, *revision, request->revision));
    return std::vector<std::uint8_t>{};
}

}  // namespace vorn_lok::worker
