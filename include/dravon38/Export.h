#pragma once

// What the component library shows a host: the classes and functions marked
// DRAVON38_EXPORT. Everything else is built with hidden visibility and stays
// inside the library.
#if defined(__GNUC__) || defined(__clang__)
#define DRAVON38_EXPORT __attribute__((visibility("default")))
#else
#define DRAVON38_EXPORT
#endif
