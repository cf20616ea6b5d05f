// The image drive against hostile images and every operation.
//
// An input is a set of patches applied to a valid image holding a few files
// and a subdirectory (so most inputs pass the size check and reach the FAT
// and directory code), then a sequence of operations. An image the drive
// refuses must be refused with EMachineError; an image it opens is read
// into a small model (paths, attributes, contents, label), and every
// operation must then agree with the model: the errors DOS gives, the bytes
// read back, the listings, a short write only on a full disk. After the
// operations the host file must open again and hold the model.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_image.h"

namespace {

using dos::DrivePath;
using dos::Fat12ImageDrive;

// Binary mode keeps the host from translating line ends; disk bytes pass through here unchanged,
// so the string is as long as the file.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes(std::filesystem::file_size(p), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The stream closes when the function returns, so the whole file is on the host before a drive
// opens it. Truncating drops the tail of a longer image left by an earlier input.
void spill(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// For messages only: an empty path is the root and gives "\", while {"SUB", "NOTE.TXT"} gives
// "\SUB\NOTE.TXT".
std::string joined(const DrivePath& p) {
  std::string s;
  for (const auto& c : p) s += "\\" + c;
  return s.empty() ? "\\" : s;
}

void writeAll(Fat12ImageDrive& d, const DrivePath& p, const std::string& bytes) {
  auto f = d.create(p);
  f->write(bytes.data(), bytes.size());
  f->close();
}

// The valid image of a format every input patches: files of 0, 1, 2 and 6
// sectors, a read-only one, a subdirectory with a file, a label.
const std::string& baseImage(const dos::Fat12Layout& layout) {
  // Formatting and filling a disk is done once per layout and process. The key is the layout's
  // address, so callers must pass long-lived layout objects, and a std::map keeps the returned
  // reference valid when other layouts are added.
  static std::map<const dos::Fat12Layout*, std::string> made;
  std::string& bytes = made[&layout];
  if (bytes.empty()) {
    auto path = fuzz::scratch() / "base.img";
    dos::formatFloppyImage(path, layout, "FUZZ");
    {
      // The inner scope destroys the drive before slurp reads the file, so the cached bytes are
      // what the drive leaves behind once it is gone.
      Fat12ImageDrive d(path);
      writeAll(d, {"README.TXT"}, std::string(600, 'r'));
      writeAll(d, {"DATA.BIN"}, std::string(3000, 'd'));
      writeAll(d, {"EMPTY.DAT"}, "");
      writeAll(d, {"ONE.TXT"}, "x");
      // Set after the content is written, since a read-only file may no longer be opened for
      // writing.
      d.setAttr({"ONE.TXT"}, dos::faReadOnly | dos::faArchive);
      d.makeDir({"SUB"});
      writeAll(d, {"SUB", "NOTE.TXT"}, std::string(100, 'n'));
    }
    bytes = slurp(path);
  }
  return bytes;
}

// One entry of the model: content counts only for files, children only for directories. The root
// has no entry of its own, so its attr stays 0.
struct Node {
  bool dir = false;
  std::uint8_t attr = 0;
  std::string content;
  std::map<std::string, Node> children;
};

// Asks for exactly the size the open file reports, then for one byte more, which must yield
// nothing. This catches a size that disagrees with the data in either direction.
std::string readWhole(Fat12ImageDrive& d, const DrivePath& p) {
  auto f = d.open(p, dos::OpenAccess::Read);
  std::string s(f->size(), '\0');
  std::size_t got = f->read(s.data(), s.size());
  FUZZ_CHECK(got == s.size(), "a whole read of " + joined(p) + " returned fewer bytes than its size");
  char extra;
  FUZZ_CHECK(f->read(&extra, 1) == 0, "a read past the end of " + joined(p) + " returned bytes");
  f->close();
  return s;
}

// The directory tree as the drive reports it.
Node snapshot(Fat12ImageDrive& d, const DrivePath& dir, int depth) {
  Node n;
  n.dir = true;
  // A patched image can hold a directory that leads back to itself or a parent. The limit turns
  // that endless recursion into a finding; the root counts as depth 0.
  FUZZ_CHECK(depth < 40, "directories nested deeper than a DOS path can reach");
  for (const auto& e : d.list(dir)) {
    // The volume label is no file; checkAll compares it separately through label().
    if (e.attr & dos::faVolumeID) continue;
    // Eight characters, a dot and three more make the limit of 12.
    FUZZ_CHECK(!e.name.empty() && e.name.size() <= 12, "an entry name that is no 8.3 name: " + e.name);
    // Children are keyed by name, so a second entry of the same name would silently replace the
    // first in the model.
    FUZZ_CHECK(!n.children.count(e.name), "two entries named " + e.name + " in " + joined(dir));
    DrivePath p = dir;
    p.push_back(e.name);
    auto st = d.stat(p);
    FUZZ_CHECK(st && st->name == e.name && st->attr == e.attr && st->size == e.size,
               "stat disagrees with the listing for " + joined(p));
    Node child;
    if (e.attr & dos::faDirectory) {
      child = snapshot(d, p, depth + 1);
    } else {
      child.content = readWhole(d, p);
      FUZZ_CHECK(child.content.size() == e.size, "the listing's size differs from the bytes of " + joined(p));
    }
    // Must come after the recursive call, which replaces the whole child with a node whose attr is
    // 0.
    child.attr = e.attr;
    n.children[e.name] = std::move(child);
  }
  return n;
}

// Walks the model first to find lost or altered entries, then the seen names to find added ones.
// Attributes are compared for files only; a directory is compared by its children.
void expectSame(const Node& model, const Node& seen, const std::string& where) {
  FUZZ_CHECK(model.dir == seen.dir, "file or directory differs at " + where);
  if (!model.dir) {
    FUZZ_CHECK(model.content == seen.content, "the bytes of " + where + " differ from what was written (" +
                                                  std::to_string(model.content.size()) + " bytes expected, " +
                                                  std::to_string(seen.content.size()) + " read)");
    FUZZ_CHECK(model.attr == seen.attr, "the attributes of " + where + " differ");
    return;
  }
  for (const auto& [name, child] : model.children) {
    auto it = seen.children.find(name);
    FUZZ_CHECK(it != seen.children.end(), where + "\\" + name + " has disappeared");
    expectSame(child, it->second, where + "\\" + name);
  }
  for (const auto& [name, child] : seen.children) {
    FUZZ_CHECK(model.children.count(name), where + "\\" + name + " has appeared");
  }
}

// The model node at a path; nullptr when missing.
Node* find(Node& root, const DrivePath& p) {
  // An empty path yields the root, and a path that leads through a file yields nullptr. The
  // pointer leads into the children maps, so it survives insertions elsewhere but not the erasing
  // of its node.
  Node* n = &root;
  for (const auto& c : p) {
    if (!n->dir) return nullptr;
    auto it = n->children.find(c);
    if (it == n->children.end()) return nullptr;
    n = &it->second;
  }
  return n;
}

// The path in at grows and shrinks with the recursion and is back to its old value on return. The
// starting node is listed too, before its children, so dirs begins with the root and is never
// empty when called on the model's root.
void collect(const Node& n, DrivePath& at, std::vector<DrivePath>& files, std::vector<DrivePath>& dirs) {
  if (n.dir) dirs.push_back(at);
  for (const auto& [name, child] : n.children) {
    at.push_back(name);
    if (child.dir)
      collect(child, at, files, dirs);
    else
      files.push_back(at);
    at.pop_back();
  }
}

// README.TXT and SUB exist in the base image, so a pick can also hit an existing file or
// directory. LONGNAME.EXT fills all 12 characters of a name.
const char* const kNewNames[] = {"A.TXT", "B", "LONGNAME.EXT", "README.TXT", "SUB", "NEW", "X.Y"};

// Keeps a drive and a model of what it should hold. An operation works out the expected result
// from the model, acts on the drive, updates the model only by what succeeded, and then compares
// the two.
class Session {
 public:
  // An EMachineError from opening the image or from the first snapshot leaves the constructor and
  // counts as a refusal in the harness. After this point the model is the reference and the drive
  // must follow it.
  Session(FuzzedDataProvider& in, const std::filesystem::path& image) : in_(in), image_(image) {
    drive_ = std::make_unique<Fat12ImageDrive>(image_);
    model_ = snapshot(*drive_, {}, 0);
    label_ = drive_->label();
  }

  void run() {
    // The cap bounds the time one input takes, as a single operation may write a whole disk. The
    // closing reopen runs even when there was no input left for any operation.
    for (int step = 0; step < 24 && in_.remaining_bytes() > 0; ++step) operation();
    reopen();
  }

 private:
  // The result may name an existing file, a directory such as \SUB, or nothing yet, but its parent
  // comes from the model and exists. Once the input is used up the provider returns the lowest
  // values, which gives \A.TXT.
  DrivePath pickFile() {
    auto [files, dirs] = paths();
    if (!files.empty() && in_.ConsumeBool()) return files[in_.ConsumeIntegralInRange<std::size_t>(0, files.size() - 1)];
    DrivePath p = dirs[in_.ConsumeIntegralInRange<std::size_t>(0, dirs.size() - 1)];
    p.push_back(kNewNames[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(kNewNames) - 1)]);
    return p;
  }

  // Collected afresh at each call because operations change the model. The lists are copies, so
  // they stay usable while the model is altered.
  std::pair<std::vector<DrivePath>, std::vector<DrivePath>> paths() {
    std::vector<DrivePath> files, dirs;
    DrivePath at;
    collect(model_, at, files, dirs);
    return {files, dirs};
  }

  std::string content() {
    if (in_.ConsumeIntegralInRange(0, 7) == 0) {
      // Large: fills the disk cheaply.
      auto n = in_.ConsumeIntegralInRange<std::size_t>(0, dos::kFloppy288.imageBytes());
      // The upper limit is the size of a whole image, system area included, so the largest values
      // cannot fit even on that format and force a short write.
      return std::string(n, static_cast<char>(in_.ConsumeIntegral<std::uint8_t>()));
    }
    return in_.ConsumeRandomLengthString(2048);
  }

  // The path must hold at least one name, as p.end() - 1 is undefined on an empty one; pickFile
  // and the collected file paths meet this.
  Node* parentOf(const DrivePath& p) {
    Node* parent = find(model_, DrivePath(p.begin(), p.end() - 1));
    return parent && parent->dir ? parent : nullptr;
  }

  // The code an operation on p must fail with, judged from the model;
  // 0 when it must succeed (or may meet a full disk or directory).
  int expectedFailure(const DrivePath& p, bool creating, bool writing) {
    // The order of the tests decides the code: a missing parent comes before a missing file, and a
    // directory is denied whatever its attributes. Deleting \SUB therefore expects kAccessDenied.
    Node* parent = parentOf(p);
    if (!parent) return dos::kPathNotFound;
    Node* n = find(model_, p);
    if (!n) return creating ? 0 : dos::kFileNotFound;
    if (n->dir) return dos::kAccessDenied;
    if (writing && (n->attr & dos::faReadOnly)) return dos::kAccessDenied;
    return 0;
  }

  // No room can mean no free cluster or no free directory entry, so both codes are accepted where
  // the model alone would expect success.
  static bool isFullDiskCode(int code) { return code == dos::kDiskFull || code == dos::kAccessDenied; }

  void operation() {
    switch (in_.ConsumeIntegralInRange(0, 8)) {
      case 0: return createFile();
      case 1: return writeInto();
      case 2: return readBack();
      case 3: return removeFile();
      case 4: return makeDir();
      case 5: return setAttr();
      case 6: return setLabel();
      case 7: return reopen();
      default: return checkAll();
    }
  }

  void createFile() {
    DrivePath p = pickFile();
    std::string bytes = content();
    // Judged before the drive is touched and the model changed; afterwards the new file would
    // already be found.
    int expected = expectedFailure(p, true, true);
    fuzz::trace("create " + joined(p) + " with " + std::to_string(bytes.size()) + " bytes");
    std::unique_ptr<dos::DriveFile> f;
    try {
      f = drive_->create(p);
    } catch (const dos::EInOutError& e) {
      FUZZ_CHECK(expected == e.errorCode || (expected == 0 && isFullDiskCode(e.errorCode)),
                 "create " + joined(p) + " failed with " + std::to_string(e.errorCode));
      // A failed create must leave the directory and any existing file at p as they were.
      checkAround(p);
      return;
    }
    FUZZ_CHECK(expected == 0, "create " + joined(p) + " succeeded where it must fail");
    // Makes the node or reuses an existing one: creating over a file empties it and resets its
    // attributes to archive alone, so a hidden file loses that bit.
    Node& n = parentOf(p)->children[p.back()];
    n.dir = false;
    n.content.clear();
    n.attr = dos::faArchive;
    std::size_t moved = f->write(bytes.data(), bytes.size());
    if (fuzz::tracing()) fuzz::trace("  moved " + std::to_string(moved) + ", free " + std::to_string(drive_->freeBytes()));
    FUZZ_CHECK(moved <= bytes.size(), "a write moved more than it was given");
    // A disk may run full midway, but then no space may remain; the model keeps just the bytes
    // that were moved.
    if (moved < bytes.size()) FUZZ_CHECK(drive_->freeBytes() == 0, "a short write on a disk with free space");
    n.content = bytes.substr(0, moved);
    FUZZ_CHECK(f->size() == moved && f->position() == moved, "size or position after a write is wrong");
    // Closed first because checkAround lists the directory and opens the same file again to read
    // it.
    f->close();
    checkAround(p);
  }

  void writeInto() {
    auto [files, dirs] = paths();
    if (files.empty()) return;
    DrivePath p = files[in_.ConsumeIntegralInRange<std::size_t>(0, files.size() - 1)];
    Node* n = find(model_, p);
    std::unique_ptr<dos::DriveFile> f;
    try {
      f = drive_->open(p, dos::OpenAccess::ReadWrite);
    } catch (const dos::EInOutError& e) {
      // The path comes from the model, so the file exists and read-only is the one accepted reason
      // for a refusal.
      FUZZ_CHECK((n->attr & dos::faReadOnly) && e.errorCode == dos::kAccessDenied,
                 "open for writing of " + joined(p) + " failed with " + std::to_string(e.errorCode));
      return;
    }
    FUZZ_CHECK(!(n->attr & dos::faReadOnly), "a read-only file opened for writing");
    // The range includes the size itself, so a write can also append at the very end.
    auto at = in_.ConsumeIntegralInRange<std::uint32_t>(0, static_cast<std::uint32_t>(n->content.size()));
    std::string bytes = content();
    fuzz::trace("write " + std::to_string(bytes.size()) + " bytes into " + joined(p) + " at " + std::to_string(at));
    f->seek(at);
    std::size_t moved = f->write(bytes.data(), bytes.size());
    FUZZ_CHECK(moved <= bytes.size(), "a write moved more than it was given");
    if (moved < bytes.size()) FUZZ_CHECK(drive_->freeBytes() == 0, "a short write on a disk with free space");
    std::string& c = n->content;
    // Tests the bytes given, not the bytes moved: a write that a full disk cuts to nothing must
    // not shorten the model.
    if (bytes.empty()) c.resize(at);  // DOS: a write of no bytes ends the file there
    // The model grows only when the write passes the old end. With 100 bytes, 30 written at 90
    // give 120, while 30 written at 10 leave 100 with the middle replaced.
    if (c.size() < at + moved) c.resize(at + moved);
    c.replace(at, moved, bytes.substr(0, moved));
    // Unlike a create, a write adds the archive bit and keeps the others.
    n->attr |= dos::faArchive;
    f->close();
    checkAround(p);
  }

  void readBack() {
    auto [files, dirs] = paths();
    if (files.empty()) return;
    DrivePath p = files[in_.ConsumeIntegralInRange<std::size_t>(0, files.size() - 1)];
    const std::string& c = find(model_, p)->content;
    auto f = drive_->open(p, dos::OpenAccess::Read);
    auto at = in_.ConsumeIntegralInRange<std::uint32_t>(0, static_cast<std::uint32_t>(c.size()));
    auto count = in_.ConsumeIntegralInRange<std::size_t>(0, 5000);
    f->seek(at);
    std::string got(count, '\0');
    // Cut to the count actually read. Like the read, substr stops at the end: 50 bytes asked at 90
    // of a 100-byte file must give 10, and a start at the very end gives none.
    got.resize(f->read(got.data(), count));
    FUZZ_CHECK(got == c.substr(at, count), "a read of " + joined(p) + " at " + std::to_string(at) + " differs");
    f->close();
  }

  void removeFile() {
    DrivePath p = pickFile();
    int expected = expectedFailure(p, false, true);
    fuzz::trace("delete " + joined(p));
    try {
      drive_->removeFile(p);
    } catch (const dos::EInOutError& e) {
      // Deleting needs no space, so unlike create and mkdir there is no allowance for a full disk:
      // the code must match exactly.
      FUZZ_CHECK(expected == e.errorCode, "delete " + joined(p) + " failed with " + std::to_string(e.errorCode));
      return;
    }
    FUZZ_CHECK(expected == 0, "delete " + joined(p) + " succeeded where it must fail");
    parentOf(p)->children.erase(p.back());
    checkAround(p);
  }

  void makeDir() {
    DrivePath p = pickFile();
    Node* parent = parentOf(p);
    // A name already in use is denied, whether it belongs to a file or a directory.
    int expected = !parent ? dos::kPathNotFound : find(model_, p) ? dos::kAccessDenied : 0;
    fuzz::trace("mkdir " + joined(p));
    try {
      drive_->makeDir(p);
    } catch (const dos::EInOutError& e) {
      FUZZ_CHECK(expected == e.errorCode || (expected == 0 && isFullDiskCode(e.errorCode)),
                 "mkdir " + joined(p) + " failed with " + std::to_string(e.errorCode));
      checkAround(p);
      return;
    }
    FUZZ_CHECK(expected == 0, "mkdir " + joined(p) + " succeeded where it must fail");
    Node n;
    n.dir = true;
    n.attr = dos::faDirectory;
    parent->children[p.back()] = n;
    checkAround(p);
  }

  void setAttr() {
    DrivePath p = pickFile();
    Node* n = find(model_, p);
    if (n && n->dir) return;  // what a directory keeps is not a file's business
    // The mask leaves out the directory and volume label bits, which would turn the file into
    // another kind of entry.
    auto attr = static_cast<std::uint8_t>(in_.ConsumeIntegral<std::uint8_t>() &
                                          (dos::faReadOnly | dos::faHidden | dos::faSysFile | dos::faArchive));
    fuzz::trace("attrib " + joined(p) + " " + std::to_string(attr));
    try {
      drive_->setAttr(p, attr);
    } catch (const dos::EInOutError& e) {
      FUZZ_CHECK(!n && (e.errorCode == dos::kFileNotFound || e.errorCode == dos::kPathNotFound),
                 "attrib " + joined(p) + " failed with " + std::to_string(e.errorCode));
      return;
    }
    FUZZ_CHECK(n != nullptr, "attrib of a missing file succeeded");
    n->attr = attr;
    checkAround(p);
  }

  void setLabel() {
    static const char kChars[] = "ABCXYZ019_-";
    std::string label;
    // Up to 13 characters, two more than a label holds, so the cut to 11 below is exercised too.
    for (auto n = in_.ConsumeIntegralInRange(0, 13); n > 0; --n)
      label += kChars[in_.ConsumeIntegralInRange<std::size_t>(0, sizeof kChars - 2)];
    fuzz::trace("label " + label);
    try {
      drive_->setLabel(label);
      // Reached only when the drive accepted the label; after an error the old one must still read
      // back.
      label_ = label.substr(0, 11);
    } catch (const dos::EInOutError& e) {
      // A root directory without a free entry has no room for a new label.
      FUZZ_CHECK(isFullDiskCode(e.errorCode), "label failed with " + std::to_string(e.errorCode));
    }
    // checkAround skips the volume label, so the full check is needed here.
    checkAll();
  }

  // What an operation on p can have changed: the listing of p's directory
  // (names, attributes, sizes) and p's bytes. The whole tree is compared
  // now and then and at the end.
  void checkAround(const DrivePath& p) {
    DrivePath dir(p.begin(), p.end() - 1);
    Node* parent = find(model_, dir);
    if (!parent || !parent->dir) return;
    std::map<std::string, dos::DirEntry> seen;
    for (const auto& e : drive_->list(dir)) {
      if (!(e.attr & dos::faVolumeID)) seen[e.name] = e;
    }
    // Equal counts together with every model name being found below mean that no extra name is
    // listed.
    FUZZ_CHECK(seen.size() == parent->children.size(), "the entries of " + joined(dir) + " differ from the model");
    for (const auto& [name, child] : parent->children) {
      auto it = seen.find(name);
      FUZZ_CHECK(it != seen.end(), joined(dir) + "\\" + name + " has disappeared");
      FUZZ_CHECK(child.dir == ((it->second.attr & dos::faDirectory) != 0), "file or directory differs at " + name);
      if (!child.dir) {
        FUZZ_CHECK(it->second.size == child.content.size() && it->second.attr == child.attr,
                   "the size or attributes of " + joined(dir) + "\\" + name + " differ");
      }
    }
    Node* n = find(model_, p);
    if (n && !n->dir) FUZZ_CHECK(readWhole(*drive_, p) == n->content, "the bytes of " + joined(p) + " differ");
  }

  void checkAll() {
    Node seen = snapshot(*drive_, {}, 0);
    expectSame(model_, seen, "");
    FUZZ_CHECK(drive_->label() == label_, "the label reads " + drive_->label() + " instead of " + label_);
  }

  // Whatever the operations left on the host must open again and hold the
  // same files.
  void reopen() {
    fuzz::trace("reopen");
    // The old drive must be gone before the new one opens the file. Assigning directly would
    // construct the new drive first and have two on one image.
    drive_.reset();
    try {
      drive_ = std::make_unique<Fat12ImageDrive>(image_);
    } catch (const dos::EMachineError& e) {
      fuzz::fail(__FILE__, __LINE__, std::string("an image the drive wrote does not open again: ") + e.what());
    }
    // The model outlives the old drive, so changes that never reached the host file show up here.
    checkAll();
  }

  FuzzedDataProvider& in_;
  std::filesystem::path image_;
  std::unique_ptr<Fat12ImageDrive> drive_;
  Node model_;
  std::string label_;
};

}  // namespace

