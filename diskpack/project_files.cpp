#include "diskpack/project_files.h"

#include <optional>
#include <vector>

#include "diskpack/extension_rule.h"
#include "diskpack/floppy_format.h"
#include "diskset/disk_set.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/text_file.h"

namespace diskpack {

std::string projectFileText(const ProjectHeader& header) {
  return header.title + "\r\n" + header.formatText + "\r\n" + std::to_string(header.formatIndex);
}

namespace {

constexpr char kCtrlZ = 26;

// A text file being read: position and the end (the first Ctrl-Z or the end
// of the bytes).
struct TextReader {
  const std::string& bytes;
  std::size_t pos = 0;
  std::size_t end;

  explicit TextReader(const std::string& b) : bytes(b), end(b.find(kCtrlZ)) {
    if (end == std::string::npos) end = b.size();
  }

  std::string readLine(std::size_t maxLength) {
    std::size_t start = pos;
    while (pos < end && bytes[pos] != '\r') ++pos;
    std::string line = bytes.substr(start, std::min(pos - start, maxLength));
    if (pos < end) ++pos;                          // the CR
    if (pos < end && bytes[pos] == '\n') ++pos;    // an LF right behind it
    return line;
  }

  std::optional<std::string> readToken(std::size_t maxLength) {
    while (pos < end && static_cast<unsigned char>(bytes[pos]) <= ' ') ++pos;
    if (pos >= end) return std::nullopt;
    std::size_t start = pos;
    while (pos < end && pos - start < maxLength && static_cast<unsigned char>(bytes[pos]) > ' ') ++pos;
    return bytes.substr(start, pos - start);
  }
};

}  // namespace

ProjectHeader parseProjectFile(const std::string& bytes) {
  TextReader in(bytes);
  ProjectHeader h;
  h.title = in.readLine(kMaxTitle);
  h.formatText = in.readLine(kMaxTitle);
  auto token = in.readToken(32);
  if (!token) {
    h.formatIndex = 0;
    h.indexMissing = true;
  } else {
    auto value = diskset::parseInt32(*token);
    if (!value) throw dos::EInOutError(dos::kInvalidNumericInput);
    h.formatIndex = *value;
  }
  return h;
}

std::int32_t chosenFormatOf(const ProjectHeader& header) {
  const bool inTable = header.formatIndex >= 0 && header.formatIndex < static_cast<std::int32_t>(kFloppyFormats.size());
  return inTable && !header.indexMissing ? header.formatIndex : -1;
}

ProjectNames projectNames(const std::string& projectFileName) {
  return {projectFileName, siblingName(projectFileName, "BL1"), siblingName(projectFileName, "BL2")};
}

namespace {

// One file of a save: where it goes, what goes in, and how a failure to
// create or fill it is told.
struct SaveItem {
  std::string target;
  const std::string* text;
  bool isList;  // the lists report "Cannot create file" / "Stream write error"
  std::string temporary;
};

[[noreturn]] void raiseCreateFailure(const SaveItem& item) {
  if (item.isList) throw dos::EFCreateError(item.target);
  throw;  // the project file: the machine's own error
}

// Writes the whole text to a new file; a short write is a full disk.
void writeFile(dos::Machine& machine, const SaveItem& item, const std::string& name) {
  std::unique_ptr<dos::File> file;
  try {
    file = machine.fileCreate(name);
  } catch (const dos::Exception&) {
    raiseCreateFailure(item);
  }
  std::size_t moved = file->write(item.text->data(), item.text->size());
  if (moved < item.text->size()) {
    file.reset();  // closes, keeping what fitted
    if (item.isList) throw dos::EWriteError();
    throw dos::EInOutError(dos::kDiskFull);
  }
  file->close();
}

void removeQuietly(dos::Machine& machine, const std::string& name) {
  try {
    if (machine.fileExists(name)) machine.deleteFile(name);
  } catch (const dos::Exception&) {
  }
}

// The temporaries of a save, in the order they take their files' places,
// and the mark that says all three are whole.
struct SaveNames {
  std::string temporaries[3];
  std::string mark;
};
SaveNames saveNamesOf(const ProjectNames& names) {
  return {{siblingName(names.project, "$P1"), siblingName(names.project, "$P2"), siblingName(names.project, "$P3")},
          siblingName(names.project, "$PK")};
}

// The temporaries take the places of the project's files, in order, then the
// mark goes. Each step may be the last before a kill: with the mark still
// there, the next look finishes the rest.
void commitSave(dos::Machine& machine, const ProjectNames& names, const SaveNames& save) {
  const std::string* targets[3] = {&names.project, &names.pathList, &names.flagList};
  for (int i = 0; i < 3; ++i) {
    if (machine.fileExists(save.temporaries[i])) dos::replaceFile(machine, save.temporaries[i], *targets[i]);
  }
  machine.deleteFile(save.mark);
}

}  // namespace

void finishInterruptedSave(dos::Machine& machine, const ProjectNames& names) {
  const SaveNames save = saveNamesOf(names);
  if (machine.fileExists(save.mark)) {
    commitSave(machine, names, save);
    return;
  }
  for (const std::string& temporary : save.temporaries) removeQuietly(machine, temporary);
}

void saveProjectFiles(dos::Machine& machine, const ProjectNames& names, const std::string& projectText,
                      const std::string& pathListText, const std::string& flagListText) {
  const SaveNames save = saveNamesOf(names);
  std::vector<SaveItem> items{{names.project, &projectText, false, save.temporaries[0]},
                              {names.pathList, &pathListText, true, save.temporaries[1]},
                              {names.flagList, &flagListText, true, save.temporaries[2]}};

  // A target that may not be replaced fails now, before anything is written.
  for (const SaveItem& item : items) {
    try {
      if (machine.fileExists(item.target) && (machine.fileGetAttr(item.target) & (dos::faReadOnly | dos::faDirectory))) {
        throw dos::EInOutError(dos::kAccessDenied);
      }
    } catch (const dos::Exception&) {
      raiseCreateFailure(item);
    }
  }
  finishInterruptedSave(machine, names);

  // The new contents are written whole beside the targets, in the same
  // directory; only then does the mark say so. A failure before the mark
  // leaves the project's files as they were.
  try {
    for (const SaveItem& item : items) writeFile(machine, item, item.temporary);
    machine.fileCreate(save.mark)->close();
  } catch (...) {
    removeQuietly(machine, save.mark);
    for (const SaveItem& item : items) removeQuietly(machine, item.temporary);
    throw;
  }
  commitSave(machine, names, save);
}

LoadedProject readProject(dos::Machine& machine, const ProjectNames& names) {
  finishInterruptedSave(machine, names);
  LoadedProject project;
  project.header = parseProjectFile(dos::readWholeFile(machine, names.project));
  project.paths.LoadFromFile(machine, names.pathList);
  project.flags.LoadFromFile(machine, names.flagList);
  while (project.flags.Count() > project.paths.Count()) project.flags.Delete(project.flags.Count() - 1);
  while (project.flags.Count() < project.paths.Count()) project.flags.Add("N");
  return project;
}

std::optional<Refusal> collidingNamesRefusal(dos::Machine& machine, const std::string& projectFileName) {
  const ProjectNames names = projectNames(projectFileName);
  const std::string files[] = {names.project, names.pathList, names.flagList,
                               siblingName(projectFileName, "BAT")};
  std::vector<std::string> full;
  for (const std::string& file : files) {
    const std::string expanded = machine.expandFileName(file);
    for (const std::string& other : full) {
      if (other == expanded) {
        return Refusal{"The project name " + projectFileName + " is too long: its files would all be stored as " +
                           expanded + ". Choose a shorter name.",
                       "Name Too Long"};
      }
    }
    full.push_back(expanded);
  }
  return std::nullopt;
}

}  // namespace diskpack
