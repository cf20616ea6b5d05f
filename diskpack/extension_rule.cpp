/*
 * Turns a chosen name into the project file name by padding it with blanks until its last three
 * characters can be overwritten; siblingName does the overwriting, for DPK as for the other
 * extensions.
 */
#include "diskpack/extension_rule.h"

namespace diskpack {

namespace {

// The character n places from the end (1 = last), or 0 when the name is shorter.
char fromEnd(const std::string& s, std::size_t n) { return s.size() >= n ? s[s.size() - n] : '\0'; }

void appendCut(std::string& s, const std::string& tail) {
  s += tail;
  if (s.size() > kMaxProjectName) s.resize(kMaxProjectName);
}

}  // namespace

std::string projectFileName(const std::string& chosenName) {
  std::string name = chosenName.substr(0, kMaxProjectName);
  // Not an else-if chain: each blank moves the dot one place back for the next test, so PROJ.
  // gains three blanks and ends as PROJ.DPK.
  if (fromEnd(name, 1) == '.') appendCut(name, " ");
  if (fromEnd(name, 2) == '.') appendCut(name, " ");
  if (fromEnd(name, 3) == '.') {
    appendCut(name, " ");
  } else if (fromEnd(name, 4) != '.') {
    appendCut(name, ".   ");
  }
  return siblingName(name, "DPK");
}

std::string siblingName(const std::string& projectFileName, const std::string& extension) {
  // Keeps the unsigned subtraction from wrapping for a name shorter than three.
  std::size_t keep = projectFileName.size() >= 3 ? projectFileName.size() - 3 : 0;
  return projectFileName.substr(0, keep) + extension;
}

}  // namespace diskpack
