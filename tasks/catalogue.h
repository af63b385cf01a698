#pragma once

#include <vector>

#include "tasks/task.h"
#include "tasks/variant_table.h"

namespace tasks {

// The 32 topics in menu order: "1. Teil" 11..121, "2. Teil" 12..102, "3. Teil" 13..103.
const std::vector<const Topic*>& Catalogue();

// The topic with this code, or nullptr when the code is not in the catalogue.
const Topic* FindTopic(TopicCode code);

// The menu part (1, 2, 3) and the item letter ('A' ...) of a topic code.
inline int TopicPart(TopicCode code) { return code % 10; }
inline char TopicItemLetter(TopicCode code) { return static_cast<char>('A' + code / 10 - 1); }

// The variant procedure: draws pools until B differs from lastB and the row's condition holds,
// then writes the task from the row's pieces and answer.
void BuildVariant(const Variant& row);

}  // namespace tasks