// Picks a format, patches a copy of its base image, writes that to disk.img and lets a Session
// open and exercise it. The same provider feeds the patches and then the operations, so the bytes
// spent on patches are not available later.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Half the inputs start from a 1.44M disk, the rest from one of the
  // other formats, whose clusters are of two sectors or whose FATs and
  // root are of other sizes.
  const int pick = in.ConsumeIntegralInRange(0, 7);
  // Picks 0 to 3 give the 1.44M layout, 4 to 6 give table entries 0 to 2, and 7 gives entry 4.
  const dos::Fat12Layout& layout = pick < 4 ? dos::kFloppy144 : *dos::kFloppyLayouts[pick == 7 ? 4 : pick - 4];
  // A copy, so the patches do not reach the cached base image.
  std::string image = baseImage(layout);
  // Most patches land in the system area (boot sector, FATs, root), the
  // rest anywhere; now and then the size itself changes.
  const std::size_t kSystemBytes = layout.dataStart() * 512;
  for (int n = in.ConsumeIntegralInRange(0, 12); n > 0; --n) {
    // The first choice reaches eight sectors past the system area, so it can also hit the start of
    // the data area.
    std::size_t at = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, kSystemBytes + 8 * 512)
                                      : in.ConsumeIntegralInRange<std::size_t>(0, image.size() - 1);
    std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 16));
    // Both lengths are cut at the image's end, so a patch never changes its size: 16 bytes placed
    // 5 before the end replace only 5.
    image.replace(at, std::min(bytes.size(), image.size() - at), bytes.substr(0, image.size() - at));
  }
  // One value in 32 changes the size, from an empty file up to 600 bytes more, which is over one
  // sector; added bytes are zero.
  if (in.ConsumeIntegralInRange(0, 31) == 31) image.resize(in.ConsumeIntegralInRange<std::size_t>(0, image.size() + 600));
  auto path = fuzz::scratch() / "disk.img";
  spill(path, image);

  // Declared outside the try so that run() is outside it too: only an error while opening counts
  // as a refusal, not one thrown by a later operation.
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(in, path);
  } catch (const dos::EMachineError& e) {
    FUZZ_CHECK(std::string(e.what()).find("disk.img") != std::string::npos,
               std::string("a refusal that does not name the image: ") + e.what());
    return 0;
  }
  // Opens a second, temporary drive on the file just to read its free space; it is destroyed
  // before the operations start.
  if (fuzz::tracing()) fuzz::trace("opened; free " + std::to_string(dos::Fat12ImageDrive(path).freeBytes()));
  session->run();
  return 0;
}
