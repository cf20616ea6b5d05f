// The marker of installers that read 11-character first-disk labels, in a
// file of its own: the installer's outer program, which carries the program
// itself compressed, holds it too, where the builder finds it.

#include "diskset/long_label_marker.h"

namespace diskset {

// Kept in the installer's image whatever the linker drops: the builder looks
// for it in the installer file of a project.
__attribute__((used, retain)) const char kLongLabelMarker[] = "Vela Install reads 11-character first-disk labels";

}  // namespace diskset
