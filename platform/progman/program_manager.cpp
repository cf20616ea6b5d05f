/*
 * Plays Program Manager's side of a DDE conversation, keeping the program groups in INI-style text
 * files and an index that lists them. An execute text is parsed as a whole, then its commands run
 * in order against those files, and a log entry tells whether all of it was accepted. Each command
 * reads the groups from disk again, so the files hold the state. Memory keeps the name of the
 * active group, which AddItem needs from an earlier CreateGroup or ShowGroup, and the last group
 * written, which spares a parse.
 */
#include "platform/progman/program_manager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/dos_path.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/text_file.h"
#include "platform/progman/progman_command.h"
#include "platform/win/ini_text.h"

namespace progman {

namespace {

std::string joinPath(const std::string& dir, const std::string& name) {
  // A root such as "C:\" already ends in a backslash and gets no second one; "C:\WINDOWS" gets
  // one.
  return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

bool sameName(const std::string& a, const std::string& b) { return dos::upperCase(a) == dos::upperCase(b); }

std::string readOrEmpty(dos::Machine& machine, const std::string& path) {
  if (!machine.fileExists(path)) return {};
  return dos::readWholeFile(machine, path);
}

// A whole decimal number of the int range (leading blanks and a sign
// allowed, as std::stoi takes them), else the fallback.
int toInt(const std::string& text, int fallback) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The number must reach the end of the text: "12" gives 12, while "12x", "12 " and an empty text
  // give the fallback.
  if (end == text.c_str() || end != text.c_str() + text.size() || errno != 0 || v < INT_MIN || v > INT_MAX)
    return fallback;
  return static_cast<int>(v);
}

}  // namespace

ProgramManager::ProgramManager(dos::Machine& machine, std::string windowsDir, bool installed)
    : machine_(machine), windowsDir_(std::move(windowsDir)), installed_(installed) {}

bool ProgramManager::hasTopic(const std::string& topic) const { return sameName(topic, "PROGMAN"); }

void ProgramManager::startApplication(const std::string& applicationName) {
  // A second start while running changes nothing, so starts_ counts only the calls that really
  // started it.
  if (!installed_ || running_) return;
  // The name may carry a path or an extension ("C:\WINDOWS\PROGMAN.EXE").
  std::string base = dos::extractFileName(applicationName);
  std::string ext = dos::extractFileExt(base);
  base = base.substr(0, base.size() - ext.size());
  if (!sameName(base, "PROGMAN")) return;
  running_ = true;
  ++starts_;
}

std::string ProgramManager::indexPath() const { return joinPath(windowsDir_, kIndexFile); }

std::vector<std::string> ProgramManager::groupFiles() {
  std::string index = readOrEmpty(machine_, indexPath());
  std::vector<std::string> files;
  for (const auto& key : win::iniKeys(index, "Groups")) {
    // A key with an empty value names no file and is passed over.
    if (auto file = win::iniLookup(index, "Groups", key); file && !file->empty()) files.push_back(*file);
  }
  return files;
}

std::optional<ProgmanGroup> ProgramManager::readGroup(const std::string& file) {
  if (!machine_.fileExists(file)) return std::nullopt;
  std::string text = dos::readWholeFile(machine_, file);
  // The remembered group serves only while the file still holds exactly the text last written; an
  // edit by anyone else fails the comparison and is parsed below.
  if (written_ && written_->file == file && written_->text == text) return written_->group;
  // One reader for every key, so the key strings are made in one place.
  auto value = [&text](const std::string& section, const char* key, const char* fallback = "") {
    return win::iniLookup(text, section, key).value_or(fallback);
  };
  const std::string groupSection = "Group";
  ProgmanGroup group;
  group.file = file;
  group.name = value(groupSection, "Name");
  group.showCommand = toInt(value(groupSection, "ShowCommand", "0"), 0);
  // The count alone decides how many sections are read: with no Items key, or one that is not a
  // number, there are none, and a numbered section that is missing gives an item of empty texts.
  int count = toInt(value(groupSection, "Items", "0"), 0);
  for (int i = 1; i <= count; ++i) {
    std::string section = "Item" + std::to_string(i);
    group.items.push_back({value(section, "Name"), value(section, "Command"), value(section, "IconPath")});
  }
  return group;
}

void ProgramManager::writeGroup(const ProgmanGroup& group) {
  // The text the profile writer makes of these keys from nothing, written
  // in one pass: each section after a blank line, each value up to a line
  // end it may hold.
  auto oneLine = [](const std::string& t) { return t.substr(0, t.find_first_of(std::string("\r\n\0", 3))); };
  std::string text = "[Group]\r\nName=" + oneLine(group.name) + "\r\nShowCommand=" +
                     std::to_string(group.showCommand) + "\r\nItems=" + std::to_string(group.items.size()) + "\r\n";
  // Sections count from 1, as readGroup() looks for them: items[0] becomes [Item1].
  for (std::size_t i = 0; i < group.items.size(); ++i) {
    const ProgmanItem& item = group.items[i];
    text += "\r\n[Item" + std::to_string(i + 1) + "]\r\nName=" + oneLine(item.name) + "\r\nCommand=" +
            oneLine(item.command) + "\r\nIconPath=" + oneLine(item.iconPath) + "\r\n";
  }
  dos::writeWholeFileReplacing(machine_, group.file, text);
  // Remembered only after the write returned, so a write that throws leaves the earlier memory in
  // place.
  written_ = Written{group.file, std::move(text), group};
}

std::vector<ProgmanGroup> ProgramManager::groups() {
  std::vector<ProgmanGroup> result;
  for (const auto& file : groupFiles()) {
    // A file the index lists but the disk lacks is left out without an error.
    if (auto g = readGroup(file)) result.push_back(std::move(*g));
  }
  return result;
}

std::optional<ProgmanGroup> ProgramManager::group(const std::string& name) {
  for (auto& g : groups()) {
    // When two groups share a name, the one listed first in the index wins.
    if (sameName(g.name, name)) return std::move(g);
  }
  return std::nullopt;
}

std::optional<std::string> ProgramManager::request(const std::string& topic, const std::string& item) {
  if (!running_ || !hasTopic(topic) || !sameName(item, "Groups")) return std::nullopt;
  std::string text;
  try {
    // Each name ends its own line: Main and Games give "Main\r\nGames\r\n". With no groups the
    // answer is an empty text, not a missing item.
    for (const auto& g : groups()) text += g.name + "\r\n";
  } catch (const dos::Exception&) {
    return std::nullopt;
  }
  return text;
}

void ProgramManager::execute(const std::string& topic, const std::string& command) {
  bool accepted = false;
  if (running_ && hasTopic(topic)) {
    // A text that is not well formed runs none of its commands. In a well-formed one the first
    // failure stops the rest, but what the commands before it wrote stays written.
    if (auto commands = parseProgmanCommands(command)) {
      accepted = true;
      try {
        for (const auto& c : *commands) {
          if (!run(c.name, c.args)) {
            accepted = false;
            break;
          }
        }
      } catch (const dos::Exception&) {
        accepted = false;  // a group file that cannot be read or written
      }
    }
  }
  // Logged in every case, also when not running or on a wrong topic, and cut at the first NUL as
  // the command itself ends there.
  executed_.push_back({command.substr(0, command.find('\0')), accepted});
}

bool ProgramManager::run(const std::string& name, const std::vector<std::string>& args) {
  if (sameName(name, "CreateGroup")) return !args.empty() && createGroup(args[0]);
  if (sameName(name, "ShowGroup")) return args.size() >= 2 && showGroup(args[0], args[1]);
  if (sameName(name, "AddItem")) return addItem(args);
  return false;
}

// Makes an 8.3 file name from the ASCII letters and digits of the group's name. "Main Tools 2"
// gives MAINTOOL.GRP; if that is taken, the number replaces the tail to stay within eight
// characters: MAINTOO1.GRP, and at ten MAINTO10.GRP. A name without such characters starts from
// GROUP.
std::string ProgramManager::freeGroupFile(const std::string& name) {
  std::string base;
  for (char c : name) {
    const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letterOrDigit && base.size() < 8) base += c;
  }
  base = dos::upperCase(base);
  if (base.empty()) base = "GROUP";
  // Checks the index as well as the disk, so a listed file that is missing at the moment keeps its
  // name reserved.
  auto taken = [&](const std::string& file) {
    for (const auto& f : groupFiles()) {
      if (sameName(f, file)) return true;
    }
    return machine_.fileExists(file);
  };
  std::string file = joinPath(windowsDir_, base + ".GRP");
  for (int n = 1; taken(file); ++n) {
    std::string suffix = std::to_string(n);
    file = joinPath(windowsDir_, base.substr(0, 8 - suffix.size()) + suffix + ".GRP");
  }
  return file;
}

