// Linked into the sanitized test programs that run the JavaScript engine. Its heap is memory the engine
// maps itself, which the leak check does not read, so what only script objects reach would read as leaked;
// and Qt 6.4's engine copies overlapping memory in some tail calls (a fault inside Qt) that the checked
// memcpy stops at. Those two checks are off here; every other address and undefined-behaviour check runs.
extern "C" int __lsan_is_turned_off() { return 1; }
extern "C" const char* __asan_default_options() { return "replace_intrin=0"; }
