#pragma once
// TStrings: the item list of a list box or combo box, with the operations and
// the results the programs rely on. Items are held as the window controls
// hold them: an item keeps only what stands before its first NUL.
//
// The owning control listens through a change hook, so that its selection
// follows the rows (an item inserted before the selected row moves the
// selection down; deleting or replacing the selected row leaves no row
// selected, as the list controls do) and its renderer is told.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/machine.h"
#include "platform/ui/ui_types.h"

namespace ui {

// "List index out of bounds": reading or replacing an item that is not there.
class EStringListError : public dos::Exception {
 public:
  EStringListError() : dos::Exception("List index out of bounds") {}
};

// Where a list control's selected row stands after a change of its items:
// it follows inserted and deleted rows; a replaced, moved or deleted
// selected row, and a reset, leave no selection (the controls replace an
// item by deleting and inserting it, so the selection goes with the row).
int selectionAfter(int selected, const StringsChange& change);

class TStrings {
 public:
  TStrings() = default;
  // A copy takes the items and the sorted flag, never the owner's hook.
  TStrings(const TStrings& other) : items_(other.items_), sorted_(other.sorted_) {}
  // Assignment takes the items only (as Assign): a sorted list stays sorted.
  TStrings& operator=(const TStrings& other);

  int Count() const { return static_cast<int>(items_.size()); }
  // The item at a row; EStringListError when the row does not exist.
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  // Replaces the item at a row; EStringListError when the row does not exist.
  void setStrings(int index, const std::string& text);

  // Appends an item (in a sorted list: puts it in its sorted place, after
  // equal ones) and returns its row.
  int Add(const std::string& text);
  // Inserts before a row; index == Count() appends. A sorted list inserts
  // where it is told, as the controls do. EStringListError outside 0..Count().
  void Insert(int index, const std::string& text);
  // Deletes a row; a row that does not exist is left alone, nothing happens.
  void Delete(int index);
  // Takes the item out at curIndex and inserts it at newIndex; the rows
  // between shift by one toward curIndex's place. Nothing happens when
  // either row does not exist or they are equal.
  void Move(int curIndex, int newIndex);
  void Clear();
  // The first row whose item equals text without regard to case, or -1.
  int IndexOf(const std::string& text) const;
  // Replaces all items by another list's.
  void Assign(const TStrings& other);
  // Makes room for as many rows at least, so that adding up to that many
  // moves none of the rows there are; changes no row.
  void setCapacity(int rows);
  const std::vector<std::string>& items() const { return items_; }

  // Every item followed by CR LF.
  std::string Text() const;
  // Replaces the items by the lines of a text: a line ends at CR LF, a lone
  // CR or a lone LF; a last line without a line end counts; a NUL ends the
  // text; an empty text gives no items. Sorted lists sort them.
  void setText(const std::string& text);

  // A sorted list keeps its items in order without regard to case; turning
  // it on sorts the present items.
  bool Sorted() const { return sorted_; }
  void setSorted(bool sorted);

  // Writes every item followed by CR LF to a file of the machine, creating
  // or replacing it. A file that cannot be created is EFCreateError ("Cannot
  // create file %s", the name as given); a write that moves fewer bytes than
  // given (a full disk) is EWriteError ("Stream write error").
  void SaveToFile(dos::Machine& machine, const std::string& fileName) const;
  // Replaces the items by the lines of a file. A line ends at CR LF, a lone
  // CR or a lone LF; a last line without a line end counts; a Ctrl-Z (26)
  // ends the text; a line longer than 255 characters keeps its first 255;
  // an empty file gives no items. A file that cannot be opened is
  // EFOpenError ("Cannot open file %s"), raised before the items change.
  void LoadFromFile(dos::Machine& machine, const std::string& fileName);

  // Moves on at every change of the items (each call above that changes
  // them, and only those), so that what is derived from the rows can tell
  // whether it is still in step with them.
  std::uint64_t Revision() const { return revision_; }

  // The owner's hook; called after every change.
  void setChangeHook(std::function<void(const StringsChange&)> hook) { hook_ = std::move(hook); }

 private:
  void notify(StringsChange change) {
    ++revision_;
    if (hook_) hook_(change);
  }
  int sortedPlace(const std::string& text) const;
  void replaceAll(std::vector<std::string> items);

  std::vector<std::string> items_;
  bool sorted_ = false;
  std::uint64_t revision_ = 0;
  std::function<void(const StringsChange&)> hook_;
};

// Splits a text into lines as TStrings::setText does (CR LF, CR or LF end a
// line; a NUL ends the text).
std::vector<std::string> splitLines(const std::string& text);

// Keeps what stands before the first NUL, as a window control keeps a text.
std::string cutAtNul(const std::string& text);

}  // namespace ui
