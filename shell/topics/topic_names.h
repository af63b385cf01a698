// A topic's name for documents a parent or teacher reads: its part, its letter and its menu
// item's own words, "1. Teil H · Wenn 34 − b = 28, so b = ?". Taken from the menu tree, so the
// name always reads as the menu does.
#pragma once

#include <string>

namespace topics {

// UTF-8, blanks as single blanks, a minus between blanks as the minus sign; "Thema N" for a
// code with no menu item.
std::string TopicName(int code);

// The same name in code page 437, whose minus is the hyphen.
std::string TopicNameCp437(int code);

}  // namespace topics
