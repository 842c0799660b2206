#pragma once
// The heap's hold on freed memory, set once at a program's start before its threads.

namespace vorn {

// Keeps memory the process frees in its heap for the next allocation. The document view's tiles come in
// buffers of a few megabytes, painted into in the worker, read on the window's engine reply thread and freed
// a frame later; by default the C library hands such blocks back to the system on free (a mapping of their
// own, or a trim of the heap's top), and every page of the next buffer is faulted in anew, a share of each
// key's way to the screen that grows where faults are dear (virtual machines).
void keep_freed_memory();

}  // namespace vorn
