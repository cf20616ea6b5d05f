#include "platform/win/win_system.h"

#include "platform/win/ini_file.h"

namespace win {

WinSystem::WinSystem(dos::Machine& machine, std::string windowsDir, std::uint16_t dosVersion,
                     ProgramStarter& starter)
    : machine_(machine), windowsDir_(std::move(windowsDir)), dosVersion_(dosVersion), starter_(starter) {}

std::uint32_t WinSystem::GetVersion() const {
  // Windows 3.10: major 3 in the low byte, minor 10 in the high byte.
  constexpr std::uint32_t kWindows310 = 0x0A03;
  return static_cast<std::uint32_t>(dosVersion_) << 16 | kWindows310;
}

unsigned WinSystem::WinExec(const std::string& commandLine, int showCommand) {
  return starter_.start(commandLine, showCommand);
}

bool WinSystem::SystemParametersInfo(unsigned action, unsigned uiParam, const char* pvParam, unsigned fWinIni) {
  std::string section, key, value;
  switch (action) {
    case SPI_SETSCREENSAVEACTIVE:
      section = "Windows", key = "ScreenSaveActive", value = uiParam ? "1" : "0";
      break;
    case SPI_SETSCREENSAVETIMEOUT:
      section = "Windows", key = "ScreenSaveTimeOut", value = std::to_string(uiParam);
      break;
    case SPI_SETDESKWALLPAPER:
      section = "Desktop", key = "Wallpaper", value = pvParam && *pvParam ? pvParam : "(None)";
      break;
    default:
      return false;
  }
  // Without SPIF_UPDATEINIFILE the change lasts only for the session, which
  // a headless machine has nothing of to keep.
  if (!(fWinIni & SPIF_UPDATEINIFILE)) return true;
  return WritePrivateProfileString(machine_, windowsDir_, section, key, value, "WIN.INI");
}

}  // namespace win
