// The program's information texts (code page 437, lines separated by carriage returns), shown
// in the information message box.
#pragma once

#include <cstdint>
#include <string_view>

namespace shell {

extern const std::string_view kFarewellText;

// The text that the information item with this command shows; empty for any other command.
std::string_view InformationText(uint16_t command);

}  // namespace shell
