/*
 * Lays out a DOS machine on the host's disk: a folder for drive C, one for floppy images, starter
 * INI files and the profile that ties them together. createDefaultMachine first puts the sample
 * product under SAMPLE, then hands over to createMachineWithoutSample, which writes the profile
 * last, after the folders it names. The sample files are computed in memory from fixed inputs.
 * Texts are held with bare LF and pass through crlf on their way to disk. Files already present
 * are kept, so a second run fills in only what is missing.
 */
#include "platform/win/default_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/dos/dos_error.h"
#include "platform/win/host_file.h"

namespace fs = std::filesystem;

namespace win {

namespace {

// Stores the low byte first whatever the host's byte order, as bitmap and EXE headers require:
// 0x1234 becomes 34 12. The string must already reach at + 1; nothing here grows it.
void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Host paths are put together as text: the machine is set up once, from a
// few names, and the system's calls take text.
std::string joined(const std::string& dir, const char* name) {
  // Without this case an empty folder would give "/name", a path from the root, instead of one
  // relative to the current folder.
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void hostWrite(const std::string& p, const std::string& bytes) {
  // A file that is there already (a machine set up before, its profile lost)
  // keeps what its user made of it.
  struct stat st;
  // lstat looks at the name itself and not through a link, so a link whose target is gone also
  // counts as present and nothing is written through it.
  if (::lstat(p.c_str(), &st) == 0) return;
  if (!writeHostBytes(p, bytes)) dos::throwMachineError({"Cannot write ", p});
}

// A file of the sample machine by its folder and name.
void hostWrite(const std::string& dir, const char* name, const std::string& bytes) {
  hostWrite(joined(dir, name), bytes);
}

bool isFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder and every folder above it that is missing.
void makeDir(const std::string& p) {
  // Starts at 1 so that the leading slash of an absolute path yields no empty prefix: "/a/b" tries
  // "/a", then "/a/b". A failed mkdir is not reported here; the check after the loop decides, so a
  // folder that someone else made in the meantime is no error.
  for (std::size_t at = 1; at <= p.size(); ++at) {
    if (at == p.size() || p[at] == '/') {
      const std::string upTo = p.substr(0, at);
      if (!isFolder(upTo)) ::mkdir(upTo.c_str(), 0777);
    }
  }
  if (!isFolder(p)) dos::throwMachineError({"Cannot create the folder ", p});
}

std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Expects bare LF in the input: a text that already has CR LF would come out with CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Filler that looks like data and differs from file to file.
std::string dataBytes(std::size_t size, std::uint32_t seed) {
  std::string s(size, '\0');
  std::uint32_t x = seed;
  for (auto& c : s) {
    // The unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same bytes on
    // every host. The top byte is taken because the low bits of such a generator repeat after
    // short cycles.
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

const char* kWinIni =
    "[windows]\n"
    "load=\n"
    "run=\n"
    "Beep=yes\n"
    "NullPort=None\n"
    "BorderWidth=3\n"
    "KeyboardSpeed=31\n"
    "ScreenSaveActive=0\n"
    "ScreenSaveTimeOut=120\n"
    "DoubleClickSpeed=452\n"
    "Programs=com exe bat pif\n"
    "Documents=\n"
    "DeviceNotSelectedTimeout=15\n"
    "TransmissionRetryTimeout=45\n"
    "\n"
    "[Desktop]\n"
    "Pattern=(None)\n"
    "Wallpaper=(None)\n"
    "TileWallPaper=0\n"
    "GridGranularity=0\n"
    "IconSpacing=75\n"
    "\n"
    "[Extensions]\n"
    "txt=notepad.exe ^.txt\n"
    "bmp=pbrush.exe ^.bmp\n"
    "\n"
    "[intl]\n"
    "sCountry=United States\n"
    "iCountry=1\n"
    "iDate=0\n"
    "sDate=/\n"
    "\n"
    "[colors]\n"
    "Background=192 192 192\n"
    "Window=255 255 255\n";

const char* kSystemIni =
    "[boot]\n"
    "shell=progman.exe\n"
    "network.drv=\n"
    "mouse.drv=mouse.drv\n"
    "language.dll=\n"
    "sound.drv=mmsound.drv\n"
    "comm.drv=comm.drv\n"
    "keyboard.drv=keyboard.drv\n"
    "system.drv=system.drv\n"
    "386grabber=vga.3gr\n"
    "oemfonts.fon=vgaoem.fon\n"
    "286grabber=vgacolor.2gr\n"
    "fixedfon.fon=vgafix.fon\n"
    "fonts.fon=vgasys.fon\n"
    "display.drv=vga.drv\n"
    "drivers=mmsystem.dll\n"
    "\n"
    "[keyboard]\n"
    "subtype=\n"
    "type=4\n"
    "keyboard.dll=\n"
    "oemansi.bin=\n"
    "\n"
    "[boot.description]\n"
    "keyboard.typ=Enhanced 101 or 102 key US and Non US keyboards\n"
    "mouse.drv=Microsoft, or IBM PS/2\n"
    "display.drv=VGA\n"
    "system.drv=MS-DOS System\n"
    "\n"
    "[386Enh]\n"
    "32BitDiskAccess=OFF\n"
    "device=*vpd\n"
    "mouse=*vmd\n"
    "ebios=*ebios\n"
    "woafont=dosapp.fon\n"
    "display=*vddvga\n"
    "keyboard=*vkd\n"
    "\n"
    "[standard]\n";

const char* kReadme =
    "SAMPLE VIEWER 1.0\n"
    "=================\n"
    "\n"
    "A small sample product for trying the disk-set builder and the\n"
    "installer from start to end.\n"
    "\n"
    "  VIEWER.EXE   the program\n"
    "  LOGO.BMP     a bitmap; the installer makes it the desktop wallpaper\n"
    "  STARS.SCR    a screen saver; the installer makes it the active one\n"
    "  DATA1.DAT    picture data\n"
    "  DATA2.DAT    more picture data\n"
    "  INSTALL.EXE  the installer, which travels on disk 1\n"
    "\n"
    "Pick these files in Diskpack, mark VIEWER.EXE installable, save the\n"
    "project in C:\\DIST and make the copy batch.\n";

// createMachineWithoutSample searches this text for the exact lines "Path=c" and "Path=floppies"
// when it has to put full paths in. Renaming either folder means changing this text, those
// searches and the folder names there together.
const char* kProfile =
    "; Vela machine profile: the DOS machine that Diskpack and Vela Install see.\n"
    "; Paths are relative to this file's folder.\n"
    "\n"
    "[Machine]\n"
    "WindowsDir=C:\\WINDOWS\n"
    "DosVersion=6.22\n"
    "ProgramManager=yes\n"
    "CurrentDrive=C\n"
    "SampleInstaller=C:\\SAMPLE\\INSTALL.EXE\n"
    "\n"
    "[Drive A]\n"
    "; a folder of floppy disk images (DISK01.IMG ...) of any PC format;\n"
    "; Format= names its blanks': 360K, 1.2M, 720K, 1.44M (the default), 2.88M\n"
    "Kind=floppy\n"
    "Path=floppies\n"
    "\n"
    "[Drive C]\n"
    "Kind=folder\n"
    "Path=c\n"
    "Label=VELA\n";

}  // namespace

std::string sampleBitmap(int width, int height) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
  // while the sample's 96 needs exactly 288. The padding keeps the zeros the string was filled
  // with.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(height);
  std::string bmp(54 + pixelBytes, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));  // file size
  put32(bmp, 10, 54);                                       // offset of the pixels
  put32(bmp, 14, 40);                                       // BITMAPINFOHEADER
  put32(bmp, 18, static_cast<std::uint32_t>(width));
  put32(bmp, 22, static_cast<std::uint32_t>(height));
  put16(bmp, 26, 1);   // planes
  put16(bmp, 28, 24);  // bits per pixel
  put32(bmp, 34, static_cast<std::uint32_t>(pixelBytes));
  put32(bmp, 38, 2835);  // 72 dpi
  put32(bmp, 42, 2835);
  // A blue-to-teal gradient with a light diagonal band; rows bottom up.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::size_t at = 54 + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3;
      // The band's middle moves right as y grows. At 96 by 64, row 32 has its middle at 48 and a
      // limit of 10, so x from 39 to 57 is light.
      bool band = std::abs(x - y * width / std::max(height, 1)) < width / 10 + 1;
      bmp[at] = static_cast<char>(band ? 0xF0 : 0x80 + 0x7F * x / std::max(width, 1));      // blue
      bmp[at + 1] = static_cast<char>(band ? 0xF0 : 0x80 * y / std::max(height, 1));        // green
      bmp[at + 2] = static_cast<char>(band ? 0xF0 : 0x20);                                  // red
    }
  }
  return bmp;
}

