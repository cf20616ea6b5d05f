#pragma once
// NamePartIndex: which name parts (what follows a path's last "\" or ":")
// the rows of the project's path list carry, for the check made when a file
// is picked: a file whose name is already in the list is refused.
//
// It keeps one hash per row in a flat array, so that a question touches no
// row's text except where a hash matches (that row is then compared in
// full: a hash collision never refuses a file). It is tied to one list and
// to that list's revision: a change of the rows it was not told of makes it
// build itself again from the rows at the next question. It can therefore
// be out of date only in cost, never in its answers, whichever path changed
// the rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/strings.h"

namespace diskpack {

// The name part of a path: after its last "\" or ":", or all of it.
std::string_view namePart(std::string_view path);

class NamePartIndex {
 public:
  // Builds the index from every row of rows (one pass over them).
  void rebuild(const ui::TStrings& rows);
  // Whether a row of rows has name (a name part: no "\" or ":") as its
  // name part, exactly (case counts). Builds the index first when it is not
  // in step with rows.
  bool contains(const ui::TStrings& rows, std::string_view name);
  // Told after a row was added to rows at row (what Add returned): when
  // that was the only change since the index was last in step and the row
  // is the last one, takes it in without a rebuild; otherwise leaves the
  // index to rebuild at the next question.
  void appended(const ui::TStrings& rows, int row);

 private:
  bool inStep(const ui::TStrings& rows) const { return source_ == &rows && revision_ == rows.Revision(); }

  const ui::TStrings* source_ = nullptr;
  std::uint64_t revision_ = 0;
  std::vector<std::uint64_t> hashes_;  // one per row, in row order
};

}  // namespace diskpack
