#pragma once
// The names of a project's files. The project file name is the name chosen
// in the save or open dialog, cut to 50 characters and given the extension
// "DPK"; the path list (BL1), the flag list (BL2) and the copy batch (BAT)
// are named by overwriting its last three characters.

#include <cstddef>
#include <string>

namespace diskpack {

inline constexpr std::size_t kMaxProjectName = 50;

// The project file name of a chosen full name: its first 50 characters, then
// - a last "." gets a blank behind it,
// - then a second-last "." gets a blank behind it,
// - then a third-last "." gets a blank behind it, or, when the fourth-last
//   is no ".", ".   " is appended,
// each lengthening cut back to 50; finally the last three characters become
// "DPK". So an extension of up to three characters is replaced, and a name
// without one among its last four characters gets ".DPK".
std::string projectFileName(const std::string& chosenName);

// The name with its last three characters replaced by an extension of three
// ("BL1", "BL2", "BAT"); a shorter name is replaced whole.
std::string siblingName(const std::string& projectFileName, const std::string& extension);

}  // namespace diskpack
