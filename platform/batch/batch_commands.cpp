// PAUSE, LABEL, COPY, ATTRIB and CHOICE with MS-DOS 6's messages.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/batch/batch_context.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_replace.h"

namespace batch {
namespace {

int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string withName(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == ':')) return dir + name;
  return dir + "\\" + name;
}

std::string fileCount(int n) {
  std::string count = std::to_string(n);
  return std::string(count.size() < 9 ? 9 - count.size() : 0, ' ') + count + " file(s) copied";
}

}  // namespace

bool deviceExists(dos::Machine& m, const std::string& name) {
  try {
    std::string full = m.expandFileName(name);
    return dos::dosDevice(dos::extractFileName(full)) && m.directoryExists(dos::extractFilePath(full));
  } catch (const dos::Exception&) {
    return false;
  }
}

namespace {

// The entries of a search, as full paths with their attributes. A disk
// that cannot be read is the drive's failure, not a search that found
// nothing: it throws, so that the command asks "Abort, Retry, Fail?".
struct Found {
  std::string path;
  std::uint8_t attr;
  std::optional<std::uint32_t> time;  // nothing for a plain name: asked for when it is needed
};
std::vector<Found> search(dos::Machine& m, const std::string& searchPath, int mask) {
  std::vector<Found> out;
  std::string full = m.expandFileName(searchPath);
  if (!hasWildcard(full)) {
    // A plain name is one lookup, not a search through its whole directory.
    // The mask rules, and failures that find nothing, are the directory search's.
    if (deviceExists(m, full)) return {{full, 0, std::nullopt}};
    try {
      int attr = m.fileGetAttr(full);
      if (!(attr & (dos::faDirectory | dos::faVolumeID)) && !(attr & (dos::faHidden | dos::faSysFile) & ~mask))
        out.push_back({full, static_cast<std::uint8_t>(attr), std::nullopt});
    } catch (const dos::EInOutError& e) {
      if (e.errorCode == dos::kGeneralFailure) throw;
    }
    return out;
  }
  std::string dir = dos::extractFilePath(full);
  dos::SearchRec rec;
  int r = m.findFirst(full, mask, rec);
  if (r == -dos::kGeneralFailure) throw dos::EInOutError(dos::kGeneralFailure);
  for (; r == 0; r = m.findNext(rec))
    if (!(rec.attr & (dos::faDirectory | dos::faVolumeID))) out.push_back({dir + rec.name, rec.attr, rec.time});
  m.findClose(rec);
  return out;
}

// Drops what a copy wrote to its destination: cut off, it would look whole
// to whoever reads the disk. A disk image still holds an old file of the
// name whole, and keeps it; elsewhere the name is deleted.
void discard(dos::Machine& m, std::unique_ptr<dos::File>& out, const std::string& dest) {
  bool restored = false;
  try {
    restored = out->abandon();
  } catch (const dos::Exception&) {
  }
  out.reset();
  if (restored) return;
  try {
    m.deleteFile(dest);
  } catch (const dos::Exception&) {
  }
}

// The name a copy onto dest writes. Over an existing file of a folder
// drive that is a new name beside it, which takes the old file's place
// (dos::replaceFile) only once it is whole: a copy that fails midway then
// leaves the old file as it was. An image keeps an old file whole by
// itself until the new one is closed, and the create refuses a read-only
// file: both are written under dest. So is a file of a folder where no
// new name is free.
std::string replacementFor(dos::Machine& m, const std::string& dest) {
  try {
    if (!m.fileExists(dest) || (m.fileGetAttr(dest) & dos::faReadOnly) || m.drive(dest[0]).asImage()) return dest;
  } catch (const dos::Exception&) {
    return dest;  // the create that follows reports what is wrong with dest
  }
  const std::string dir = dos::extractFilePath(dest);
  for (int n = 0; n < 100; ++n) {
    const std::string name = dir + "COPY" + std::to_string(n) + ".$$$";
    if (!m.fileExists(name)) return name;
  }
  return dest;
}

// True when two names reach one file, also through two drive letters over
// one folder or one image: copying it onto itself would truncate it first.
bool sameFile(dos::Machine& m, const std::string& a, const std::string& b) {
  if (a == b) return true;
  try {
    // b first: a destination that is not there yet (the usual case) ends it.
    dos::FileIdentity id = m.fileIdentity(b);
    return !id.empty() && id == m.fileIdentity(a);
  } catch (const dos::Exception&) {
    return false;  // the create that follows reports what is wrong with b
  }
}

}  // namespace

