#pragma once
// Starting a printer command from an argument vector (no shell added), with chosen descriptors
// as its standard streams and SIGPIPE back at its default.

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pc {

struct Spawned {
  pid_t pid = -1;
  int error = 0;  // errno of a failed start, 0 when started
};

// Starts args[0] with args; `search_path` looks it up on PATH. Each pair dups its first
// descriptor onto the second in the child.
Spawned SpawnCommand(const std::vector<std::string>& args, bool search_path,
                     std::initializer_list<std::pair<int, int>> streams);

}  // namespace pc
