// The command line's messages in the user's language: gettext with the domain "ziffel", German
// under a German locale, English (the texts as written) otherwise. The screens are not touched.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pc {

inline constexpr const char* kTextDomain = "ziffel";

// Takes the language from the environment (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) and finds the
// catalogue: beside the program in the build tree, in share/locale seen from the program, or
// where it was installed. Output is UTF-8 whatever the locale's character set. Only the
// messages' category changes: numbers and character classes stay as in the C locale.
void InitMessages();

// The text in the user's language (the text itself when there is no translation).
const char* Translate(const char* text);

// The pattern with each "%s" replaced by the next value, in order.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace pc

// The GNU convention: _("text") is translated where it is used; N_("text") only marks a text
// for the catalogue.
#define _(text) ::pc::Translate(text)
#define N_(text) text
