/*
 * Finds the first row without a measured block count and puts its fault in one sentence.
 * unmeasuredRowRefusal picks the row; rowFault then tries the possible causes in a fixed order and
 * returns at the first that fits, so a later check may count on the earlier ones having passed:
 * the drive is known to exist before its current directory is asked for. Causes in the path's text
 * come first, then what the machine and the host folder show, and the stored measurement last.
 */
#include "tools/mkset/row_faults.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"

namespace mkset {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
// Takes an unsigned char so that a byte of 128 or more is not seen as negative, and so below 32,
// where plain char is signed.
bool isControl(unsigned char c) { return c < 32 || c == 127; }

// The components of a path after its drive, in order.
std::vector<std::string> componentsOf(const std::string& rest) {
  // Empty pieces are kept: "\DIST\X" gives "", "DIST" and "X", and an empty string gives one empty
  // piece. The callers skip them.
  std::vector<std::string> components;
  std::string component;
  for (char c : rest) {
    if (isSeparator(c)) {
      components.push_back(component);
      component.clear();
    } else {
      component += c;
    }
  }
  components.push_back(component);
  return components;
}

// Whether the path's ".." steps lead above its drive's root, from the
// drive's current directory where the path is relative.
bool climbsAboveRoot(dos::Machine& machine, char letter, const std::string& rest) {
  // With C:\DIST as the current directory, "..\..\X" starts at depth 1, falls to 0 at the first
  // ".." and is refused at the second.
  std::size_t depth = 0;
  if (rest.empty() || !isSeparator(rest.front())) {
    const std::string current = machine.currentDir(letter);  // "C:\" or "C:\DIST"
    for (const std::string& component : componentsOf(current.substr(3)))
      if (!component.empty()) ++depth;
  }
  for (const std::string& component : componentsOf(rest)) {
    if (component == "..") {
      // Tested before the step down, because the unsigned depth would wrap at 0. A name further on
      // cannot make up for the climb: "\A\..\..\A" is refused at its second "..".
      if (depth == 0) return true;
      --depth;
    } else if (!component.empty() && component != ".") {
      ++depth;
    }
  }
  return false;
}

// The first name of the path that DOS takes for no name (checked as one
// directory on the way, so a wildcard counts too); empty when there is none.
std::string refusedName(dos::Machine& machine, const std::string& rest) {
  for (const std::string& component : componentsOf(rest)) {
    if (component.empty() || component == "." || component == "..") continue;
    try {
      // The names are tried one at a time, so the exception tells which one was refused. Drive C:
      // is just a frame for the name here, whatever drive the row is on.
      machine.expandFileName("C:\\" + component + "\\X");
    } catch (const dos::Exception&) {
      return component;
    }
  }
  return {};
}

// Where a file the machine does not see is a symbolic link on the host
// folder of its drive that leads out of that folder, or nowhere: the link's
// host path and where it leads (empty when nowhere). Nothing for any other
// file.
struct HostLink {
  std::string link, target;
};
std::optional<HostLink> hiddenLink(dos::Machine& machine, char letter, const std::string& path) {
  namespace fs = std::filesystem;
  std::vector<std::string> components;
  try {
    const std::string full = machine.expandFileName(path);  // "C:\DIST\X.TXT"
    for (const std::string& component : componentsOf(full.substr(3)))
      if (!component.empty()) components.push_back(component);
  } catch (const dos::Exception&) {
    return std::nullopt;
  }
  // The root itself has no last name to look for, and back() on an empty vector is undefined.
  if (components.empty()) return std::nullopt;
  const std::string name = components.back();
  components.pop_back();
  dos::Drive& drive = machine.drive(letter);
  const fs::path root = drive.hostPathOf({}), folder = drive.hostPathOf(components);
  if (root.empty() || folder.empty()) return std::nullopt;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (dos::upperCase(e.path().filename().string()) != name || !e.is_symlink(ec)) continue;
    HostLink link{e.path().string(), {}};
    // canonical needs the target to exist, so a dangling link fails here and is returned with its
    // target empty.
    const fs::path target = fs::canonical(e.path(), ec);
    if (ec) return link;
    const fs::path base = fs::canonical(root, ec);
    // Compared by path component, not by text: with the root /h/c, a target /h/c2/x differs at c2
    // and counts as outside, while /h/c/x uses up the root and is inside.
    const auto [inRoot, inTarget] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    if (inRoot == base.end()) return std::nullopt;  // inside: the machine has another reason
    link.target = target.string();
    return link;
  }
  return std::nullopt;
}

