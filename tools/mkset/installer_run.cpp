/*
 * Runs an installer as a child process in a prepared environment, polls it until it ends or its
 * time is up, and reads back what it left in the run's folder. The private folders and variables
 * are made before the start; the log and dump are read only after the child has ended. A run that
 * cannot start, is lost or times out returns early with just the reason, while one ended by a
 * signal still has its log and dump read.
 */
#include "tools/mkset/installer_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "tools/mkset/image_digest.h"

extern char** environ;

namespace mkset {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> tabFields(const std::string& line) {
  // Empty cells in the middle are kept but one after a final tab is not: "a, tab, tab, b, tab"
  // gives "a", "", "b". An empty line gives no fields at all, which readDump must check before it
  // looks at the first.
  std::vector<std::string> fields;
  std::istringstream cells(line);
  for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
  return fields;
}

// One tab-separated line per component (its name first, its text fourth),
// and "asked" lines (kind, caption, text).
InstallerDump readDump(const std::string& text) {
  InstallerDump d;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = tabFields(line);
    if (f.empty()) continue;
    if (f[0] == "asked") {
      // A question line too short to hold a text is still recorded, as an empty one, so the number
      // of questions stays right.
      d.asked.push_back(f.size() > 3 ? f[3] : "");
    } else if (f.size() > 3) {
      d.texts[f[0]] = f[3];
    }
  }
  return d;
}

// The caller's environment without what the run sets itself.
std::vector<std::string> environment(const fs::path& folder, const fs::path& profile,
                                     const std::vector<std::string>& laterImages) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Finding the prefix at position 0 is a "starts with" test. Inherited entries must go, because
    // a name listed twice would leave it open which value the child sees.
    bool ours = entry.rfind("VELA_", 0) == 0 || entry.rfind("XDG_", 0) == 0;
    for (const char* name : {"QT_QPA_PLATFORM=", "HOME="}) ours = ours || entry.rfind(name, 0) == 0;
    if (!ours) env.push_back(entry);
  }
  for (const char* own : {"home", "runtime", "cache", "config", "data"}) {
    std::error_code ec;
    fs::create_directories(folder / "user" / own, ec);
    fs::permissions(folder / "user" / own, fs::perms::owner_all, ec);
  }
  std::string disks;
  for (const std::string& image : laterImages) disks += (disks.empty() ? "" : ",") + image;
  env.push_back("HOME=" + (folder / "user" / "home").string());
  env.push_back("XDG_RUNTIME_DIR=" + (folder / "user" / "runtime").string());
  env.push_back("XDG_CACHE_HOME=" + (folder / "user" / "cache").string());
  env.push_back("XDG_CONFIG_HOME=" + (folder / "user" / "config").string());
  env.push_back("XDG_DATA_HOME=" + (folder / "user" / "data").string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("VELA_MACHINE=" + profile.string());
  env.push_back("VELA_UI_CLICK=Button1");
  env.push_back("VELA_UI_DISKS=" + disks);
  env.push_back("VELA_UI_DUMP=" + (folder / "dump.txt").string());
  return env;
}

}  // namespace

InstallerRun runInstallerHeadless(const fs::path& program, const fs::path& folder, const fs::path& profile,
                                  const std::vector<std::string>& laterImages, int patienceSeconds) {
  InstallerRun run;
  std::vector<std::string> env = environment(folder, profile, laterImages);
  std::vector<char*> envp;
  // envp points into the strings of env, so env must neither change nor go away before the spawn.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = (folder / "installer.log").string();
  // The actions run in this order in the child: standard output must be the log before it is
  // duplicated onto standard error. Sharing one open file keeps the two streams from overwriting
  // each other.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so that value and not errno is turned into text
  // below.
  const int failed = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    run.why = std::string("it could not be started: ") + std::strerror(failed);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patienceSeconds);
  for (;;) {
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs. It comes before the deadline
    // check, so a child that has just finished is not reported as late.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
      else
        run.why = "it was ended by signal " + std::to_string(WTERMSIG(status));
      break;
    }
    if (done < 0 && errno != EINTR) {
      run.why = std::string("it was lost: ") + std::strerror(errno);
      return run;
    }
    // The child is also waited for after the kill, so that no zombie process stays behind.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.why = "it had not finished after " + std::to_string(patienceSeconds) + " seconds and was stopped";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Without a line end in these 2000 bytes, find gives npos and the whole text is kept.
  const std::string said = readHostFile(folder / "installer.log", 2000);
  run.log = said.substr(0, said.find('\n'));
  std::error_code ec;
  if (fs::exists(folder / "dump.txt", ec)) run.dump = readDump(readHostFile(folder / "dump.txt"));
  return run;
}

}  // namespace mkset
