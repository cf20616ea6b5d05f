/*
 * Turns DOS names into calls on the mounted drive backends and keeps the state DOS would keep:
 * current directories, open files and the console. A name first passes through parse, which
 * settles drive and directory and normalises the components; Impl::ready then finds the backend,
 * and the operation makes its own checks before it touches the disk. Files handed out by fileOpen
 * and fileCreate for drive entries are recorded in openFiles under their full path, and that list
 * drives the sharing rules, the handle limit and the refusal to delete an open file. Closing or
 * abandoning a File takes its record out again. Failures travel as EInOutError, which findFirst
 * turns into negative codes and the two existence tests into false.
 */
#include "platform/dos/machine.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "platform/dos/dos_path.h"

namespace dos {

namespace {

// A DOS path taken apart: the drive letter, the components from the root
// (upper case, 8.3, "." and ".." resolved) and whether the text ended in "\".
struct ParsedPath {
  char letter = 'C';
  DrivePath path;
  bool trailingSeparator = false;
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

[[noreturn]] void fail(int code) { throw EInOutError(code); }

// One component as DOS stores it: upper case, the base cut to eight and the
// extension to three characters. A second ".", an empty base or a character
// no DOS name may hold makes it invalid. Wildcards only where allowed.
std::string normaliseComponent(std::string_view text, bool allowWildcards) {
  // The split is at the first dot, so for "PROJ.X.DPK" the extension part is "X.DPK", and the dot
  // left in it gives the second "." away. Without a dot, the whole text is the base and the
  // extension is empty.
  const std::size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) fail(kPathNotFound);
  std::string probe = cutTo83(text);
  if (allowWildcards) {
    // Check the characters with the wildcards standing in for a letter.
    std::string plain = probe;
    // Only the copy is altered; the returned text keeps its wildcards for matchesPattern.
    std::replace(plain.begin(), plain.end(), '*', 'X');
    std::replace(plain.begin(), plain.end(), '?', 'X');
    if (!isValid83Name(plain)) fail(kPathNotFound);
  } else if (!isValid83Name(probe)) {
    fail(kPathNotFound);
  }
  return probe;
}

// Builds the full path that also serves as the key in openFiles, so the components must already be
// normalised by parse. The root gives "C:\" with its separator, while {"DIST", "A.TXT"} gives
// "C:\DIST\A.TXT" with none at the end.
std::string joinPath(char letter, const DrivePath& path) {
  std::string out{letter, ':', '\\'};
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) out += '\\';
    out += path[i];
  }
  return out;
}

// The root is its own parent, so callers may pass an empty path.
DrivePath parentOf(const DrivePath& path) {
  return DrivePath(path.begin(), path.end() - (path.empty() ? 0 : 1));
}

// Sharing between two opens of one file: each side's sharing mode must allow
// the other's access. Compatibility mode shares like deny-none among the
// files of one machine.
bool sharingConflicts(int oldMode, int newMode) {
  // The access that a sharing mode shuts out: deny-write lets the other side only read, deny-read
  // lets it only write, and read-write access fails against both.
  auto denies = [](int share, int access) {
    switch (share) {
      case fmShareExclusive: return true;
      case fmShareDenyWrite: return access != fmOpenRead;
      case fmShareDenyRead: return access != fmOpenWrite;
      default: return false;
    }
  };
  // Both directions count. With 0x20 (read, deny write) already open, a second 0x20 passes,
  // because each side only reads; 0x42 (read-write, deny none) conflicts, because the old side
  // refuses its write access even though the new side refuses nothing.
  return denies(oldMode & 0x70, newMode & 0x03) || denies(newMode & 0x70, oldMode & 0x03);
}

// DOS's devices: every directory has them, under any extension, and they
// hide any file of their names. All but NUL and CON stand for hardware this
// machine has none of.
const char* deviceOf(const DrivePath& path) { return path.empty() ? nullptr : dosDevice(path.back()); }

// NUL, or CON passing reads and writes to the console when there is one.
class DeviceFile : public DriveFile {
 public:
  explicit DeviceFile(DriveFile* console) : console_(console) {}
  // Without a console a read returns 0, which is end of file, and a write claims the full count,
  // since a smaller one would mean a full disk.
  std::size_t read(void* b, std::size_t n) override { return console_ ? console_->read(b, n) : 0; }
  std::size_t write(const void* b, std::size_t n) override { return console_ ? console_->write(b, n) : n; }
  std::uint32_t size() override { return 0; }
  std::uint32_t position() override { return 0; }
  void seek(std::uint32_t) override {}
  void close() override {}