bool ProgramManager::createGroup(const std::string& name) {
  if (name.empty()) return false;
  // Creating a group that exists only makes it active, under its stored spelling; its items and
  // file stay as they are.
  if (auto existing = group(name)) {
    active_ = existing->name;
    return true;
  }
  ProgmanGroup g;
  g.name = name;
  g.file = freeGroupFile(name);
  // The group file goes first: if this write throws, the index does not yet name a file that was
  // not made.
  writeGroup(g);
  std::string index = readOrEmpty(machine_, indexPath());
  // The first number no key uses: an index edited by hand may have gaps,
  // and a key that exists already would replace its group.
  int n = 1;
  while (win::iniLookup(index, "Groups", "Group" + std::to_string(n))) ++n;
  std::string key = "Group" + std::to_string(n);
  dos::writeWholeFileReplacing(machine_, indexPath(), win::iniUpdate(index, "Groups", key, g.file));
  // Set last, so that a failed write leaves the former group active.
  active_ = name;
  return true;
}

bool ProgramManager::showGroup(const std::string& name, const std::string& showCommand) {
  auto g = group(name);
  if (!g) return false;
  // A show command that is not a whole number counts as 0.
  g->showCommand = toInt(showCommand, 0);
  writeGroup(*g);
  active_ = g->name;
  return true;
}

bool ProgramManager::addItem(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty() || active_.empty()) return false;
  // Looked up by name again, since the group's file may have changed or gone since it became
  // active.
  auto g = group(active_);
  if (!g) return false;
  ProgmanItem item;
  item.command = args[0];
  if (args.size() > 1 && !args[1].empty()) {
    item.name = args[1];
  } else {
    // The default title: the program's file name without its extension.
    std::string file = dos::extractFileName(args[0].substr(0, args[0].find(' ')));
    // "C:\GAMES\CHESS.EXE /S" is cut at its first blank, then loses its folder and extension,
    // which leaves CHESS.
    item.name = file.substr(0, file.size() - dos::extractFileExt(file).size());
  }
  if (args.size() > 2) item.iconPath = args[2];
  // Goes last in the group; an item of the same name already there is kept beside it.
  g->items.push_back(item);
  writeGroup(*g);
  return true;
}

}  // namespace progman
