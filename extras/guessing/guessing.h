// The two number games from 1 to 100 on the text screen: the program guesses the child's number
// from the answers J, V and H, and the child guesses the program's number from its hints.
#pragma once

namespace extras {

// The two guessing games, each on the cleared text screen until Esc or a key other than Space
// after a round; the command table takes the main screen down before and builds it after.
void ProgramGuessesScreen();
void ChildGuessesScreen();

}  // namespace extras