 private:
  DriveFile* console_;
};

}  // namespace

struct Machine::Impl {
  struct OpenRecord {
    File* file;
    // Compared as plain text, so it must come from joinPath over a parsed path.
    std::string key;  // upper-case full path
    int mode;
  };

  std::map<char, std::shared_ptr<Drive>> drives;
  std::map<char, DrivePath> currentDirs;
  std::vector<OpenRecord> openFiles;
  DriveFile* console = nullptr;

  // Tells an unmounted letter from a mounted drive that has no medium. Operations that look at
  // entries go through here, after parse, so a malformed name is reported before the state of the
  // drive.
  Drive& ready(char letter) {
    auto it = drives.find(letter);
    if (it == drives.end()) fail(kInvalidDrive);
    if (!it->second->ready()) fail(kNotReady);
    return *it->second;
  }

  // Splits a name and resolves it against the current directory of its own drive, without asking
  // whether that drive is mounted. With C:\DIST current on C, "C:..\SAMPLE\README.TXT" starts as
  // {DIST}, loses it at "..", and ends as {SAMPLE, README.TXT}. An empty name yields the current
  // directory, which is why callers that need a real name test for that first.
  ParsedPath parse(const std::string& name, char currentDrive, bool allowWildcardLast) const {
    ParsedPath out;
    std::string_view rest = name;
    out.letter = currentDrive;
    if (rest.size() >= 2 && rest[1] == ':') {
      char c = rest[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c < 'A' || c > 'Z') fail(kInvalidDrive);
      out.letter = c;
      rest.remove_prefix(2);
    }
    // The letter has to be settled by now, because each drive has its own current directory. A
    // leading separator leaves the path empty, which is the root.
    if (rest.empty() || !isSeparator(rest.front())) {
      auto it = currentDirs.find(out.letter);
      if (it != currentDirs.end()) out.path = it->second;
    }
    for (std::size_t start = 0;;) {
      std::size_t end = start;
      while (end < rest.size() && !isSeparator(rest[end])) ++end;
      const std::string_view p = rest.substr(start, end - start);
      // Only the component that runs to the end of the text is the last. In "A*\" the separator
      // follows the wildcard, so "A*" is not last and its wildcard is refused even when
      // allowWildcardLast is set.
      const bool last = end == rest.size();
      if (p == "..") {
        if (out.path.empty()) fail(kPathNotFound);
        out.path.pop_back();
      } else if (!p.empty() && p != ".") {  // empty ones (a doubled or trailing "\") passed over
        out.path.push_back(normaliseComponent(p, allowWildcardLast && last));
      }
      if (last) break;
      start = end + 1;
    }
    // The root is left out because joinPath already ends it with a separator; otherwise
    // expandFileName would turn "C:\" into "C:\\".
    out.trailingSeparator = !rest.empty() && isSeparator(rest.back()) && !out.path.empty();
    return out;
  }

  // The error for a path that does not exist: a missing directory on the way
  // is "path not found", a missing last component "file not found".
  [[noreturn]] static void missing(Drive& drive, const DrivePath& path) {
    // With a single component the parent is the root, so only the file itself can be missing.
    // Callers dereference their entry right after this call and rely on it not returning.
    if (path.size() > 1) {
      auto parent = drive.stat(parentOf(path));
      if (!parent || !(parent->attr & faDirectory)) fail(kPathNotFound);
    }
    fail(kFileNotFound);
  }

  // A device opened for mode (deviceOf names it).
  std::unique_ptr<File> openDevice(Machine& m, const char* device, int mode) {
    // The third letter sets CON apart from COM1 and CLOCK$, which also begin with C. NUL is the
    // one device that begins with N, so every name other than these two throws on the next line.
    bool con = device[0] == 'C' && device[2] == 'N';
    if (!con && device[0] != 'N') throwDeviceNotReady(device, (mode & 0x03) != fmOpenRead);
    // No openFiles record is made for a device, so it takes up no handle and takes no part in
    // sharing.
    return std::unique_ptr<File>(new File(m, std::make_unique<DeviceFile>(con ? console : nullptr), device, mode));
  }

  bool isOpen(const std::string& key) const {
    return std::any_of(openFiles.begin(), openFiles.end(),
                       [&](const OpenRecord& r) { return r.key == key; });
  }

