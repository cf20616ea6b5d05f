#pragma once
// Small helpers the file browsers share. Internal to the component layer.

#include <string>
#include <vector>

#include "platform/dos/machine.h"

namespace ui::detail {

// "C:\" + "X" -> "C:\X"; "C:\DIST" + "X" -> "C:\DIST\X".
inline std::string joinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

// The entries of a directory that a search with the attribute mask returns,
// in directory order; a search that fails gives none.
std::vector<dos::SearchRec> searchAll(dos::Machine& machine, const std::string& dir, int attr);

// Opens a directory as the platform's browsers do: changes the machine's
// current drive and directory to it and returns the full path now current.
// Errors of the change are raised.
std::string enterDirectory(dos::Machine& machine, const std::string& path);

}  // namespace ui::detail
