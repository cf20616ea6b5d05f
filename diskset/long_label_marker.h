#pragma once
// A fixed text in every installer that reads the first disk's label over
// all its 11 characters in 64 bits, so that the builder can tell such an
// installer from an older one before it writes a set that only the new one
// reads. A header of its own: the installer's small outer program carries
// the text too, and nothing else of the set layout.

namespace diskset {

extern const char kLongLabelMarker[];

}  // namespace diskset