  void checkSharing(const std::string& key, int mode) const {
    for (const auto& r : openFiles) {
      if (r.key == key && sharingConflicts(r.mode, mode)) fail(kAccessDenied);
    }
  }

  void checkHandles() const {
    if (static_cast<int>(openFiles.size()) >= kMaxOpenFiles) fail(kTooManyOpenFiles);
  }

  // Does nothing when the file has no record, as with a device.
  void forget(File* file) {
    openFiles.erase(std::remove_if(openFiles.begin(), openFiles.end(),
                                   [&](const OpenRecord& r) { return r.file == file; }),
                    openFiles.end());
  }
};

// --- File ---

File::File(Machine& machine, std::unique_ptr<DriveFile> impl, std::string fullName, int mode)
    : machine_(&machine), impl_(std::move(impl)), fullName_(std::move(fullName)), mode_(mode) {}

File::~File() {
  // Destructors are noexcept by default, so a failure escaping from here would end the program.
  try {
    close();
  } catch (const std::exception&) {
    // A destructor cannot report; call close() to see the failure.
  }
}

std::size_t File::read(void* buffer, std::size_t count) {
  if (!impl_) fail(kFileNotOpen);
  if ((mode_ & 0x03) == fmOpenWrite) fail(kAccessDenied);
  return impl_->read(buffer, count);
}

std::size_t File::write(const void* buffer, std::size_t count) {
  if (!impl_) fail(kFileNotOpen);
  if ((mode_ & 0x03) == fmOpenRead) fail(kAccessDenied);
  return impl_->write(buffer, count);
}

std::uint32_t File::size() {
  if (!impl_) fail(kFileNotOpen);
  return impl_->size();
}

std::uint64_t File::size64() {
  if (!impl_) fail(kFileNotOpen);
  return impl_->size64();
}

std::uint32_t File::position() {
  if (!impl_) fail(kFileNotOpen);
  return impl_->position();
}

void File::seek(std::uint32_t position) {
  if (!impl_) fail(kFileNotOpen);
  impl_->seek(position);
}

void File::close() {
  if (!impl_) return;
  // Taking the backend out first marks the file closed before anything can throw. A second close,
  // or the destructor after a failed one, then finds nothing to do, and the local pointer frees
  // the backend even while an exception is passing through.
  std::unique_ptr<DriveFile> impl = std::move(impl_);
  // The handle is free again even when the medium fails to take the data.
  if (machine_) machine_->impl_->forget(this);
  impl->close();
}

std::optional<std::uint32_t> File::time() {
  if (!impl_) fail(kFileNotOpen);
  return impl_->time();
}

void File::setTime(std::uint32_t dosTime) {
  if (!impl_) fail(kFileNotOpen);
  if ((mode_ & 0x03) == fmOpenRead) fail(kAccessDenied);
  impl_->setTime(dosTime);
}

bool File::abandon() {
  if (!impl_) return false;
  // Same order as in close: the handle is given up before the backend is asked. On a file already
  // closed the answer is false.
  std::unique_ptr<DriveFile> impl = std::move(impl_);
  if (machine_) machine_->impl_->forget(this);
  return impl->abandon();
}

// --- Machine ---

Machine::Machine() : impl_(std::make_unique<Impl>()) {}

Machine::~Machine() {
  // Files may outlive the machine; they keep their backend file but no
  // longer take part in sharing.
  for (auto& r : impl_->openFiles) r.file->machine_ = nullptr;
}

// Folds to upper case before the range check, since the drive maps are keyed by upper-case
// letters.
static char upperLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') fail(kInvalidDrive);
  return letter;
}

void Machine::mount(char letter, std::shared_ptr<Drive> drive) {
  letter = upperLetter(letter);
  impl_->drives[letter] = std::move(drive);
  // A newly mounted drive starts at its root, because the directory that was current on an earlier
  // backend need not exist on this one.
  impl_->currentDirs[letter] = DrivePath{};
}

// The current drive is left as it is even when its own letter goes; relative names then fail with
// kInvalidDrive in Impl::ready until another drive is selected.
void Machine::unmount(char letter) {
  letter = upperLetter(letter);
  impl_->drives.erase(letter);
  impl_->currentDirs.erase(letter);
}

// Unlike Impl::ready, this also returns a drive without a medium.
Drive& Machine::drive(char letter) {
  auto it = impl_->drives.find(upperLetter(letter));
  if (it == impl_->drives.end()) fail(kInvalidDrive);
  return *it->second;
}

