/*
 * Splits a filter text into descriptions, shown as entries, and masks, kept in masks_ under the
 * same index. The selected index therefore leads straight to the mask. The linked file list gets
 * that mask when it is linked, when the filter is set and when the user picks an entry.
 */
#include "platform/ui/filter_combo_box.h"

#include "platform/ui/file_list_box.h"

namespace ui {

std::vector<std::pair<std::string, std::string>> parseFilter(const std::string& filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Without the test for an empty filter, the loop would yield one empty part.
  while (start <= filter.size() && !filter.empty()) {
    std::size_t end = filter.find('|', start);
    if (end == std::string::npos) end = filter.size();
    parts.push_back(filter.substr(start, end - start));
    start = end + 1;
  }
  // "A|*.a|B" has three parts: i = 0 gives {"A", "*.a"}, and at i = 2 no mask follows, so "B" is
  // dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

TFilterComboBox::TFilterComboBox(TForm* owner, std::string_view name)
    : TComboBox(owner, std::move(name), ComponentKind::FilterComboBox) {
  setStyle(csDropDownList);
  setFilter("All files (*.*)|*.*");
}

void TFilterComboBox::setFilter(const std::string& filter) {
  filter_ = filter;
  masks_.clear();
  TStrings texts;
  for (auto& [description, mask] : parseFilter(filter)) {
    texts.Add(description);
    masks_.push_back(mask);
  }
  Items().Assign(texts);
  select(masks_.empty() ? -1 : 0);
  if (fileList_) fileList_->setMask(Mask());
}

std::string TFilterComboBox::Mask() const {
  int i = ItemIndex();
  if (i < 0 || i >= static_cast<int>(masks_.size())) return "*.*";
  return masks_[static_cast<std::size_t>(i)];
}

void TFilterComboBox::setFileList(TFileListBox* list) {
  fileList_ = list;
  if (fileList_) fileList_->setMask(Mask());
}

void TFilterComboBox::userSelect(int index) {
  if (!acceptsUser() || index < 0 || index >= Items().Count()) return;
  userAction([&] {
    int before = ItemIndex();
    select(index);
    if (OnClick) OnClick(this);
    // The list is filtered before OnChange runs, so its handler sees the new rows. Picking the
    // same entry again still raises OnClick, but not OnChange.
    if (fileList_) fileList_->setMask(Mask());
    if (before != index && OnChange) OnChange(this);
  });
}

}  // namespace ui
