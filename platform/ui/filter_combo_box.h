#pragma once
// TFilterComboBox: the choice of a file filter. Filter is the platform's
// "Description|mask|Description|mask" text; the entries are the
// descriptions, the first selected at start, and Mask is the selected
// entry's mask. A linked file list (setFileList) gets the mask at once and
// at every change of the choice.

#include <string>
#include <vector>

#include "platform/ui/combo_box.h"

namespace ui {

class TFileListBox;

class TFilterComboBox : public TComboBox {
 public:
  TFilterComboBox(TForm* owner, std::string_view name);

  const std::string& Filter() const { return filter_; }
  void setFilter(const std::string& filter);
  // The selected entry's mask ("*.*" when the filter is empty).
  std::string Mask() const;
  void setFileList(TFileListBox* list);
  TFileListBox* FileList() const { return fileList_; }

  // The user picks a filter: OnClick runs, the mask goes to the file list,
  // then OnChange runs.
  void userSelect(int index) override;

 private:
  std::string filter_;
  std::vector<std::string> masks_;
  TFileListBox* fileList_ = nullptr;
};

// "Desc|mask|Desc|mask" -> {description, mask} pairs; a last description
// without a mask is dropped.
std::vector<std::pair<std::string, std::string>> parseFilter(const std::string& filter);

}  // namespace ui
