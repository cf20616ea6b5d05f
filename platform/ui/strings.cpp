/*
 * Keeps a list of text rows and reports each change of the rows to the owner's hook, after items_
 * already holds the new state. Single-row operations edit items_ in place and send a notice naming
 * the row; whole-list operations go through replaceAll, which sorts if needed and sends one Reset.
 * Texts are cut at their first NUL on the way in. selectionAfter turns such a notice into the
 * owner's new selected row.
 */
#include "platform/ui/strings.h"

#include <algorithm>

namespace ui {

namespace {

// Folds only a to z, to upper case; other bytes compare by unsigned value. The direction shows in
// signs between the two cases: '_' (95) sorts after 'b', which counts as 'B' (66). A text that is
// the beginning of a longer one comes first.
int compareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

constexpr char kCtrlZ = 26;
constexpr std::size_t kMaxLine = 255;

}  // namespace

std::string cutAtNul(const std::string& text) {
  std::size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

// Each line end is consumed with its line, so a text ending in CR LF gives no extra empty row. LF
// then CR counts as two ends: "a\n\rb" gives "a", "", "b".
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t end = text.find('\0');
  if (end == std::string::npos) end = text.size();
  std::size_t i = 0;
  while (i < end) {
    std::size_t start = i;
    while (i < end && text[i] != '\r' && text[i] != '\n') ++i;
    lines.push_back(text.substr(start, i - start));
    if (i < end && text[i] == '\r') ++i;
    if (i < end && text[i] == '\n') ++i;
  }
  return lines;
}

TStrings& TStrings::operator=(const TStrings& other) {
  Assign(other);
  return *this;
}

const std::string& TStrings::Strings(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError();
  return items_[static_cast<std::size_t>(index)];
}

void TStrings::setStrings(int index, const std::string& text) {
  if (index < 0 || index >= Count()) throw EStringListError();
  items_[static_cast<std::size_t>(index)] = cutAtNul(text);
  notify({StringsChange::Replaced, index});
}

// upper_bound finds the place after equal items, so duplicates keep the order they were added in.
// The search relies on items_ being in compareNoCase order.
int TStrings::sortedPlace(const std::string& text) const {
  auto it = std::upper_bound(items_.begin(), items_.end(), text,
                             [](const std::string& a, const std::string& b) {
                               return compareNoCase(a, b) < 0;
                             });
  return static_cast<int>(it - items_.begin());
}

int TStrings::Add(const std::string& text) {
  std::string item = cutAtNul(text);
  int index = sorted_ ? sortedPlace(item) : Count();
  items_.insert(items_.begin() + index, std::move(item));
  notify({StringsChange::Inserted, index});
  return index;
}

void TStrings::Insert(int index, const std::string& text) {
  if (index < 0 || index > Count()) throw EStringListError();
  items_.insert(items_.begin() + index, cutAtNul(text));
  notify({StringsChange::Inserted, index});
}

void TStrings::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  notify({StringsChange::Deleted, index});
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count()) return;
  std::string item = std::move(items_[static_cast<std::size_t>(curIndex)]);
  // newIndex counts rows after the removal. Moving 1 to 4 in 0 1 2 3 4 leaves 0 2 3 4, and
  // inserting at 4 then appends: 0 2 3 4 1.
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, std::move(item));
  notify({StringsChange::Moved, curIndex, newIndex});
}

void TStrings::Clear() {
  if (items_.empty()) return;
  replaceAll({});
}

int TStrings::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i) {
    if (compareNoCase(items_[static_cast<std::size_t>(i)], text) == 0) return i;
  }
  return -1;
}

void TStrings::setCapacity(int rows) {
  // A negative or smaller number fails this test, so it never reaches the cast and the room never
  // shrinks.
  if (rows > Count()) items_.reserve(static_cast<std::size_t>(rows));
}

void TStrings::Assign(const TStrings& other) {
  if (this != &other) replaceAll(other.items_);
}