void pauseCommand(BatchContext& ctx) {
  ctx.print("Press any key to continue . . .");
  ctx.key();
  ctx.print("\n");
  if (ctx.beforePauseReturns) {
    try {
      ctx.beforePauseReturns();
    } catch (const dos::Exception& e) {
      ctx.error(e.what());
    }
  }
}

void labelCommand(BatchContext& ctx, const std::string& args) {
  std::string rest = trim(args);
  char letter = ctx.machine.currentDrive();
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    letter = static_cast<char>(upper(rest[0]));
    rest = trim(rest.substr(2));
  }
  if (!ctx.machine.hasDrive(letter)) {
    ctx.error("Invalid drive specification");
    return;
  }
  bool asked = rest.empty();
  if (asked) {
    std::string current = ctx.machine.drive(letter).label();
    ctx.print(current.empty() ? std::string("Volume in drive ") + letter + " has no label\n"
                              : std::string("Volume in drive ") + letter + " is " + current + "\n");
    ctx.print("Volume label (11 characters, ENTER for none)? ");
    rest = trim(ctx.readLine());
    if (rest.empty()) {
      if (!current.empty() && ctx.askYesNo("\nDelete current volume label (Y/N)? "))
        ctx.machine.setVolumeLabel(letter, "");
      return;
    }
  }
  if (rest.find_first_of("*?/\\|.,;:+=[]<>\"") != std::string::npos) {
    ctx.error("Invalid characters in volume label");
    return;
  }
  ctx.machine.setVolumeLabel(letter, rest.substr(0, 11));
}

namespace {

// How one file of a COPY went: copied, passed over after an error
// message, or cut off by a full disk (and removed), which ends the COPY.
enum class Copied { Yes, Skipped, DiskFull };

// Copies one source file to dest: into a new file beside dest that takes
// dest's place once whole, so that a copy cut short leaves the old dest.
Copied copyOne(BatchContext& ctx, const Found& src, const std::string& dest) {
  dos::Machine& m = ctx.machine;
  if (sameFile(m, src.path, dest)) {
    ctx.error("File cannot be copied onto itself");
    return Copied::Skipped;
  }
  auto in = m.fileOpen(src.path, dos::fmOpenRead | dos::fmShareDenyWrite);
  std::unique_ptr<dos::File> out;
  std::string written = replacementFor(m, dest);
  try {
    try {
      out = m.fileCreate(written);
    } catch (const dos::EInOutError& e) {
      // A folder that takes no new name still takes the file in place.
      if (written == dest || dos::isCriticalError(e.errorCode)) throw;
      written = dest;
      out = m.fileCreate(dest);
    }
  } catch (const dos::EInOutError& e) {
    if (dos::isCriticalError(e.errorCode)) throw;
    bool readOnly = false;
    try {
      readOnly = m.fileExists(dest) && (m.fileGetAttr(dest) & dos::faReadOnly);
    } catch (const dos::Exception&) {
    }
    ctx.error(readOnly ? "Access denied" : "File creation error");
    return Copied::Skipped;
  }
  std::vector<char> buffer(32768);
  bool full = false;
  try {
    for (;;) {
      std::size_t n = in->read(buffer.data(), buffer.size());
      if (n == 0) break;
      if (out->write(buffer.data(), n) < n) {
        full = true;
        break;
      }
    }
    if (!full) {
      // The copy keeps the source's date and time, as DOS's COPY does;
      // what comes from a device (COPY CON) is new.
      std::optional<std::uint32_t> stamp = src.time ? src.time : in->time();
      if (stamp) out->setTime(*stamp);
      out->close();
      if (written != dest) {
        dos::replaceFile(m, written, dest);
        // What the create of dest gives a file: the archive bit alone.
        m.fileSetAttr(dest, dos::faArchive);
      }
    }
  } catch (const dos::Exception&) {
    // A read or write fault mid-file, or a whole new file that could not
    // take the old one's place.
    discard(m, out, written);
    throw;
  }
  if (full) {
    discard(m, out, written);
    ctx.error("Insufficient disk space");
    return Copied::DiskFull;
  }
  in->close();
  return Copied::Yes;
}

}  // namespace