std::string sampleExecutable(const std::string& message, std::size_t size) {
  // A DOS program that prints its message and ends with exit code 1, as the
  // stub of a Windows program does when started under plain DOS.
  const std::string code = std::string("\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21", 14) +
                           message + "\r\n$";
  // Counts the 32-byte header as well as the code, since the page fields below measure the load
  // image from the start of the file. A 40-character message gives 57 bytes of code and an image
  // of 89: one page with 89 bytes used.
  const std::size_t imageSize = 32 + code.size();
  // A size too small for the program is raised to the image size, so the code is never cut off;
  // the filler is then empty.
  std::string exe(std::max(size, imageSize), '\0');
  exe[0] = 'M';
  exe[1] = 'Z';
  put16(exe, 2, static_cast<std::uint16_t>(imageSize % 512));        // bytes in the last page
  put16(exe, 4, static_cast<std::uint16_t>((imageSize + 511) / 512));  // pages
  put16(exe, 8, 2);                                                   // header paragraphs
  put16(exe, 10, 0x20);                                               // minimum extra paragraphs
  put16(exe, 12, 0xFFFF);                                             // maximum extra paragraphs
  // Rounded up to whole 16-byte paragraphs so that the stack segment starts past the code: 57
  // bytes give 4 paragraphs.
  put16(exe, 14, static_cast<std::uint16_t>((code.size() + 15) / 16));  // SS after the code
  put16(exe, 16, 0x200);                                              // SP
  put16(exe, 24, 0x1C);                                               // relocation table offset
  exe.replace(32, code.size(), code);
  // What lies beyond the load image stands for the program's resources.
  std::string rest = dataBytes(exe.size() - imageSize, static_cast<std::uint32_t>(message.size()));
  exe.replace(imageSize, rest.size(), rest);
  return exe;
}

