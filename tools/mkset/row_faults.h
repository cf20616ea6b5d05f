#pragma once
// Why a row of a project could not be measured, in words that name the row
// and the fault, for mkset to say before anything is planned.
//
// A row the re-pack cannot measure keeps blank cells. When every row is such
// a row, the disk count is blank too, and MkBatch's plan (and so mkset,
// which checks as MkBatch does) stops at reading that blank as a number:
// "'' is not a valid integer value.", which names neither the row nor the
// fault. The window's MkBatch is left as it is; mkset asks here first.
//
// The faults, in the order they are looked for:
// - a row with no path;
// - a path that holds a control character (shown as ^A and so on);
// - a drive the machine does not have;
// - a path whose ".." climbs above the root of its drive;
// - a name in the path that DOS takes for none (a character no DOS name may
//   hold, a wildcard, a second ".", nothing before the ".");
// - a path that names a folder;
// - a file larger than the builder counts (the builder's own words);
// - any other file that cannot be opened or read: MkBatch's own words for
//   a missing file, with the machine's reason where it is not "not found".

#include <optional>
#include <string>
#include <vector>

#include "diskpack/allocation.h"
#include "platform/dos/machine.h"
#include "platform/ui/strings.h"

namespace mkset {

// The first row (in list order) the re-pack could not measure, named with
// its fault: "Row 3 (C:\DIST\): ...". measured holds the re-pack's
// measurement of each row. Nothing when every row was measured.
std::optional<std::string> unmeasuredRowRefusal(dos::Machine& machine, const ui::TStrings& paths,
                                                const std::vector<diskpack::Measurement>& measured);

// A path as a line of text shows it: each control character as ^ and its
// letter (^A for 1, ^[ for 27, ^? for 127).
std::string shownPath(const std::string& path);

}  // namespace mkset