Machine::LookupHold::LookupHold(Machine& machine) {
  for (const auto& [letter, drive] : machine.impl_->drives) {
    drive->holdLookups(true);
    // The shared pointers keep these very drives alive, so the destructor releases the ones that
    // were held even if a letter is unmounted or remounted in between.
    drives_.push_back(drive);
  }
}

Machine::LookupHold::~LookupHold() {
  for (const auto& drive : drives_) drive->holdLookups(false);
}

// Anything that is not a letter gives false instead of the error upperLetter would throw.
bool Machine::hasDrive(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return impl_->drives.count(letter) > 0;
}

std::vector<char> Machine::driveLetters() const {
  std::vector<char> out;
  for (const auto& [letter, drive] : impl_->drives) out.push_back(letter);
  return out;
}

void Machine::setCurrentDrive(char letter) {
  letter = upperLetter(letter);
  if (!hasDrive(letter)) fail(kInvalidDrive);
  currentDrive_ = letter;
}

std::string Machine::currentDir(char letter) const {
  // Zero is caught before upperLetter, which would reject it.
  letter = letter == 0 ? currentDrive_ : upperLetter(letter);
  auto it = impl_->currentDirs.find(letter);
  // A letter without a mounted drive reports its root and no error.
  return joinPath(letter, it == impl_->currentDirs.end() ? DrivePath{} : it->second);
}

void Machine::chDir(const std::string& name) {
  if (name.empty()) return;
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  // Tests the raw name, since parse has already filled in the drive's current directory for "C:".
  // "C:\" is three characters long and takes the full route below to the root.
  if (name.size() == 2 && name[1] == ':') {
    // Selecting a drive does not touch its medium.
    setCurrentDrive(p.letter);
    return;
  }
  Drive& d = impl_->ready(p.letter);
  auto entry = d.stat(p.path);
  if (!entry || !(entry->attr & faDirectory)) fail(kPathNotFound);
  // Both settings change only after the directory has been found, so a failed call leaves drive
  // and directory as they were.
  impl_->currentDirs[p.letter] = p.path;
  currentDrive_ = p.letter;
}

void Machine::mkDir(const std::string& name) {
  if (name.empty()) fail(kPathNotFound);
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  if (p.path.empty()) fail(kAccessDenied);  // the root always exists
  auto parent = d.stat(parentOf(p.path));
  if (!parent || !(parent->attr & faDirectory)) fail(kPathNotFound);
  if (d.stat(p.path) || deviceOf(p.path)) fail(kAccessDenied);
  d.makeDir(p.path);
}

std::string Machine::expandFileName(const std::string& name) const {
  // Wildcards may stand in the last component, so a search pattern can be expanded too. The drive
  // is never consulted, and an unmounted letter is accepted.
  ParsedPath p = impl_->parse(name, currentDrive_, true);
  std::string out = joinPath(p.letter, p.path);
  if (p.trailingSeparator) out += '\\';
  return out;
}

bool Machine::fileExists(const std::string& name) {
  try {
    if (name.empty()) return false;
    ParsedPath p = impl_->parse(name, currentDrive_, false);
    // "README.TXT\" asks for a directory and the root is one, so neither can be a file.
    if (p.trailingSeparator || p.path.empty()) return false;
    auto entry = impl_->ready(p.letter).stat(p.path);
    return entry && !(entry->attr & (faDirectory | faVolumeID));
  } catch (const Exception&) {
    return false;
  }
}

bool Machine::directoryExists(const std::string& name) {
  try {
    if (name.empty()) return false;
    ParsedPath p = impl_->parse(name, currentDrive_, false);
    auto entry = impl_->ready(p.letter).stat(p.path);
    return entry && (entry->attr & faDirectory);
  } catch (const Exception&) {
    return false;
  }
}

