#pragma once
// The machine profile: which DOS machine both programs see. Read at start;
// neither program reads its command line.
//
// Where it is: the host file named by the environment variable VELA_MACHINE,
// else $XDG_DATA_HOME/vela/machine.ini (XDG_DATA_HOME defaulting to
// ~/.local/share). When that file does not exist, the default machine is
// set up beside it (default_machine.h) and the profile written, so a new user
// starts with a working machine.
//
// Format: a host text file in INI form, sections and keys without regard to
// case. ";" starts a comment at the start of a line, and after a value when
// a blank or tab stands before it ("Kind=folder  ; a folder"); a ";" inside
// a value, as in "Path=a;b", is part of it:
//
//   [Machine]
//   WindowsDir=C:\WINDOWS        ; the Windows directory, a DOS path (required)
//   DosVersion=6.22              ; what GetVersion reports; default 6.22
//   ProgramManager=yes           ; yes/no, 1/0, true/false; default yes
//   CurrentDrive=C               ; default C:, else the first drive
//   SampleInstaller=C:\SAMPLE\INSTALL.EXE
//                                ; where a freshly built installer is copied
//                                ; (optional; see loadMachine)
//
//   [Drive C]                    ; one section per drive letter A..Z
//   Kind=folder                  ; "folder" (built in) or a plugged-in kind
//   Path=c                       ; host path; relative to the profile's folder,
//                                ; "~/" means the home folder
//   Label=VELA                   ; volume label (kinds that keep their own
//                                ; label, such as floppies, ignore it)
//   Format=720K                  ; a "floppy" folder's blank disks: 360K,
//                                ; 1.2M, 720K, 1.44M or 2.88M; default 1.44M
//
// Kinds other than "folder" come through the factory map given to the loader
// (the floppy image kinds register "floppy" and "image"). A "floppy" drive
// whose kind is not registered falls back to a folder drive over its path.
// Every fault of a profile (a missing or unreadable folder or image, an
// unknown kind, a malformed version, a Windows directory that does not exist)
// is a dos::EMachineError that names the drive or key.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos/drive.h"
#include "platform/dos/drive_section.h"
#include "platform/dos/machine.h"

namespace win {

// A kind's drive from its host path, its label and the rest of its section
// (a floppy folder reads Format=).
using DriveFactory = std::function<std::shared_ptr<dos::Drive>(const std::string& hostPath, const std::string& label,
                                                                const dos::DriveSection& section)>;
using DriveKinds = std::map<std::string, DriveFactory>;

struct MachineSetup {
  std::unique_ptr<dos::Machine> machine;
  std::string windowsDir;        // "C:\WINDOWS", no trailing "\" unless a root
  std::uint16_t dosVersion = 0x0616;  // major in the high byte
  bool programManager = true;
  std::filesystem::path profilePath;
  std::map<char, std::filesystem::path> hostPaths;  // per drive letter, as resolved
  std::map<char, std::string> kinds;                // per drive letter, as used
  std::string sampleInstaller;  // the profile's SampleInstaller, "" for none
};

// VELA_MACHINE, else the XDG data location.
std::filesystem::path defaultProfilePath();

// Reads the profile at defaultProfilePath(), setting up the default machine
// first when there is none; with installerHostPath, then refreshes the
// sample installer from it (refreshSampleInstaller).
MachineSetup loadMachine(const DriveKinds& kinds = {});
MachineSetup loadMachine(const DriveKinds& kinds, const std::filesystem::path& installerHostPath);
// The same with the default machine, when there is none, set up by `make`
// (createDefaultMachine or createMachineWithoutSample) and no refresh.
using MachineMaker = void (*)(const std::filesystem::path& folder, const std::filesystem::path& profile);
MachineSetup loadMachine(const DriveKinds& kinds, MachineMaker make);

// The same for a named profile file; it must exist.
MachineSetup loadMachineProfile(const std::filesystem::path& profile, const DriveKinds& kinds = {});
MachineSetup loadMachineProfile(const std::filesystem::path& profile, const DriveKinds& kinds,
                                const std::filesystem::path& installerHostPath);

// installerHostPath, when given and existing, is copied to the profile's
// SampleInstaller when that copy is missing or older than the built file (a
// copy a distributor has adjusted since is kept); a failure is a
// dos::EMachineError naming the key. Only the builder carries the built
// installer (the installer, which never copies itself, has no code for it).
void refreshSampleInstaller(MachineSetup& setup, const std::filesystem::path& installerHostPath);

// "6.22" -> 0x0616, "5.0" -> 0x0500, "6.2" -> 0x0614 (the minor version in
// hundredths, as DOS counts it); nothing for anything else.
std::optional<std::uint16_t> parseDosVersion(const std::string& text);

}  // namespace win
