#include "platform/printer/spawn.h"

#include <signal.h>
#include <spawn.h>

extern char** environ;

namespace pc {

Spawned SpawnCommand(const std::vector<std::string>& args, bool search_path,
                     std::initializer_list<std::pair<int, int>> streams) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const auto& [from, to] : streams) posix_spawn_file_actions_adddup2(&actions, from, to);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  Spawned s;
  s.error = (search_path ? posix_spawnp : posix_spawn)(&s.pid, argv[0], &actions, &attributes,
                                                       argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return s;
}

}  // namespace pc