// Collects every match at once into rec.pending and leaves findNext to hand them out, so files
// deleted or created between steps do not disturb a running search.
int Machine::findFirst(const std::string& path, int attr, SearchRec& rec) {
  rec = SearchRec{};
  try {
    std::string dirPart = extractFilePath(path);
    std::string pattern = extractFileName(path);
    // An empty directory part, as in "*.TXT", parses to the current directory.
    ParsedPath dir = impl_->parse(dirPart, currentDrive_, false);
    if (pattern.empty()) return -kNoMoreFiles;
    std::string normalised = normaliseComponent(pattern, true);
    Drive& d = impl_->ready(dir.letter);
    auto entry = d.stat(dir.path);
    if (!entry || !(entry->attr & faDirectory)) return -kPathNotFound;
    for (DirEntry e : d.list(dir.path)) {
      if (e.attr & faVolumeID) {
        // DOS's directory search reports a label in 8.3 form.
        if (!(attr & faVolumeID) || !dir.path.empty()) continue;
        e.name = labelAsReported(e.name);
      } else {
        // A search for the label alone returns nothing else (DOS 3 and later).
        if (attr == faVolumeID) continue;
        // Skips an entry that has a special bit the mask lacks. A file both hidden and system is
        // passed over for a mask of faHidden alone, because faSysFile remains after the masking.
        if (e.attr & (faHidden | faSysFile | faDirectory) & ~attr) continue;
      }
      if (matchesPattern(e.name, normalised)) rec.pending.push_back(std::move(e));
    }
    rec.pattern = normalised;
    rec.mask = attr;
  } catch (const EInOutError& e) {
    return -e.errorCode;
  }
  // Fills in the first match, or gives -kNoMoreFiles when nothing was collected.
  return findNext(rec);
}

int Machine::findNext(SearchRec& rec) {
  // At the end the name and other fields keep the last entry's values, and further calls give the
  // same code again.
  if (rec.next >= rec.pending.size()) return -kNoMoreFiles;
  const DirEntry& e = rec.pending[rec.next++];
  rec.name = e.name;
  rec.attr = e.attr;
  rec.size = e.size;
  rec.time = e.time;
  return 0;
}

void Machine::findClose(SearchRec& rec) {
  rec.pending.clear();
  rec.next = 0;
}

