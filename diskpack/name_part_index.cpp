#include "diskpack/name_part_index.h"

namespace diskpack {

namespace {

bool isSeparator(char c) { return c == '\\' || c == ':'; }

// FNV-1a over a path's name part, read from its last character back to the
// separator: one short pass from the end, which is all a row costs when the
// index is built (a name part has no separator, so it hashes as itself).
std::uint64_t hashOfNamePart(std::string_view path) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = path.size(); i > 0 && !isSeparator(path[i - 1]); --i) {
    hash = (hash ^ static_cast<unsigned char>(path[i - 1])) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string_view namePart(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return path.substr(start);
}

void NamePartIndex::rebuild(const ui::TStrings& rows) {
  hashes_.clear();
  hashes_.reserve(rows.items().capacity());
  for (const std::string& row : rows.items()) hashes_.push_back(hashOfNamePart(row));
  source_ = &rows;
  revision_ = rows.Revision();
}

bool NamePartIndex::contains(const ui::TStrings& rows, std::string_view name) {
  if (!inStep(rows)) rebuild(rows);
  const std::uint64_t wanted = hashOfNamePart(name);
  const std::vector<std::string>& items = rows.items();
  for (std::size_t i = 0; i < hashes_.size(); ++i) {
    if (hashes_[i] == wanted && namePart(items[i]) == name) return true;
  }
  return false;
}

void NamePartIndex::appended(const ui::TStrings& rows, int row) {
  // One change since the index was in step, which made the list one row
  // longer and put the new row last: every earlier row kept its place.
  const bool oneAppend = source_ == &rows && revision_ + 1 == rows.Revision() &&
                         hashes_.size() + 1 == rows.items().size() && row >= 0 &&
                         static_cast<std::size_t>(row) == hashes_.size();
  if (!oneAppend) return;
  hashes_.push_back(hashOfNamePart(rows.items().back()));
  revision_ = rows.Revision();
}

}  // namespace diskpack
