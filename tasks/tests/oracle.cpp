/*
 * Works out a second time, apart from the topic tables, which pools a variant accepts and which
 * question and result it must give, so that tests can compare generated tasks with it. A test
 * turns the current pool into a P with FromPool, fetches the row with OracleRowOf and calls the
 * row's functions on that P. The rows come from the NUMBER and SIGN macros, which wrap plain C++
 * expressions over the pool letters in lambdas without captures. Rows therefore hold no draw of
 * their own, and one static list serves all pools.
 */
#include "oracle.h"

#include <stdexcept>

namespace tasks_test {

// Copies the letters by position, so the order here, the members of P and the names bound in POOL
// must agree; two swapped letters would still compile and give wrong expectations. lastB is left
// out, as conditions, texts and answers do not depend on it.
P FromPool(const tasks::TaskPool& p) {
  return P{p.A, p.B, p.C, p.E, p.F, p.G, p.H, p.I, p.J, p.K, p.L};
}

// Lets a failed check print the draw behind it, with the letter in front of its value, as in "{A4
// B6 C7 ...", so the case can be worked through by hand.
std::ostream& operator<<(std::ostream& os, const P& p) {
  return os << "{A" << p.A << " B" << p.B << " C" << p.C << " E" << p.E << " F" << p.F << " G"
            << p.G << " H" << p.H << " I" << p.I << " J" << p.J << " K" << p.K << " L" << p.L
            << "}";
}

// Searches the rows from the start and returns the first that matches both numbers, so the order
// of the rows does not matter but a duplicate would be ignored. The reference points into the
// static list and stays valid after the call.
const OracleRow& OracleRowOf(int topic, int variant) {
  for (const OracleRow& r : OracleRows()) {
    if (r.topic == topic && r.variant == variant) return r;
  }
  // A variant added to a topic table without a row here ends up at this throw, which fails the
  // test instead of checking against the wrong row.
  throw std::out_of_range("no oracle row for topic " + std::to_string(topic));
}

namespace {

// Texts built by appending only: operator+ on temporary strings can prepend, which g++ 12 at -O2
// misreads as overlapping copies (-Wrestrict).
struct Text {
  std::string s;
  // Implicit on purpose: SIGN's right-hand lambda returns a Text that is used as a std::string.
  operator std::string() const { return s; }
};
// Takes the left side by value, appends to it and hands it on, so a chain such as T(7) + " + " +
// T(5) grows one string from left to right.
Text operator+(Text a, const Text& b) {
  a.s += b.s;
  return a;
}
// Needed for the literals between numbers, because a const char* does not convert to Text by
// itself.
Text operator+(Text a, const char* b) {
  a.s += b;
  return a;
}
// Covers rows that begin with a literal, such as "10 x " + T(B). From then on the left side is a
// Text and the other two overloads take over. Two literals side by side at the start would not
// compile, since neither operand is a Text.
Text operator+(const char* a, const Text& b) { return Text{a} + b; }

// Writes the number in plain decimal without padding, the form the tests also require of
// NumberText.
Text T(int v) { return {std::to_string(v)}; }

}  // namespace

// Integer division in C++ truncates towards zero, like div.
#define POOL [[maybe_unused]] const auto [A, B, C, E, F, G, H, I, J, K, L] = p
// clang-format off
#define NUMBER(topic, variant, keeps, cond, text, ans)                          \
  OracleRow {                                                                   \
    topic, variant, false, keeps, [](const P& p) { POOL; return bool(cond); }, \
        [](const P& p) { POOL; return std::string(text); },                    \
        [](const P& p) { POOL; return int(ans); }, nullptr, nullptr            \
  }
// Here the question function yields the left side alone; the right side comes as text and again as
// a number in the last two functions, which NUMBER leaves null. The answer slot holds the value of
// the left side, not the sign, so whoever needs the sign has to compare the two values. The
// arguments are pasted into lambdas where POOL has bound the letters, so they can use A to L
// (there is no D) but no other variables.
#define SIGN(topic, variant, cond, left, leftValue, rightValue)                 \
  OracleRow {                                                                   \
    topic, variant, true, false, [](const P& p) { POOL; return bool(cond); },  \
        [](const P& p) { POOL; return std::string(left); },                    \
        [](const P& p) { POOL; return int(leftValue); },                       \
        [](const P& p) { POOL; return T(rightValue); },                        \
        [](const P& p) { POOL; return int(rightValue); }                       \
  }
// For variants that store their B as the new lastB once the task is made.
#define SETS false
// For variants that leave lastB as it was, here 92/2 and 93/2.
#define KEEPS true
// clang-format on

const std::vector<OracleRow>& OracleRows() {
  // Divisions cut off before the rest is added, which matters in topics 111 and 121: A = 7, B = 5,
  // C = 9, G = 3 gives 2, 2 and 4 for the small parts, so 111/1 reads "52 + 32 + 4 = " with answer
  // 88. Conditions also shape the exercise: in 51/2, C < G forces a borrow, as in 43 - 7 = 36. In
  // topic 41 both sides share 10 * B + C, so the sign depends on G and J alone. Some answers are
  // written in shorter form than in the tables, such as C - E in 93/1, where the table divides by
  // B.
  static const std::vector<OracleRow> rows = {
      // clang-format off
      NUMBER(11, 1, SETS, true, T(10 * B) + " + " + T(C) + " = ", 10 * B + C),
      NUMBER(11, 2, SETS, true, T(B) + " + " + T(10 * C - B) + " = ", 10 * C),

      NUMBER(21, 1, SETS, C + G <= 9, T(10 * B + C) + " + " + T(G) + " = ", 10 * B + C + G),
      NUMBER(21, 2, SETS, G + 1 < C, T(10 * B + C) + " - " + T(G) + " = ", 10 * B + C - G),

      NUMBER(31, 1, SETS, C + G <= 10,
             "Wenn a + " + T(G) + " = " + T(10 * B + C + G) + ",  so a =", 10 * B + C),
      NUMBER(31, 2, SETS, C + G <= 10,
             "Wenn e - " + T(G) + " = " + T(10 * B + C) + ",  so e =", 10 * B + C + G),

      SIGN(41, 1, true, T(10 * B + C) + " - " + T(G), 10 * B + C - G, 10 * B + C - J),
      SIGN(41, 2, true, T(10 * B + C) + " + " + T(G), 10 * B + C + G, 10 * B + C + J),

      NUMBER(51, 1, SETS, C + G >= 11 && 10 * B + C + G <= 100,
             T(10 * B + C) + " + " + T(G) + " = ", 10 * B + C + G),
      NUMBER(51, 2, SETS, C < G, T(10 * B + C) + " - " + T(G) + " = ", 10 * B + C - G),

      NUMBER(61, 1, SETS, H + 10 * B <= 100, T(10 * B) + " + " + T(H) + " = ", 10 * B + H),
      NUMBER(61, 2, SETS, H + 10 * B <= 100, T(H) + " + " + T(10 * B) + " = ", H + 10 * B),
      NUMBER(61, 3, SETS, 10 * B < H, T(H) + " - " + T(10 * B) + " = ", H - 10 * B),
      NUMBER(61, 4, SETS, B + G <= 9 && C + J <= 9,
             T(10 * B + C) + " + " + T(10 * G + J) + " = ", 10 * B + C + 10 * G + J),
      NUMBER(61, 5, SETS, G < B && J < C,
             T(10 * B + C) + " - " + T(10 * G + J) + " = ", 10 * B + C - 10 * G - J),

      NUMBER(71, 1, SETS, I < H, "Wenn " + T(I) + " + e = " + T(H) + ",  so e =", H - I),
      NUMBER(71, 2, SETS, B < H, "Wenn f + " + T(B) + " = " + T(H) + ",  so f =", H - B),
      NUMBER(71, 3, SETS, I < H, "Wenn i + " + T(I) + " = " + T(H) + ",  so i =", H - I),
      NUMBER(71, 4, SETS, B < H, "Wenn " + T(H - B) + " + a = " + T(H) + ",  so a =", B),
      NUMBER(71, 5, SETS, B < H, "Wenn x + " + T(H - B) + " = " + T(H) + ",  so x =", B),

      NUMBER(81, 1, SETS, B + H <= 100, "Wenn " + T(B + H) + " - b = " + T(H) + ",  so b =", B),
      NUMBER(81, 2, SETS, I < H, "Wenn " + T(H) + " - k = " + T(I) + ",  so k =", H - I),
      NUMBER(81, 3, SETS, true, "Wenn d - " + T(B) + " = " + T(H) + ",  so d =", B + H),
      NUMBER(81, 4, SETS, I + H <= 100, "Wenn h - " + T(I) + " = " + T(H) + ",  so h =", I + H),

      NUMBER(91, 1, SETS, H + B + C <= 100, T(H) + " + " + T(B) + " + " + T(C) + " = ", H + B + C),
      NUMBER(91, 2, SETS, H - B - C > 0, T(H) + " - " + T(B) + " - " + T(C) + " = ", H - B - C),
      NUMBER(91, 3, SETS, H + B - C > 0 && H + B - C <= 100,
             T(H) + " + " + T(B) + " - " + T(C) + " = ", H + B - C),
      NUMBER(91, 4, SETS, H - B + C > 0 && H - B + C <= 100,
             T(H) + " - " + T(B) + " + " + T(C) + " = ", H - B + C),

      SIGN(101, 1, H + I <= 100 && K + L <= 100, T(H) + " + " + T(I), H + I, K + L),
      SIGN(101, 2, I < H && L < K, T(H) + " - " + T(I), H - I, K - L),

      NUMBER(111, 1, SETS,
             A / 3 + B / 2 + C / 2 <= 10 && A / 3 + 10 * B + 10 * G + B / 2 + C / 2 <= 100,
             T(A / 3 + 10 * B) + " + " + T(B / 2 + 10 * G) + " + " + T(C / 2) + " = ",
             A / 3 + 10 * B + B / 2 + 10 * G + C / 2),
      NUMBER(111, 2, SETS,
             A / 3 + B / 2 + C / 2 <= 10 && A / 3 + 10 * B + 10 * G + B / 2 + C / 2 <= 100,
             T(A / 3 + 10 * B + 10 * G + B / 2 + C / 2) + " - " + T(B / 2 + 10 * G) + " - " +
                 T(C / 2) + " = ",
             A / 3 + 10 * B),

      NUMBER(121, 1, SETS, H / 2 + I / 2 + K / 2 <= 100,
             T(H / 2) + " + " + T(I / 2) + " + " + T(K / 2) + " = ", H / 2 + I / 2 + K / 2),
      NUMBER(121, 2, SETS, I / 3 + H / 2 + K / 2 <= 100,
             T(I / 3 + H / 2 + K / 2) + " - " + T(I / 3) + " - " + T(K / 2) + " = ", H / 2),
      NUMBER(121, 3, SETS, I / 3 + H / 2 <= 100 && I / 3 + H / 2 - K / 2 > 0,
             T(H / 2) + " + " + T(I / 3) + " - " + T(K / 2) + " = ", H / 2 + I / 3 - K / 2),
      NUMBER(121, 4, SETS, I / 3 + H / 2 <= 100 && I / 3 + H / 2 - K / 2 > 0,
             T(H / 2) + " - " + T(K / 2) + " + " + T(I / 3) + " = ", H / 2 + I / 3 - K / 2),

      NUMBER(12, 1, SETS, H >= 11 && I >= 11 && H + I <= 100, T(H) + " + " + T(I) + " = ", H + I),
      NUMBER(22, 1, SETS, H >= 11 && I >= 11 && H + I >= 100, T(H) + " + " + T(I) + " = ", H + I),
      NUMBER(32, 1, SETS, H >= 11 && I >= 11 && H + I <= 100, T(H + I) + " - " + T(I) + " = ", H),
      NUMBER(42, 1, SETS, H >= 11 && I >= 11 && H + I >= 100, T(H + I) + " - " + T(I) + " = ", H),

      NUMBER(52, 1, SETS, true, T(B) + " x " + T(C) + " = ", B * C),

      NUMBER(62, 1, SETS, true, T(2 * B) + " : 2 = ", B),
      NUMBER(62, 2, SETS, true, T(10 * B) + " : 10 = ", B),

      NUMBER(72, 1, SETS, true, T(C * B) + " : " + T(C) + " = ", B),

      NUMBER(82, 1, SETS, true, T(B) + " x 10 + " + T(C) + " x 10 = ", 10 * (B + C)),
      NUMBER(82, 2, SETS, true, "10 x " + T(B) + " + 10 x " + T(C) + " = ", 10 * (B + C)),
      NUMBER(82, 3, SETS, true, T(B) + " x 10 + 10 x " + T(C) + " = ", 10 * (B + C)),
      NUMBER(82, 4, SETS, true, "10 x " + T(B) + " + " + T(C) + " x 10 = ", 10 * (B + C)),
      NUMBER(82, 5, SETS, true, T(B) + " x 10 + " + T(C) + " = ", 10 * B + C),
      NUMBER(82, 6, SETS, true, T(C) + " + " + T(B) + " x 10 = ", C + 10 * B),

      NUMBER(92, 1, SETS, true, T(B) + " x " + T(C) + " + " + T(C) + " = ", B * C + C),
      NUMBER(92, 2, KEEPS, true, T(B) + " x " + T(C) + " + " + T(G) + " = ", B * C + G),
      NUMBER(92, 3, SETS, true, T(B) + " x " + T(C) + " + " + T(B) + " = ", B * C + B),
      NUMBER(92, 4, SETS, true, T(C) + " + " + T(C) + " x " + T(B) + " = ", C + C * B),
      NUMBER(92, 5, SETS, true, T(C) + " + " + T(B) + " x " + T(C) + " = ", C + B * C),
      NUMBER(92, 6, SETS, true, T(B) + " + " + T(C) + " x " + T(G) + " = ", B + C * G),

      NUMBER(102, 1, SETS, B + C <= 10, T(B) + " x ( " + T(C) + " + " + T(B) + " ) = ", B * (C + B)),
      NUMBER(102, 2, SETS, B + C <= 10, T(B) + " x ( " + T(B) + " + " + T(C) + " ) = ", B * (B + C)),
      NUMBER(102, 3, SETS, B + C <= 10, "( " + T(B) + " + " + T(C) + " ) x " + T(B) + " = ", (B + C) * B),
      NUMBER(102, 4, SETS, B + C <= 10, "( " + T(C) + " + " + T(B) + " ) x " + T(B) + " = ", (C + B) * B),
      NUMBER(102, 5, SETS, C + E <= 10, T(B) + " x ( " + T(C) + " + " + T(E) + " ) = ", B * (C + E)),
      NUMBER(102, 6, SETS, B + C <= 10, "( " + T(B) + " + " + T(C) + " ) x " + T(G) + " = ", (B + C) * G),

      NUMBER(13, 1, SETS, C < A * B, T(A) + " x " + T(B) + " - " + T(C) + " = ", A * B - C),
      NUMBER(13, 2, SETS, B * C < H, T(H) + " - " + T(B) + " x " + T(C) + " = ", H - B * C),
      NUMBER(13, 3, SETS, E < B * C, T(B) + " x " + T(C) + " - " + T(E) + " = ", B * C - E),

      NUMBER(23, 1, SETS, C + 1 < B, T(A) + " x (" + T(B) + " - " + T(C) + ") = ", A * (B - C)),
      NUMBER(23, 2, SETS, C + 1 < B, "(" + T(B) + " - " + T(C) + ") x " + T(A) + " = ", (B - C) * A),
      NUMBER(23, 3, SETS, C + 1 < B, "(" + T(B) + " - " + T(C) + ") x " + T(B) + " = ", (B - C) * B),
      NUMBER(23, 4, SETS, B + 1 < C, "(" + T(C) + " - " + T(B) + ") x " + T(B) + " = ", (C - B) * B),
      NUMBER(23, 5, SETS, C + 1 < B, T(B) + " x (" + T(B) + " - " + T(C) + ") = ", B * (B - C)),
      NUMBER(23, 6, SETS, B + 1 < C, T(B) + " x (" + T(C) + " - " + T(B) + ") = ", B * (C - B)),
      NUMBER(23, 7, SETS, C + 1 < B, "(" + T(B) + " - " + T(C) + ") x " + T(G) + " = ", (B - C) * G),
      NUMBER(23, 8, SETS, E + 1 < C, T(B) + " x (" + T(C) + " - " + T(E) + ") = ", B * (C - E)),

      NUMBER(33, 1, SETS, H < B * C, T(B) + " x " + T(C) + " - " + T(H) + " = ", B * C - H),
      NUMBER(33, 2, SETS, B * C < H, T(H) + " - " + T(C) + " x " + T(B) + " = ", H - C * B),
      NUMBER(33, 3, SETS, H + B * C <= 100, T(B) + " x " + T(C) + " + " + T(H) + " = ", B * C + H),
      NUMBER(33, 4, SETS, H + B * C <= 100, T(H) + " + " + T(B) + " x " + T(C) + " = ", H + B * C),

      NUMBER(43, 1, SETS, C < B, T(B) + " x 10 - " + T(C) + " x 10 = ", 10 * (B - C)),
      NUMBER(43, 2, SETS, C < B, "10 x " + T(B) + " - 10 x " + T(C) + " = ", 10 * (B - C)),
      NUMBER(43, 3, SETS, C < B, T(B) + " x 10 - 10 x " + T(C) + " = ", 10 * (B - C)),
      NUMBER(43, 4, SETS, C < B, "10 x " + T(B) + " - " + T(C) + " x 10 = ", 10 * (B - C)),
      NUMBER(43, 5, SETS, H < 10 * B, T(B) + " x 10 - " + T(H) + " = ", 10 * B - H),
      NUMBER(43, 6, SETS, 10 * B < H, T(H) + " - " + T(B) + " x 10 = ", H - 10 * B),

      NUMBER(53, 1, SETS, true, T(B) + " x " + T(C) + " + " + T(E) + " x " + T(C) + " = ", B * C + E * C),
      NUMBER(53, 2, SETS, true, T(C) + " x " + T(B) + " + " + T(C) + " x " + T(E) + " = ", C * B + C * E),
      NUMBER(53, 3, SETS, true, T(B) + " x " + T(C) + " + " + T(C) + " x " + T(E) + " = ", B * C + C * E),
      NUMBER(53, 4, SETS, true, T(C) + " x " + T(B) + " + " + T(E) + " x " + T(C) + " = ", C * B + E * C),
      NUMBER(53, 5, SETS, true, T(B) + " x " + T(C) + " + " + T(E) + " x " + T(F) + " = ", B * C + E * F),

      NUMBER(63, 1, SETS, B * E < B * C, T(B) + " x " + T(C) + " - " + T(B) + " x " + T(E) + " = ", B * C - B * E),
      NUMBER(63, 2, SETS, C * E < B * C, T(B) + " x " + T(C) + " - " + T(E) + " x " + T(C) + " = ", B * C - E * C),
      NUMBER(63, 3, SETS, B * E < B * C, T(B) + " x " + T(C) + " - " + T(E) + " x " + T(B) + " = ", B * C - E * B),
      NUMBER(63, 4, SETS, C * E < B * C, T(B) + " x " + T(C) + " - " + T(C) + " x " + T(E) + " = ", B * C - C * E),
      NUMBER(63, 5, SETS, E * F < B * C, T(B) + " x " + T(C) + " - " + T(E) + " x " + T(F) + " = ", B * C - E * F),

      NUMBER(73, 1, SETS, E < B, T(C * B) + " : " + T(C) + " - " + T(E) + " = ", B - E),
      NUMBER(73, 2, SETS, B < E, T(E) + " - " + T(C * B) + " : " + T(C) + " = ", E - B),
      NUMBER(73, 3, SETS, B + H <= 100, T(H) + " + " + T(C * B) + " : " + T(C) + " = ", H + B),

      NUMBER(83, 1, SETS, true, T(A * B) + " : " + T(B) + " + " + T(C) + " x " + T(E) + " = ", A + C * E),
      NUMBER(83, 2, SETS, true, T(C) + " x " + T(E) + " + " + T(B * A) + " : " + T(B) + " = ", C * E + A),
      NUMBER(83, 3, SETS, A < C * E, T(C) + " x " + T(E) + " - " + T(B * A) + " : " + T(B) + " = ", C * E - A),

      NUMBER(93, 1, SETS, B * E < B * C, "(" + T(B * C) + " - " + T(B * E) + ") : " + T(B) + " = ", C - E),
      NUMBER(93, 2, KEEPS, true, T(B * E) + " : (" + T(C + B) + " - " + T(C) + ") = ", E),
      NUMBER(93, 3, SETS, B * E < B * C, T(B * C) + " : " + T(B) + " - " + T(B * E) + " : " + T(B) + " = ", C - E),
      NUMBER(93, 4, SETS, G < C, T(B * C) + " : " + T(B) + " - " + T(J * G) + " : " + T(J) + " = ", C - G),

      NUMBER(103, 1, SETS, true, T(B * C) + " : " + T(B) + " + " + T(B * E) + " : " + T(B) + " = ", C + E),
      NUMBER(103, 2, SETS, true, T(B * C) + " : " + T(B) + " + " + T(J * G) + " : " + T(J) + " = ", C + G),
      NUMBER(103, 3, SETS, C + E <= 10, "(" + T(B * C) + " + " + T(B * E) + ") : " + T(B) + " = ", C + E),
      // clang-format on
  };
  // The list is built on the first call and not changed afterwards, so references to its rows, as
  // returned by OracleRowOf, keep pointing at the same row.
  return rows;
}

}  // namespace tasks_test
