#pragma once
// Times one whole process as the user starts it: the current environment,
// QT_QPA_PLATFORM=offscreen and extraEnv set in it (in place of inherited
// values of the same names), its output to /dev/null, its input from
// stdinFile when one is given. A program without a slash in its name is
// looked up in PATH.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace vela::bench {

// Seconds from start to exit; throws when it cannot start or exits non-zero.
inline double timeProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                          const std::string& stdinFile = {}) {
  std::vector<std::string> envText = {"QT_QPA_PLATFORM=offscreen"};
  for (const auto& e : extraEnv) envText.push_back(e);
  // A variable given here wins over the same one inherited.
  const std::size_t given = envText.size();
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(envText.begin(), envText.begin() + given,
                     [name](const std::string& g) { return g.compare(0, name.size(), name) == 0; })) {
      envText.emplace_back(entry);
    }
  }
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdinFile.empty()) posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 01, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start " + args[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace vela::bench
