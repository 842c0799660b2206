#include "vorn-lok/worker/event_hook.hpp"

#include <memory>
#include <unordered_map>
#include <vector>

#include "vorn-base/named_mutex.hpp"

namespace vorn_lok::worker {

namespace {

// What a registration hands the engine as the callback's data; kept for the life of the process, since the
// engine may still call with it after the document is unregistered.
struct CallbackData {
    std::uint64_t id;
    LibreOfficeKitDocument* doc;
};

struct Entry {
    std::pair<int, int> tile_zoom{0, 0};
    std::string focus_paragraph;
    std::unique_ptr<CallbackData> data;
};

vorn::Guarded<std::unordered_map<std::uint64_t, Entry>>& store() {
    static vorn::Guarded<std::unordered_map<std::uint64_t, Entry>> s("the events lock");
    return s;
}

std::vector<std::unique_ptr<CallbackData>>& retired() {
    static std::vector<std::unique_ptr<CallbackData>> r;
    return r;
}

void document_callback(int, const char*, void*) {}

}  // namespace

void register_document(std::uint64_t id, const ffi::Document& doc) {
    CallbackData* data = store().with([&](auto& s) {
        Entry& e = s[id];
        e = Entry{};
        e.data = std::make_unique<CallbackData>(CallbackData{id, doc.doc});
        return e.data.get();
    });
    ffi::initialize_for_rendering(doc);
    ffi::register_document_callback(doc, document_callback, data);
}

void unregister_document(std::uint64_t id, const ffi::Document& doc) {
    ffi::register_document_callback(doc, nullptr, nullptr);
    store().with([&](auto& s) {
        if (auto it = s.find(id); it != s.end()) {
            retired().push_back(std::move(it->second.data));
            s.erase(it);
        }
    });
}

void unregister_all(const DocTable& docs) {
    for (const auto& [id, doc] : docs) ffi::register_document_callback(doc, nullptr, nullptr);
    store().with([&](auto& s) {
        for (auto& [id, e] : s) retired().push_back(std::move(e.data));
        s.clear();
    });
}

bool is_registered(std::uint64_t id) {
    return store().with([&](auto& s) { return s.contains(id); });
}

void set_tile_zoom(std::uint64_t id, int tile_pixels, int tile_twips) {
    store().with([&](auto& s) {
        if (auto it = s.find(id); it != s.end()) it->second.tile_zoom = {tile_pixels, tile_twips};
    });
}

std::pair<int, int> read_tile_zoom(std::uint64_t id) {
    return store().with([&](auto& s) {
        auto it = s.find(id);
        return it == s.end() ? std::pair<int, int>{0, 0} : it->second.tile_zoom;
    });
}

void seed_focus_paragraph(std::uint64_t id, std::string text) {
    store().with([&](auto& s) {
        if (auto it = s.find(id); it != s.end()) it->second.focus_paragraph = std::move(text);
    });
}

}  // namespace vorn_lok::worker
