/*
 * Reads whole directories and changes the current one for the file browsers, working only through
 * the machine they pass in.
 */
#include "platform/ui/browser_support.h"

namespace ui::detail {

std::vector<dos::SearchRec> searchAll(dos::Machine& machine, const std::string& dir, int attr) {
  std::vector<dos::SearchRec> found;
  dos::SearchRec rec;
  int rc = machine.findFirst(joinPath(dir, "*.*"), attr, rec);
  while (rc == 0) {
    // Only the four result fields are copied. `rec` itself stays in use, since findNext continues
    // the search from it.
    dos::SearchRec copy;
    copy.name = rec.name;
    copy.attr = rec.attr;
    copy.size = rec.size;
    copy.time = rec.time;
    found.push_back(std::move(copy));
    rc = machine.findNext(rec);
  }
  machine.findClose(rec);
  return found;
}

std::string enterDirectory(dos::Machine& machine, const std::string& path) {
  // The path is expanded first so that full[0] is a drive letter even for a relative path such as
  // "\".
  std::string full = machine.expandFileName(path);
  machine.chDir(full);
  return machine.currentDir(full[0]);
}

}  // namespace ui::detail
