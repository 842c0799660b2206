#pragma once
// A stand-in for an engine document in the event tests: its function table records what the store and the
// callback call, and keeps the registered callback so that a test can call it as the engine would.
#include <LibreOfficeKit/LibreOfficeKit.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vorn-lok/ffi.hpp"

namespace vorn_lok::events::testing {

// The id the event tests register their fake document under.
inline constexpr std::uint64_t kDoc = 0x1234'0000'0001;

class FakeDocument {
  public:
    FakeDocument() {
        cls_.nSize = sizeof(cls_);
        cls_.initializeForRendering = [](LibreOfficeKitDocument* d, const char*) {
            of(d).note("initialize");
        };
        cls_.registerCallback = [](LibreOfficeKitDocument* d, LibreOfficeKitCallback callback, void* data) {
            FakeDocument& f = of(d);
            std::lock_guard lock(f.mutex_);
            f.registered_ = callback != nullptr;
            if (callback) {
                f.callback_ = callback;
                f.data_ = data;
            }
            f.calls_.push_back(callback ? "register" : "unregister");
        };
        cls_.postWindow = [](LibreOfficeKitDocument* d, unsigned id, int action, const char* data) {
            of(d).note("postWindow " + std::to_string(id) + " " + std::to_string(action) +
                       (data ? " data" : ""));
        };
        doc_.pClass = &cls_;
    }
    FakeDocument(const FakeDocument&) = delete;

    ffi::Document handle() { return ffi::Document{&doc_, 0}; }

    // Calls the registered callback as the engine does; nothing when none is registered.
    void fire(int type, const char* payload) { call(type, payload, false); }
    // Calls the last registered callback with its data even after it was unregistered, as a call the
    // engine had already begun would.
    void fire_late(int type, const char* payload) { call(type, payload, true); }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear_calls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

  private:
    // The document is the first member, so the engine's pointer is the fake's.
    static FakeDocument& of(LibreOfficeKitDocument* d) { return *reinterpret_cast<FakeDocument*>(d); }
    void call(int type, const char* payload, bool late) {
        LibreOfficeKitCallback callback;
        void* data;
        {
            std::lock_guard lock(mutex_);
            if (!registered_ && !late) return;
            callback = callback_;
            data = data_;
        }
        if (callback) callback(type, payload, data);
    }
    void note(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    LibreOfficeKitDocument doc_{};
    LibreOfficeKitDocumentClass cls_{};
    std::mutex mutex_;
    bool registered_ = false;
    LibreOfficeKitCallback callback_ = nullptr;
    void* data_ = nullptr;
    std::vector<std::string> calls_;
};

}  // namespace vorn_lok::events::testing
