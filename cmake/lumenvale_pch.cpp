// Compiles the precompiled header that our targets share; it has no code of its own.
