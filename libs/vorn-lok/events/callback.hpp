#pragma once
// The callback that LibreOfficeKit calls, from its loop on the main thread or from threads of its own, for
// every event of a registered document: it
// reads the payload, updates the document's entry in the event store, counts the event and wakes the
// store's waiters. Dialog windows that the engine opens are closed again, once per window id.
namespace vorn_lok::events {

// `data` is the document's `Registration`. Never fails towards the engine; a failure it cannot handle ends
// the process.
void document_callback(int type, const char* payload, void* data);

}  // namespace vorn_lok::events