FileIdentity Machine::fileIdentity(const std::string& name) {
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  if (deviceOf(p.path)) return {};
  // Shared by both attempts below: whichever hostFile call succeeds leaves the device and inode
  // here.
  struct stat st {};
  auto hostFile = [&](const std::filesystem::path& host) {
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  // For a file in a host folder. ::stat follows symbolic links, so a link and its target give the
  // same identity.
  if (hostFile(d.hostPathOf(p.path))) return {st.st_dev, st.st_ino, {}};
  // Inside an image one path reaches one entry: FAT has no links.
  auto entry = p.path.empty() ? std::nullopt : d.stat(p.path);
  // For a file in an image, the path of the drive's root is the image file itself. When the root
  // is a host folder, hostFile refuses it as not a regular file and the identity stays empty.
  if (!entry || (entry->attr & faDirectory) || !hostFile(d.hostPathOf({}))) return {};
  FileIdentity id{st.st_dev, st.st_ino, {}};
  // Gives "\DIST\README.TXT" for {DIST, README.TXT}. The drive letter is left out so that one
  // image behind two letters compares equal, and the path keeps entries of one image apart.
  for (const std::string& c : p.path) id.inImage += "\\" + c;
  return id;
}

std::filesystem::path Machine::hostPathOf(const std::string& name) {
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  return impl_->ready(p.letter).hostPathOf(p.path);
}

// An open CON keeps the console it was opened with; a change here reaches only later opens.
void Machine::setConsole(DriveFile* console) { impl_->console = console; }

int Machine::fileGetAttr(const std::string& name) {
  if (name.empty()) fail(kPathNotFound);
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  auto entry = d.stat(p.path);
  if (!entry) Impl::missing(d, p.path);
  // A trailing "\" is accepted on a directory only, and the attributes are needed to tell, so a
  // missing entry is reported first.
  if (p.trailingSeparator && !(entry->attr & faDirectory)) fail(kPathNotFound);
  return entry->attr;
}

std::uint32_t Machine::fileGetTime(const std::string& name) {
  if (name.empty()) fail(kPathNotFound);
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  auto entry = d.stat(p.path);
  if (!entry) Impl::missing(d, p.path);
  return entry->time;
}

DirEntry Machine::fileEntry(const std::string& name) {
  if (name.empty()) fail(kPathNotFound);
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  if (p.trailingSeparator) fail(kPathNotFound);
  if (p.path.empty() || deviceOf(p.path)) fail(kAccessDenied);
  auto entry = d.stat(p.path);
  if (!entry) Impl::missing(d, p.path);
  if (entry->attr & faDirectory) fail(kAccessDenied);
  return *entry;
}

void Machine::fileSetAttr(const std::string& name, int attr) {
  if (name.empty()) fail(kPathNotFound);
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  if (p.path.empty() || deviceOf(p.path)) fail(kAccessDenied);
  auto entry = d.stat(p.path);
  if (!entry) Impl::missing(d, p.path);
  bool isDir = entry->attr & faDirectory;
  // The directory bit may be passed for a directory, so a value read by fileGetAttr can be written
  // back after a change. faDirectory | faHidden on a directory goes through and setAttr receives
  // faHidden alone; on a file it is kAccessDenied.
  int forbidden = faVolumeID | (isDir ? 0 : faDirectory);
  if (attr & ~0x3F || attr & forbidden) fail(kAccessDenied);
  d.setAttr(p.path, static_cast<std::uint8_t>(attr & (faReadOnly | faHidden | faSysFile | faArchive)));
}

void Machine::deleteFile(const std::string& name) {
  if (name.empty()) fail(kPathNotFound);
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  if (p.trailingSeparator) fail(kPathNotFound);
  if (p.path.empty() || deviceOf(p.path)) fail(kAccessDenied);
  auto entry = d.stat(p.path);
  if (!entry) Impl::missing(d, p.path);
  // An open file cannot be deleted, whatever its sharing mode.
  if (impl_->isOpen(joinPath(p.letter, p.path))) fail(kAccessDenied);
  d.removeFile(p.path);
}

std::unique_ptr<File> Machine::fileOpen(const std::string& name, int mode) {
  // Refuses access 3, sharing above 0x40 and any bit outside the two fields. 0x42 passes; 0x50
  // fails on sharing and 0x0A on the stray bit 3.
  if ((mode & 0x03) == 0x03 || (mode & 0x70) > fmShareDenyNone || (mode & ~0x73)) {
    fail(kInvalidAccessCode);
  }
  if (name.empty()) fail(kPathNotFound);
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  impl_->checkHandles();
  if (p.trailingSeparator) fail(kPathNotFound);
  if (p.path.empty()) fail(kAccessDenied);
  if (const char* device = deviceOf(p.path)) return impl_->openDevice(*this, device, mode);
  std::string key = joinPath(p.letter, p.path);
  // Handles and sharing are checked before the backend opens anything, so a refusal has nothing to
  // undo.
  impl_->checkSharing(key, mode);
  OpenAccess access = (mode & 0x03) == fmOpenRead    ? OpenAccess::Read
                      : (mode & 0x03) == fmOpenWrite ? OpenAccess::Write
                                                     : OpenAccess::ReadWrite;
  // The backend looks the name up once and refuses a directory; only a
  // missing file costs a second look, for the error that names what is missing.
  std::unique_ptr<DriveFile> opened;
  try {
    opened = d.open(p.path, access);
  } catch (const EInOutError& e) {
    if (e.errorCode == kFileNotFound) Impl::missing(d, p.path);
    throw;
  }
  // File's constructor is private, so make_unique cannot reach it.
  std::unique_ptr<File> file(new File(*this, std::move(opened), key, mode));
  // Recorded only once the open has succeeded, so a failed one uses up no handle. The raw pointer
  // stays valid because a File cannot be copied or moved and its destructor removes the record.
  impl_->openFiles.push_back({file.get(), key, mode});
  return file;
}

std::unique_ptr<File> Machine::fileCreate(const std::string& name) {
  if (name.empty()) fail(kPathNotFound);
  ParsedPath p = impl_->parse(name, currentDrive_, false);
  Drive& d = impl_->ready(p.letter);
  impl_->checkHandles();
  if (p.trailingSeparator) fail(kPathNotFound);
  if (p.path.empty()) fail(kAccessDenied);
  // Checked before the device name, so creating NUL in a directory that does not exist is
  // kPathNotFound, while fileOpen takes the device without looking at the directory.
  auto parent = d.stat(parentOf(p.path));
  if (!parent || !(parent->attr & faDirectory)) fail(kPathNotFound);
  const int mode = fmOpenReadWrite | fmShareCompat;
  if (const char* device = deviceOf(p.path)) return impl_->openDevice(*this, device, mode);
  std::string key = joinPath(p.letter, p.path);
  // Must come before d.create, which would already have truncated the file. The read-write access
  // conflicts with any open that denies reading, writing or both.
  impl_->checkSharing(key, mode);
  std::unique_ptr<File> file(new File(*this, d.create(p.path), key, mode));
  impl_->openFiles.push_back({file.get(), key, mode});
  return file;
}

std::string Machine::volumeLabel(char letter) {
  return labelAsReported(impl_->ready(upperLetter(letter)).label());
}

void Machine::setVolumeLabel(char letter, const std::string& label) {
  impl_->ready(upperLetter(letter)).setLabel(label);
}

}  // namespace dos