std::string rowFault(dos::Machine& machine, int row, const std::string& path, const diskpack::Measurement& m) {
  const std::string number = std::to_string(row + 1);
  const std::string rowName = "Row " + number + " (" + shownPath(path) + ")";
  if (path.empty()) return "Row " + number + " (): the row names no file. Delete the row.";
  for (unsigned char c : path) {
    if (!isControl(c)) continue;
    return rowName + ": the path holds the control character " + shownPath(std::string(1, static_cast<char>(c))) +
           " (code " + std::to_string(c) + "), which no DOS path holds. Correct the path or delete the row.";
  }
  char letter = machine.currentDrive();
  std::string rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    // "c:X.TXT" gives the letter C and the rest "X.TXT", which is relative to drive C's own
    // current directory.
    letter = path[0] >= 'a' && path[0] <= 'z' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
    rest = path.substr(2);
  }
  if (letter < 'A' || letter > 'Z' || !machine.hasDrive(letter)) {
    return rowName + ": the machine has no drive " + std::string(1, letter) +
           ":, so the set would lack the file. Correct the path or delete the row.";
  }
  const std::string root = std::string(1, letter) + ":\\";
  if (climbsAboveRoot(machine, letter, rest)) {
    return rowName + ": its \"..\" climbs above " + root +
           ", the root of its drive, so it names no file of the machine. Correct the path or delete the row.";
  }
  if (const std::string name = refusedName(machine, rest); !name.empty()) {
    return rowName + ": DOS takes \"" + shownPath(name) +
           "\" in it for no name (it holds a character or a wildcard no DOS name may hold, a second \".\", or "
           "nothing before its \".\"), so no file of the machine has this path. Rename the file or delete the row.";
  }
  if (machine.directoryExists(path)) {
    std::string folder = machine.expandFileName(path);
    // "C:\DIST\" is shown as C:\DIST, but the length test keeps the separator of a bare C:\.
    if (folder.size() > root.size() && isSeparator(folder.back())) folder.pop_back();
    return rowName + ": it names the folder " + folder + ", not a file. Name a file or delete the row.";
  }
  if (const auto link = hiddenLink(machine, letter, path)) {
    if (link->target.empty())
      return rowName + ": on the host it is the symbolic link " + link->link +
             ", which leads to no file. Put the file back or delete the row.";
    return rowName + ": on the host it is the symbolic link " + link->link + " to " + link->target +
           ", outside the host folder of drive " + std::string(1, letter) +
           ":, and the machine follows no link out of a drive's folder. Copy the file onto the drive or delete "
           "the row.";
  }
  if (m.tooLarge) return "Row " + number + ": " + diskpack::tooLargeText(path, *m.tooLarge) + " Delete the row.";
  std::string reason;
  try {
    // Rethrowing brings back the stored exception's type, and a null one must not be rethrown. A
    // file or path not found adds no reason to the sentence; other errors add their text in
    // brackets.
    if (m.error) std::rethrow_exception(m.error);
  } catch (const dos::EInOutError& e) {
    if (e.errorCode != dos::kFileNotFound && e.errorCode != dos::kPathNotFound) reason = std::string(" (") + e.what() + ")";
  } catch (const std::exception& e) {
    reason = std::string(" (") + e.what() + ")";
  }
  return rowName + ": the file cannot be opened or read" + reason +
         ", so the set would lack it. Put the file back or delete the row.";
}

}  // namespace

std::string shownPath(const std::string& path) {
  std::string shown;
  for (unsigned char c : path) {
    if (isControl(c)) {
      shown += '^';
      // Code 1 becomes 65, the letter A. 127 has its own case because adding 64 would give 191,
      // outside ASCII.
      shown += c == 127 ? '?' : static_cast<char>(c + 64);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::optional<std::string> unmeasuredRowRefusal(dos::Machine& machine, const ui::TStrings& paths,
                                                const std::vector<diskpack::Measurement>& measured) {
  for (int row = 0; row < paths.Count(); ++row) {
    const std::size_t r = static_cast<std::size_t>(row);
    if (r < measured.size() && measured[r].blocks) continue;
    // A row past the end of measured counts as unmeasured too, and gets an empty Measurement, so
    // that the checks of its path still run.
    return rowFault(machine, row, paths[row], r < measured.size() ? measured[r] : diskpack::Measurement{});
  }
  return std::nullopt;
}

}  // namespace mkset
