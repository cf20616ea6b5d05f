#pragma once
// Program Manager as a DDE server: the service and topic "PROGMAN", the item
// "Groups" and the execute commands CreateGroup, ShowGroup and AddItem.
//
// Its groups live in files of the Windows directory, so that what an install
// did can be read afterwards with a text editor:
//
//   PROGMAN.INI   the index, in profile form:
//                   [Groups]
//                   Group1=C:\WINDOWS\VELA.GRP
//                   Group2=...             (in order of creation)
//   <NAME>.GRP    one per group, in profile form:
//                   [Group]
//                   Name=Vela              (as given to CreateGroup)
//                   ShowCommand=1          (the last ShowGroup's argument; 0 none yet)
//                   Items=2
//                   [Item1]
//                   Name=VIEWER            (given, else the file name without extension)
//                   Command=C:\VELA\VIEWER.EXE
//                   IconPath=              (given, else empty)
//
// A group file is named after the group's letters and digits (at most 8,
// "GROUP" when there are none), with a number in place of its end when that
// name is taken. Group names are compared without regard to case.
//
// Commands:
//   CreateGroup(name[, groupFile])  creates the group unless it exists; either
//                                   way it becomes the active group
//   ShowGroup(name, showCommand)    records the show command; the group becomes
//                                   active; refused when there is no such group
//   AddItem(command[, name[, iconPath ...]])
//                                   appends an item to the active group;
//                                   refused without an active group
// Anything else, or a malformed text, is refused and changes nothing. Every
// execute is logged with its verdict (the client never sees the verdict).
//
// Program Manager may be missing from the machine (installed = false): then
// it never runs and no conversation with it opens. When installed it is not
// running until started (startApplication("PROGMAN")) or made to run.

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/machine.h"
#include "platform/progman/dde.h"

namespace progman {

struct ProgmanItem {
  std::string name;
  std::string command;
  std::string iconPath;
};

struct ProgmanGroup {
  std::string name;
  std::string file;  // full DOS path of its group file
  int showCommand = 0;
  std::vector<ProgmanItem> items;
};

class ProgramManager : public DdeServer {
 public:
  ProgramManager(dos::Machine& machine, std::string windowsDir, bool installed = true);

  bool installed() const { return installed_; }
  void setRunning(bool running) { running_ = running && installed_; }
  // How many times it was started through a conversation.
  int starts() const { return starts_; }

  // The groups in index order, read from the files.
  std::vector<ProgmanGroup> groups();
  std::optional<ProgmanGroup> group(const std::string& name);
  // The group commands act on, empty when none.
  const std::string& activeGroup() const { return active_; }

  struct Executed {
    std::string command;
    bool accepted;
  };
  const std::vector<Executed>& executed() const { return executed_; }

  // DdeServer
  std::string serviceName() const override { return "PROGMAN"; }
  bool hasTopic(const std::string& topic) const override;
  bool running() const override { return running_; }
  void startApplication(const std::string& applicationName) override;
  // "Groups": every group name followed by CR LF.
  std::optional<std::string> request(const std::string& topic, const std::string& item) override;
  void execute(const std::string& topic, const std::string& command) override;

  static constexpr const char* kIndexFile = "PROGMAN.INI";

 private:
  bool run(const std::string& name, const std::vector<std::string>& args);
  bool createGroup(const std::string& name);
  bool showGroup(const std::string& name, const std::string& showCommand);
  bool addItem(const std::vector<std::string>& args);
  std::string indexPath() const;
  std::vector<std::string> groupFiles();
  std::optional<ProgmanGroup> readGroup(const std::string& file);
  void writeGroup(const ProgmanGroup& group);
  std::string freeGroupFile(const std::string& name);

  dos::Machine& machine_;
  std::string windowsDir_;
  bool installed_;
  bool running_ = false;
  int starts_ = 0;
  std::string active_;
  std::vector<Executed> executed_;
  // The group file this program wrote last, its text and what it holds, so
  // that the next command on the group (an installer adds its items one by
  // one) reads it back without parsing it again while it is unchanged.
  struct Written {
    std::string file;
    std::string text;
    ProgmanGroup group;
  };
  std::optional<Written> written_;
};

}  // namespace progman
