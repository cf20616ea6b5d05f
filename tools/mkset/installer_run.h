#pragma once
// One headless run of an installer program as its user would run it, with
// the desktop hooks of the programs (platform/qt/desktop_program.h): no
// window shown (QT_QPA_PLATFORM=offscreen), the machine profile given
// (VELA_MACHINE), Install clicked (VELA_UI_CLICK=Button1), each disk prompt
// answered with the next of the named images put into the first floppy
// drive (VELA_UI_DISKS), and the window's state and every question asked
// written at the end (VELA_UI_DUMP). What the toolkit keeps between runs
// (its runtime folder, caches, settings) goes into the run's own folder
// too, so that the run changes nothing outside it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mkset {

// The installer's account of its run: the text each component shows, by
// name, and the questions asked, in order.
struct InstallerDump {
  std::map<std::string, std::string> texts;
  std::vector<std::string> asked;
};

// How the run ended: the exit status, or why there is none; and the
// account, when the installer wrote one.
struct InstallerRun {
  std::optional<int> status;
  std::string why;
  std::optional<InstallerDump> dump;
  std::string log;  // what it wrote on standard output and error, at most its first line
};

// Runs `program` in `folder` (which holds the profile) and waits for it
// `patienceSeconds` at most before killing it. Its standard output and
// error go to folder/installer.log, the dump to folder/dump.txt.
InstallerRun runInstallerHeadless(const std::filesystem::path& program, const std::filesystem::path& folder,
                                  const std::filesystem::path& profile, const std::vector<std::string>& laterImages,
                                  int patienceSeconds);

}  // namespace mkset
