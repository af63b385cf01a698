// Who practises today: the family's list of children (one name a line, UTF-8) and the box after
// the title that asks which of them sits at the keyboard.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rewards {

// ziffel/kinder under XDG_CONFIG_HOME, else ~/.config; empty when neither that nor HOME is set.
std::filesystem::path ChildrenFile();

// The names of the file in order, in UTF-8: blanks around a name and empty lines left out, a
// name given twice kept once; a line that is not UTF-8 is read as Latin-1. A missing or
// unreadable file names nobody.
std::vector<std::string> ReadChildren(const std::filesystem::path& file);

// The child of this run: nobody ("") without names, the one name without asking, else the one
// chosen in the box "Wer rechnet heute?" (cursor keys and Enter, a name's first letter, or the
// mouse; F1 shows its help). Names are shown in code page 437, '?' for what it lacks.
std::string ChooseChild(const std::vector<std::string>& names);

}  // namespace rewards