void copyCommand(BatchContext& ctx, const std::string& args) {
  dos::Machine& m = ctx.machine;
  std::vector<std::string> names;
  for (const std::string& w : splitWords(args))
    if (w[0] != '/') names.push_back(w);  // /A /B /V /Y change nothing here
  if (names.empty() || names.size() > 2) {
    ctx.error(names.empty() ? "Required parameter missing" : "Too many parameters");
    return;
  }
  const std::string& source = names[0];
  std::string target = names.size() > 1 ? names[1] : std::string(1, m.currentDrive()) + ":";
  std::string searchPath = source;
  if (!hasWildcard(searchPath) && m.directoryExists(searchPath)) searchPath = withName(m.expandFileName(searchPath), "*.*");
  std::vector<Found> sources;
  try {
    sources = search(m, searchPath, 0);
  } catch (const dos::EInOutError& e) {
    if (e.errorCode != dos::kPathNotFound && e.errorCode != dos::kFileNotFound) throw;
  }
  if (sources.empty()) {
    ctx.error("File not found - " + source);
    ctx.println(fileCount(0));
    return;
  }
  std::string targetFull = m.expandFileName(target);
  bool intoDir = target.back() == ':' || target.back() == '\\' || m.directoryExists(target);
  int copied = 0;
  for (const Found& src : sources) {
    const std::string dest = intoDir ? withName(targetFull, dos::extractFileName(src.path)) : targetFull;
    const Copied result = copyOne(ctx, src, dest);
    if (result == Copied::Yes) ++copied;
    if (result == Copied::DiskFull) break;
  }
  ctx.println(fileCount(copied));
}

void attribCommand(BatchContext& ctx, const std::string& args) {
  std::uint8_t set = 0, clear = 0;
  std::string searchPath;
  for (const std::string& w : splitWords(args)) {
    if ((w[0] == '+' || w[0] == '-') && w.size() == 2) {
      std::uint8_t bit = 0;
      switch (upper(w[1])) {
        case 'R': bit = dos::faReadOnly; break;
        case 'A': bit = dos::faArchive; break;
        case 'S': bit = dos::faSysFile; break;
        case 'H': bit = dos::faHidden; break;
      }
      if (bit == 0) {
        ctx.error("Invalid switch - " + w);
        return;
      }
      (w[0] == '+' ? set : clear) |= bit;
    } else if (w[0] == '/') {
      // /S (subdirectories) is not needed by a batch of root files.
    } else if (searchPath.empty()) {
      searchPath = w;
    } else {
      ctx.error("Too many parameters - " + w);
      return;
    }
  }
  if (searchPath.empty()) searchPath = "*.*";
  std::vector<Found> files;
  try {
    files = search(ctx.machine, searchPath, dos::faReadOnly | dos::faHidden | dos::faSysFile | dos::faArchive);
  } catch (const dos::EInOutError& e) {
    if (e.errorCode != dos::kPathNotFound && e.errorCode != dos::kFileNotFound) throw;
  }
  if (files.empty()) {
    ctx.error("File not found - " + ctx.machine.expandFileName(searchPath));
    return;
  }
  for (const Found& f : files) {
    if (set || clear) {
      ctx.machine.fileSetAttr(f.path, (f.attr & ~clear) | set);
    } else {
      std::string flags = "           ";
      if (f.attr & dos::faArchive) flags[2] = 'A';
      if (f.attr & dos::faSysFile) flags[5] = 'S';
      if (f.attr & dos::faHidden) flags[6] = 'H';
      if (f.attr & dos::faReadOnly) flags[7] = 'R';
      ctx.println(flags + f.path);
    }
  }
}

