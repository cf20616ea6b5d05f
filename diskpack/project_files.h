#pragma once
// The three files of a project: the project file (DPK: the title, the
// floppy-format text and the format index), the path list (BL1: one full
// path per row) and the flag list (BL2: one installable flag per row). They
// share one base name and one directory; nothing else ties them together.
//
// Project file layout: title CR LF, format text CR LF, then the format index
// in signed decimal with nothing after its last digit.

#include <cstdint>
#include <optional>
#include <string>

#include "diskpack/refusal.h"
#include "platform/dos/machine.h"
#include "platform/ui/strings.h"

namespace diskpack {

struct ProjectHeader {
  std::string title;
  std::string formatText;
  std::int32_t formatIndex = -1;
  // The file ended (or a Ctrl-Z came) before any index: formatIndex reads
  // as 0 then, but no format was written. Save never writes such a file.
  bool indexMissing = false;
};

// The format table entry a project is packed for: its index when the file
// holds one of 0..4, else -1, none chosen (packed for 1.44M, the default).
// A file without an index (two lines) reads as index 0 but chose nothing,
// so it is packed as it always was.
std::int32_t chosenFormatOf(const ProjectHeader& header);

// The bytes Save writes for a project file.
std::string projectFileText(const ProjectHeader& header);

// Reads a project file's bytes as the run-time library's text file reads
// them: a line is the characters up to the first CR or Ctrl-Z, at most 200,
// the rest of the line, its CR and an LF right behind it skipped (a lone LF
// ends nothing); a Ctrl-Z ends the text. The index: characters at or below
// the blank skipped, then up to 32 characters up to the next one at or below
// the blank, read as a signed decimal number; 0 when the text ends first.
// A token that is no number is EInOutError(kInvalidNumericInput), "Invalid
// numeric input".
ProjectHeader parseProjectFile(const std::string& bytes);

inline constexpr std::size_t kMaxTitle = 200;

// The names of one project's files.
struct ProjectNames {
  std::string project;   // ...DPK
  std::string pathList;  // ...BL1
  std::string flagList;  // ...BL2
};
ProjectNames projectNames(const std::string& projectFileName);

// What a killed save left: with its mark there, the temporaries that
// remain take their places and the mark goes; without it they are removed.
// readProject and saveProjectFiles do this first.
void finishInterruptedSave(dos::Machine& machine, const ProjectNames& names);

// A project as Load reads it: the project file, then the path list, then the
// flag list, fitted to the path list (flags beyond its last row dropped, "N"
// for each row without one). Everything is read before anything is
// returned, so a failure (the texts Load reports) leaves the caller's
// project as it was.
struct LoadedProject {
  ProjectHeader header;
  ui::TStrings paths;
  ui::TStrings flags;
};
LoadedProject readProject(dos::Machine& machine, const ProjectNames& names);

// A project file name cut to its first 50 characters can end in a last part
// with no "." ("...NAMDPK"); the drive cuts such a part to eight characters,
// so the project file, both lists and the copy batch would all be one file,
// each overwriting the one before. The refusal for such a name, or nothing.
std::optional<Refusal> collidingNamesRefusal(dos::Machine& machine, const std::string& projectFileName);

// Writes the three files so that a failure or a kill at any point leaves the
// project wholly old or wholly new: the three new contents are written
// whole beside the targets, in the project's directory (NAME.$P1, .$P2,
// .$P3), then a mark (NAME.$PK) says they are, then they take the targets'
// places one after another (one rename each on a host folder) and the mark
// goes. Failures before the mark leave all three files old and no
// temporary; they carry the texts of writing the targets directly: the
// project file's own input/output errors ("Invalid filename", "File access
// denied", "Disk full" ...); for the lists "Cannot create file %s" and
// "Stream write error".
void saveProjectFiles(dos::Machine& machine, const ProjectNames& names, const std::string& projectText,
                      const std::string& pathListText, const std::string& flagListText);

}  // namespace diskpack
