/*
 * Turns a recorded question and its solution into the fact to remember, such as "8 · 3 = 24" from
 * "8 x 3 = ". FactOf cuts the question into tokens, Fact splits them at the first relation sign
 * and has Evaluator work out the left side, and Typeset writes the result. Any step that does not
 * understand the question gives nullopt, and FactOf then falls back to WithSolution. ShownTask
 * stands apart and works on the question's text directly.
 */
#include "shell/report/facts.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/report/report.h"

namespace report {

namespace {

// Numbers, one-letter unknowns and the signs + - x : ( ) = < > ?; words of two letters or
// more ("Wenn", "so", "Gilt") and commas are left out.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < text.size();) {
    // The character tests of <cctype> are undefined for negative values, which the bytes of an
    // umlaut can have as plain char.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c) || std::isalpha(c)) {
      std::size_t j = i;
      while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
      // A run of letters and digits is taken whole, so the letters of "so" do not pass for
      // unknowns. "Wenn a + 6 = 27, so a =" gives a, +, 6, =, 27, a, =.
      const std::string_view word = text.substr(i, j - i);
      const bool number = std::isdigit(c);
      if (number || word.size() == 1) tokens.emplace_back(word);
      i = j;
    } else {
      if (std::string_view("+-x:()=<>?").find(static_cast<char>(c)) != std::string_view::npos)
        tokens.emplace_back(1, static_cast<char>(c));
      ++i;
    }
  }
  return tokens;
}

bool IsNumber(const std::string& t) {
  return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0]));
}

// Whole-number arithmetic with the usual precedence; nullopt for anything else.
class Evaluator {
 public:
  // Keeps a reference, so the tokens must outlive the evaluator. The position is not reset, so
  // each evaluator is good for one call of Whole.
  explicit Evaluator(const std::vector<std::string>& tokens) : t_(tokens) {}
  // Tokens left over make the whole expression invalid: "3 + 4 )" gives nullopt, not 7.
  std::optional<long> Whole() {
    const std::optional<long> v = Sum();
    return at_ == t_.size() ? v : std::nullopt;
  }

 private:
  // Works from left to right, so 10 - 3 - 2 is 7 - 2 = 5. Product is called for each term, which
  // makes times and divided bind tighter.
  std::optional<long> Sum() {
    std::optional<long> v = Product();
    while (v && at_ < t_.size() && (t_[at_] == "+" || t_[at_] == "-")) {
      const bool plus = t_[at_++] == "+";
      const std::optional<long> w = Product();
      if (!w) return std::nullopt;
      v = plus ? *v + *w : *v - *w;
    }
    return v;
  }
  std::optional<long> Product() {
    std::optional<long> v = Factor();
    while (v && at_ < t_.size() && (t_[at_] == "x" || t_[at_] == ":")) {
      const bool times = t_[at_++] == "x";
      const std::optional<long> w = Factor();
      // Division has to come out even: 24 : 6 is 4, while 7 : 2 is refused. The test for zero
      // stands before the remainder, which would otherwise divide by it.
      if (!w || (!times && (*w == 0 || *v % *w != 0))) return std::nullopt;
      v = times ? *v * *w : *v / *w;
    }
    return v;
  }
  std::optional<long> Factor() {
    if (at_ >= t_.size()) return std::nullopt;
    if (t_[at_] == "(") {
      ++at_;
      const std::optional<long> v = Sum();
      if (!v || at_ >= t_.size() || t_[at_] != ")") return std::nullopt;
      ++at_;
      return v;
    }
    // Six digits at most keep std::stol within range. A sign in front of a number is not accepted.
    if (!IsNumber(t_[at_]) || t_[at_].size() > 6) return std::nullopt;
    return std::stol(t_[at_++]);
  }
  const std::vector<std::string>& t_;
  std::size_t at_ = 0;
};

// "8 · 3 = 24": the tokens with single blanks, none inside brackets.
std::string Typeset(const std::vector<std::string>& tokens) {
  std::string out;
  for (const std::string& t : tokens) {
    // "( 2 + 3 ) x 4" becomes "(2 + 3) · 4".
    if (!out.empty() && out.back() != '(' && t != ")") out += ' ';
    out += t == "x" ? "·" : t == "-" ? "−" : t;
  }
  return out;
}

std::optional<std::string> Fact(const std::vector<std::string>& tokens,
                                const std::string& solution) {
  auto equals = tokens.end();
  for (auto it = tokens.begin(); it != tokens.end(); ++it)
    if (*it == "=" || *it == "?" || *it == "<" || *it == ">") {
      equals = it;
      break;
    }
  if (equals == tokens.end() || equals == tokens.begin()) return std::nullopt;
  std::vector<std::string> left(tokens.begin(), equals);
  const std::vector<std::string> rest(equals + 1, tokens.end());
  // "Wenn a + 6 = 27, so a =": the unknown takes the solution.
  if (rest.size() == 3 && rest[1].size() == 1 &&
      std::isalpha(static_cast<unsigned char>(rest[1][0])) && rest[2] == "=" &&
      IsNumber(rest[0]) && rest[0].size() <= 6) {
    // The unknown stands where a number may; an "x" between two numbers is the times sign.
    for (std::size_t i = 0; i < left.size(); ++i)
      if (left[i] == rest[1] && (i == 0 || !(IsNumber(left[i - 1]) || left[i - 1] == ")")))
        left[i] = solution;
    // The solution is checked, not trusted: for a + 6 = 27 a solution of 21 gives 27 and is
    // accepted, 20 gives 26 and yields no fact.
    const std::optional<long> value = Evaluator(left).Whole();
    if (!value || *value != std::stol(rest[0])) return std::nullopt;
    left.push_back("=");
    left.push_back(rest[0]);
    return Typeset(left);
  }
  // "8 x 3 = " and the comparisons: the left side and its value.
  if (*equals == "=" && !rest.empty()) return std::nullopt;
  // In a comparison the right side plays no part: "3 + 4 ? 9" gives "3 + 4 = 7". The value is
  // worked out here and the given solution is not used.
  const std::optional<long> value = Evaluator(left).Whole();
  if (!value) return std::nullopt;
  left.push_back("=");
  left.push_back(std::to_string(*value));
  return Typeset(left);
}

}  // namespace

// "8 x 3 = " becomes "8 x 3 = ?". The blanks have to go first, or the equals sign would not be the
// last character; other questions only lose their trailing blanks.
std::string ShownTask(const std::string& question) {
  std::string text = question;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!text.empty() && text.back() == '=') text += " ?";
  return text;
}

std::string FactOf(const std::string& question, const std::string& solution) {
  if (std::optional<std::string> fact = Fact(Tokens(question), solution)) return *fact;
  return WithSolution(question, solution);
}

}  // namespace report