namespace {

// What a CHOICE line asks: its keys, prompt text and switches.
struct Choice {
  std::string keys = "YN";
  bool showKeys = true, caseSensitive = false;
  int timeoutKey = 0, timeoutSeconds = -1;  // -1: no timeout
  std::string text;
  // The key's place among the keys, -1 for none.
  int indexOf(int k) const {
    if (!caseSensitive) k = upper(k);
    auto at = keys.find(static_cast<char>(k));
    return at == std::string::npos ? -1 : static_cast<int>(at);
  }
};

// Reads a CHOICE line's words; nothing after saying what is wrong (the
// errorlevel then 255, as CHOICE's own).
std::optional<Choice> parseChoice(BatchContext& ctx, const std::string& args) {
  Choice c;
  const auto refuse = [&ctx](const std::string& text) {
    ctx.error(text);
    ctx.errorLevel = 255;
    return std::nullopt;
  };
  // Switches may stand anywhere; every other word belongs to the prompt.
  for (const std::string& w : splitWords(args, false)) {
    if (w[0] != '/' || w.size() < 2) {
      c.text += (c.text.empty() ? "" : " ") + w;
      continue;
    }
    std::string value = w.substr(2);
    if (!value.empty() && value[0] == ':') value.erase(0, 1);
    switch (upper(w[1])) {
      case 'C': c.keys = value; break;
      case 'N': c.showKeys = false; break;
      case 'S': c.caseSensitive = true; break;
      case 'T': {
        auto comma = value.find(',');
        bool ok = comma == 1 && value.size() > 2 && value.size() <= 4 &&
                  std::all_of(value.begin() + 2, value.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
        if (!ok) return refuse("CHOICE: Incorrect timeout syntax.  Expected Tc,nn or T:c,nn");
        c.timeoutKey = value[0];
        c.timeoutSeconds = std::stoi(value.substr(2));
        break;
      }
      default:
        return refuse("CHOICE: invalid switch - /" + std::string(1, w[1]));
    }
  }
  if (c.keys.empty()) c.keys = "YN";
  if (!c.caseSensitive)
    std::transform(c.keys.begin(), c.keys.end(), c.keys.begin(), [](char ch) { return static_cast<char>(upper(ch)); });
  if (c.timeoutSeconds >= 0 && c.indexOf(c.timeoutKey) < 0)
    return refuse("CHOICE: Timeout default not in specified (or default) choices.");
  return c;
}

}  // namespace

void choiceCommand(BatchContext& ctx, const std::string& args) {
  const std::optional<Choice> c = parseChoice(ctx, args);
  if (!c) return;
  std::string prompt = c->text;
  if (c->showKeys) {
    prompt += (prompt.empty() ? "[" : " [");
    for (std::size_t i = 0; i < c->keys.size(); ++i) prompt += (i ? "," : "") + std::string(1, c->keys[i]);
    prompt += "]?";
  }
  ctx.print(prompt);
  auto deadline = ctx.clock.now() + std::chrono::seconds(c->timeoutSeconds);
  for (;;) {
    std::optional<int> k = c->timeoutSeconds >= 0 ? ctx.key(deadline) : std::optional<int>(ctx.key());
    if (!k) k = c->timeoutKey;  // no answer in time: the default
    if (*k == kKeyBreak) continue;  // Ctrl-C answered N: ask on
    int at = c->indexOf(*k);
    if (at < 0) {
      ctx.console.beep();
      continue;
    }
    ctx.println(std::string(1, c->keys[static_cast<std::size_t>(at)]));
    ctx.errorLevel = at + 1;
    return;
  }
}

}  // namespace batch
