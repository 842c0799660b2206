#pragma once
// A scripted engine for the view's unit tests: records every request as a line of text, answers with
// scripted failures, revisions and tiles, can hold the lane inside a request until released, and carries a
// real feed that the test pushes states into.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "vorn-lok/view/engine.hpp"

namespace vorn_lok::view::testing {

class ScriptedEngine : public ViewEngine {
  public:
    ScriptedEngine() { feed_->insert(handle_.doc); }

    // Requests recorded so far: "key 97 65", "mouse 0 10 20 1 1 0", "text 0 a", "revision", "tile 0 0 …".
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // How many typed texts went with their end and the revision read as one request of the ops.
    std::size_t typed_together() {
        std::lock_guard lock(mutex_);
        return typed_together_;
    }
    // Waits until `count` requests were recorded; whether they were within the deadline.
    bool wait_for_calls(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
    }
    // The next requests wait inside the engine until `release`.
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // The request whose line starts with `prefix` fails once with this text.
    void fail_next(std::string prefix, std::string text) {
        std::lock_guard lock(mutex_);
        failures_.emplace_back(std::move(prefix), std::move(text));
    }
    void set_revision(std::uint64_t revision) {
        std::lock_guard lock(mutex_);
        revision_ = revision;
    }
    // Each editing request raises the revision by one.
    void set_revision_moves(bool moves) {
        std::lock_guard lock(mutex_);
        revision_moves_ = moves;
    }
    void set_copy(std::optional<std::string> text) {
        std::lock_guard lock(mutex_);
        copy_ = std::move(text);
    }
    // Tiles are painted at this counter, `bytes` long, or as long as the paint asked for.
    void set_tiles(std::uint64_t counter, std::optional<std::size_t> bytes = std::nullopt) {
        std::lock_guard lock(mutex_);
        tile_counter_ = counter;
        tile_bytes_ = bytes;
    }
    void set_geometry(vorn::Result<client::DocGeometry> geometry) {
        std::lock_guard lock(mutex_);
        geometry_ = std::move(geometry);
    }
    client::Feed& feed_ref() { return *feed_; }

    void locked(const std::function<void(EngineOps&)>& work) override {
        Ops ops(*this);
        work(ops);
    }
    vorn::Result<std::optional<std::string>> copy(bool cut) override {
        if (auto failed = record(fmt::format("copy {}", cut ? 1 : 0)); !failed)
            return vorn::fail(failed.error());
        std::lock_guard lock(mutex_);
        return copy_;
    }
    vorn::Status paste() override { return record("paste"); }
    vorn::Result<client::DocGeometry> read_geometry() override {
        if (auto failed = record("geometry"); !failed) return vorn::fail(failed.error());
        std::lock_guard lock(mutex_);
        return geometry_;
    }
    std::shared_ptr<client::Feed> feed() override { return feed_; }
    const client::DocHandle& handle() const override { return handle_; }

  private:
    class Ops : public EngineOps {
      public:
        explicit Ops(ScriptedEngine& e) : e_(e) {}
        vorn::Status key(std::uint32_t c, std::int32_t k) override {
            return e_.edit(fmt::format("key {} {}", c, k));
        }
        vorn::Status mouse(std::int32_t t, std::int32_t x, std::int32_t y, std::int32_t n, std::int32_t b,
                           std::int32_t m) override {
            return e_.record(fmt::format("mouse {} {} {} {} {} {}", t, x, y, n, b, m));
        }
        vorn::Status text_input(bool end, std::string_view text) override {
            return e_.edit(fmt::format("text {} {}", end ? 2 : 0, text));
        }
        // Counted apart from the three requests it stands for, which are recorded one by one.
        Typed typed_text(std::string_view text) override {
            {
                std::lock_guard lock(e_.mutex_);
                ++e_.typed_together_;
            }
            return EngineOps::typed_text(text);
        }
        vorn::Status complete_function(std::string_view name) override {
            return e_.edit(fmt::format("complete {}", name));
        }
        vorn::Status run_commands(const std::optional<client::DocHandle>& bound,
                                  std::span<const client::CommandCall> calls) override {
            std::string line = bound ? fmt::format("commands@{}", bound->revision_stamp) : "commands";
            for (const auto& [id, args] : calls) line += fmt::format(" {}({})", id, fmt::join(args, ","));
            return e_.edit(line);
        }
        vorn::Status drag_graphic(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2) override {
            return e_.edit(fmt::format("drag {} {} {} {}", x1, y1, x2, y2));
        }
        vorn::Status set_view_area(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                   std::uint32_t p, std::int32_t t) override {
            return e_.record(fmt::format("area {} {} {} {} {} {}", x, y, w, h, p, t));
        }
        vorn::Result<std::uint64_t> revision() override {
            if (auto failed = e_.record("revision"); !failed) return vorn::fail(failed.error());
            std::lock_guard lock(e_.mutex_);
            return e_.revision_;
        }
        vorn::Result<client::TileReply> paint_tile(std::int32_t x, std::int32_t y, std::int32_t w,
                                                   std::int32_t h, std::uint32_t pw,
                                                   std::uint32_t ph) override {
            if (auto failed = e_.record(fmt::format("tile {} {} {} {} {} {}", x, y, w, h, pw, ph)); !failed)
                return vorn::fail(failed.error());
            std::lock_guard lock(e_.mutex_);
            const std::size_t bytes = e_.tile_bytes_.value_or(std::size_t(pw) * ph * 4);
            return client::TileReply{e_.tile_counter_, vorn_ipc::Bytes(bytes, 0xff)};
        }

      private:
        ScriptedEngine& e_;
    };

    vorn::Status edit(std::string line) {
        auto done = record(std::move(line));
        std::lock_guard lock(mutex_);
        if (done && revision_moves_) revision_ += 1;
        return done;
    }
    vorn::Status record(std::string line) {
        std::unique_lock lock(mutex_);
        calls_.push_back(line);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        for (auto it = failures_.begin(); it != failures_.end(); ++it) {
            if (line.starts_with(it->first)) {
                auto text = std::move(it->second);
                failures_.erase(it);
                return vorn::fail(vorn::Error::other(std::move(text)));
            }
        }
        return {};
    }

    client::DocHandle handle_{1, 7, 0, 0};
    std::shared_ptr<client::Feed> feed_ = std::make_shared<client::Feed>();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::size_t typed_together_ = 0;
    std::deque<std::pair<std::string, std::string>> failures_;
    bool held_ = false;
    std::uint64_t revision_ = 1;
    bool revision_moves_ = true;
    std::optional<std::string> copy_;
    std::uint64_t tile_counter_ = 0;
    std::optional<std::size_t> tile_bytes_;
    vorn::Result<client::DocGeometry> geometry_ = client::DocGeometry{};
};

}  // namespace vorn_lok::view::testing
