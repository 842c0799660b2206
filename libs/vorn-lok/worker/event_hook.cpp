/*
 * Forwards the worker's calls about registration, tile zoom and the focused paragraph to the store
 * that event_store() gives. No state is kept here and no id is checked, so unknown ids and the
 * order of calls are left to the store.
 */
#include "vorn-lok/worker/event_hook.hpp"

#include "vorn-lok/events/store.hpp"

namespace vorn_lok::worker {

void register_document(std::uint64_t id, const ffi::Document& doc) {
    events::event_store().register_document(id, doc);
}

void unregister_document(std::uint64_t id, const ffi::Document& doc) {
    events::event_store().unregister_document(id, doc);
}

void unregister_all(const DocTable& docs) { events::event_store().unregister_all(docs); }

bool is_registered(std::uint64_t id) { return events::event_store().is_registered(id); }

void set_tile_zoom(std::uint64_t id, int tile_pixels, int tile_twips) {
    events::event_store().set_tile_zoom(id, tile_pixels, tile_twips);
}

std::pair<int, int> read_tile_zoom(std::uint64_t id) { return events::event_store().read_tile_zoom(id); }

void seed_focus_paragraph(std::uint64_t id, std::string text) {
    events::event_store().seed_focus_paragraph(id, text);
}

}  // namespace vorn_lok::worker