std::vector<std::pair<const char*, std::string>> sampleProductFiles() {
  std::vector<std::pair<const char*, std::string>> files;
  files.emplace_back("README.TXT", crlf(kReadme));
  files.emplace_back("VIEWER.EXE", sampleExecutable("This program requires Microsoft Windows.", 46 * 1024 + 300));
  files.emplace_back("STARS.SCR", sampleExecutable("This screen saver requires Microsoft Windows.", 5 * 1024 + 17));
  files.emplace_back("LOGO.BMP", sampleBitmap(96, 64));
  // Together over one disk's 2847 blocks, so that the set takes two disks.
  files.emplace_back("DATA1.DAT", dataBytes(800 * 1024, 1));
  // In 512-byte blocks the two data files take 1600 and 1401, so each fits on a disk alone but not
  // both. The different seeds keep their contents apart.
  files.emplace_back("DATA2.DAT", dataBytes(700 * 1024 + 123, 2));
  return files;
}

void createDefaultMachine(const fs::path& folderPath, const fs::path& profilePath) {
  const std::string s = joined(joined(folderPath.native(), "c"), "SAMPLE");
  makeDir(s);
  for (const auto& [name, bytes] : sampleProductFiles()) hostWrite(s, name, bytes);
  createMachineWithoutSample(folderPath, profilePath);
}

void createMachineWithoutSample(const fs::path& folderPath, const fs::path& profilePath) {
  const std::string& folder = folderPath.native();
  const std::string& profileFile = profilePath.native();
  const std::string c = joined(folder, "c");
  const std::string windows = joined(c, "WINDOWS"), floppies = joined(folder, "floppies");
  makeDir(windows);
  makeDir(joined(c, "DIST"));
  makeDir(floppies);
  hostWrite(windows, "WIN.INI", crlf(kWinIni));
  hostWrite(windows, "SYSTEM.INI", crlf(kSystemIni));
  // A profile name without a slash lies in the current folder, and one directly under the root
  // keeps "/" as its folder instead of an empty string.
  const std::size_t slash = profileFile.rfind('/');
  const std::string profileDir =
      slash == std::string::npos ? "." : slash == 0 ? "/" : profileFile.substr(0, slash);
  makeDir(profileDir);
  std::string profile = kProfile;
  // Paths are written relative when the profile lies in the machine's folder.
  struct stat here, there;
  // Device and inode are compared rather than the texts, so a folder reached through a link or
  // spelled another way still counts as the same one.
  const bool same = ::stat(profileDir.c_str(), &here) == 0 && ::stat(folder.c_str(), &there) == 0 &&
                    here.st_dev == there.st_dev && here.st_ino == there.st_ino;
  if (!same) {
    std::string cwd;
    // Testing c is enough for both replacements, since c and floppies are built from the same
    // folder and are relative or absolute together.
    if (c.empty() || c[0] != '/') {
      char buffer[4096];
      if (::getcwd(buffer, sizeof buffer)) cwd = std::string(buffer) + "/";
    }
    // The text searched for must be in the profile: otherwise find gives npos and
    // std::string::replace throws std::out_of_range. The newline in it makes the match run to the
    // end of the line.
    auto replace = [&](const std::string& from, const std::string& to) {
      profile.replace(profile.find(from), from.size(), "Path=" + cwd + to + "\n");
    };
    replace("Path=c\n", c);
    replace("Path=floppies\n", floppies);
  }
  // The line ends are converted only now, because the replacements above look for lines that end
  // in a bare LF.
  hostWrite(profileFile, crlf(profile));
}

}  // namespace win
