// Compiled only to make the precompiled headers that other targets reuse.
