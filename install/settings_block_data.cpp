// The settings block as shipped, in its own object so that nothing folds its
// values into the code: it is only ever read through a volatile access, so
// every start reads the bytes that the image holds, including a distributor's
// patch. This is the only place the heading text occurs in the program.

#include <cstddef>

namespace install::detail {

extern const volatile unsigned char kStoredBlock[220];

// 219 bytes; the literal's closing NUL is the 220th and not part of the block.
__attribute__((used)) const volatile unsigned char kStoredBlock[220] =
    "\x10" "User Adjustables"
    "\x0c" "Source Drive"
    "\x03" ">A<"
    "\x11" "Destination Drive"
    "\x03" ">C<"
    "\x15" "Destination Directory"
    "\x0f" "C:\\VELA\0\0\0\0\0\0\0\0"
    "\x11" "Destination Group"
    "\x0c" "Vela\0\0\0\0\0\0\0\0"
    "\x12" "Tile Wallpaper T/F"
    "\x06" "True\0\0"
    "\x13" "Screen Saver Delay."
    "\x05" "00010"
    "\x0d" "Screen Colour"
    "\x03" "Red"
    "\x03" ">0<"
    "\x05" "Green"
    "\x03" ">2<"
    "\x04" "Blue"
    "\x04" ">2< ";

}  // namespace install::detail
