#include "diskpack/name_part_index.h"

#include <functional>

namespace diskpack {

namespace {

std::uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

std::string_view namePart(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

void NamePartIndex::rebuild(const ui::TStrings& rows) {
  hashes_.clear();
  hashes_.reserve(rows.items().capacity());
  for (const std::string& row : rows.items()) hashes_.push_back(hashOf(namePart(row)));
  source_ = &rows;
  revision_ = rows.Revision();
}

bool NamePartIndex::contains(const ui::TStrings& rows, std::string_view name) {
  if (!inStep(rows)) rebuild(rows);
  const std::uint64_t wanted = hashOf(name);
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
  hashes_.push_back(hashOf(namePart(rows.items().back())));
  revision_ = rows.Revision();
}

}  // namespace diskpack