std::string TStrings::Text() const {
  std::string text;
  for (const std::string& item : items_) {
    text += item;
    text += "\r\n";
  }
  return text;
}

void TStrings::setText(const std::string& text) { replaceAll(splitLines(text)); }

void TStrings::setSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  // The flag must be set first, since replaceAll sorts only when it is on. Turning it off keeps
  // the present order and sends no notice.
  if (sorted_) replaceAll(items_);
}

// Takes its items by value, so callers may pass items_ itself; the hook runs once, after the new
// rows are in place.
void TStrings::replaceAll(std::vector<std::string> items) {
  for (std::string& item : items) item = cutAtNul(item);
  if (sorted_) {
    // Each item after the equal ones before it, as Add places them. The
    // sorted lists are short (groups, formats), so insertion is enough.
    std::vector<std::string> sorted;
    sorted.reserve(items.size());
    for (std::string& item : items) {
      auto at = std::upper_bound(sorted.begin(), sorted.end(), item,
                                 [](const std::string& a, const std::string& b) {
                                   return compareNoCase(a, b) < 0;
                                 });
      sorted.insert(at, std::move(item));
    }
    items = std::move(sorted);
  }
  items_ = std::move(items);
  notify({StringsChange::Reset});
}

void TStrings::SaveToFile(dos::Machine& machine, const std::string& fileName) const {
  std::unique_ptr<dos::File> file;
  try {
    file = machine.fileCreate(fileName);
  } catch (const dos::Exception&) {
    throw dos::EFCreateError(fileName);
  }
  std::string bytes = Text();
  if (file->write(bytes.data(), bytes.size()) != bytes.size()) throw dos::EWriteError();
  file->close();
}

void TStrings::LoadFromFile(dos::Machine& machine, const std::string& fileName) {
  std::unique_ptr<dos::File> file;
  try {
    file = machine.fileOpen(fileName, dos::fmOpenRead | dos::fmShareDenyWrite);
  } catch (const dos::Exception&) {
    throw dos::EFOpenError(fileName);
  }
  // The whole file is read and split before replaceAll, so a short read also leaves the old rows
  // as they were.
  std::string bytes(file->size(), '\0');
  if (file->read(bytes.data(), bytes.size()) != bytes.size()) throw dos::EReadError();
  file->close();

  std::vector<std::string> lines;
  // Unlike in splitLines, a NUL does not end the text here; replaceAll cuts only the row that
  // holds it.
  std::size_t end = bytes.find(kCtrlZ);
  if (end == std::string::npos) end = bytes.size();
  std::size_t i = 0;
  while (i < end) {
    std::size_t start = i;
    while (i < end && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    // i already stands at the line's end, so what exceeds kMaxLine is dropped, not carried into
    // another row.
    lines.push_back(bytes.substr(start, std::min(i - start, kMaxLine)));
    if (i < end && bytes[i] == '\r') ++i;
    if (i < end && bytes[i] == '\n') ++i;
  }
  replaceAll(std::move(lines));
}

int selectionAfter(int selected, const StringsChange& change) {
  switch (change.kind) {
    case StringsChange::Inserted:
      // No selection (-1) stays -1, as an inserted row is 0 or more.
      return selected >= change.index ? selected + 1 : selected;
    case StringsChange::Deleted:
    case StringsChange::Replaced:
      if (selected == change.index) return -1;
      return change.kind == StringsChange::Deleted && selected > change.index ? selected - 1 : selected;
    case StringsChange::Moved:
      if (selected == change.index) return -1;
      if (selected >= 0) {
        // First the removal, then the insertion. For a move from 1 to 4, selected row 3 becomes 2
        // and stays there; for 4 to 1, row 2 is untouched by the removal and becomes 3.
        if (selected > change.index) --selected;
        if (selected >= change.to) ++selected;
      }
      return selected;
    case StringsChange::Reset:
      return -1;
  }
  return selected;
}

}  // namespace ui
