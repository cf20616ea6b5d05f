#pragma once
// The Windows services the programs call besides files: the Windows
// directory, the version query, starting a program, and the system
// parameters. One WinSystem is passed in with the machine (no globals).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/machine.h"

namespace win {

constexpr int SW_SHOWMAXIMIZED = 3;
constexpr unsigned SPI_SETSCREENSAVETIMEOUT = 15;
constexpr unsigned SPI_SETSCREENSAVEACTIVE = 17;
constexpr unsigned SPI_SETDESKWALLPAPER = 20;
constexpr unsigned SPIF_UPDATEINIFILE = 1;
constexpr unsigned SPIF_SENDWININICHANGE = 2;

// Starts a program or batch file named by a DOS path; returns at once. The
// headless form records what it was asked; the desktop form runs our command
// interpreter in a console window for a .BAT.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Returns a value above 31 when started, as WinExec does.
  virtual unsigned start(const std::string& commandLine, int showCommand) = 0;
};

// Records every start; starts nothing.
class RecordingStarter : public ProgramStarter {
 public:
  struct Call {
    std::string commandLine;
    int showCommand;
  };
  unsigned start(const std::string& commandLine, int showCommand) override {
    calls.push_back({commandLine, showCommand});
    return 33;
  }
  std::vector<Call> calls;
};

class WinSystem {
 public:
  // windowsDir: full DOS path without trailing "\" ("C:\WINDOWS").
  // dosVersion: e.g. 0x0616 for 6.22 (major in the high byte).
  WinSystem(dos::Machine& machine, std::string windowsDir, std::uint16_t dosVersion,
            ProgramStarter& starter);

  dos::Machine& machine() { return machine_; }
  // GetWindowsDirectory: the Windows directory, no trailing "\" unless a root.
  std::string GetWindowsDirectory() const { return windowsDir_; }
  // GetVersion: Windows 3.10 in the low word, the DOS version in the high word
  // (major in its high byte).
  std::uint32_t GetVersion() const;
  // WinExec over the program starter.
  unsigned WinExec(const std::string& commandLine, int showCommand);
  // SystemParametersInfo: with SPIF_UPDATEINIFILE records the change in
  // WIN.INI as Windows does ([Windows] ScreenSaveActive, ScreenSaveTimeOut;
  // [Desktop] Wallpaper). Returns false when it could not.
  bool SystemParametersInfo(unsigned action, unsigned uiParam, const char* pvParam,
                            unsigned fWinIni);

 private:
  dos::Machine& machine_;
  std::string windowsDir_;
  std::uint16_t dosVersion_;
  ProgramStarter& starter_;
};

}  // namespace win
