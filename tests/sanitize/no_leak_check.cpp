// Linked into the sanitized test programs that run the JavaScript engine: its heap is memory the engine
// maps itself, which the leak check does not read, so what only script objects reach would read as leaked.
// The address and undefined-behaviour checks still run.
extern "C" int __lsan_is_turned_off() { return 1; }
