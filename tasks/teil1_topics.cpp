// "1. Teil": plus and minus up to 100.

#include "tasks/variant_table.h"

namespace tasks {

using namespace table;

namespace {

struct Teil1 {
  static constexpr void Write(auto& out) {
    for (const TopicRows& topic : std::initializer_list<TopicRows>{
             // clang-format off
      {11, 101, "30 + 6 = ?, 4 + 56 = ?", {
           //     Variant  Condition  Question pieces                  Answer
           Number(1,       None,      {10 * B, " + ", C, " = "},       10 * B + C),
           Number(2,       None,      {B, " + ", 10 * C - B, " = "},   10 * C),
       }},

      {21, 102, "73 + 5 = ?, 39 - 2 = ?, ohne \x9A" "bertrag", {
           Number(1, C + G <= 9,  {10 * B + C, " + ", G, " = "}, 10 * B + C + G),
           Number(2, G + 1 < C,   {10 * B + C, " - ", G, " = "}, 10 * B + C - G),
       }},

      {31, 103, "Wenn a + 6 = 27, so a = ? ", {
           Number(1, C + G <= 10, {"Wenn a + ", G, " = ", 10 * B + C + G, ",  so a ="}, 10 * B + C),
           Number(2, C + G <= 10, {"Wenn e - ", G, " = ", 10 * B + C, ",  so e ="},     10 * B + C + G),
       }},

      {41, 104, "Gilt 29 - 6 > 22 ?", {
           //   Variant  Condition  Left side pieces           Right side
           //   Right sign: '<' when G > J, '>' when G < J, '=' when G = J
           Sign(1,       None,      {10 * B + C, " - ", G},    10 * B + C - J,
                ByComparing(10 * B + C - G, 10 * B + C - J)),
           //   Right sign: '<' when G < J, '>' when G > J, '=' when G = J
           Sign(2,       None,      {10 * B + C, " + ", G},    10 * B + C + J,
                ByComparing(10 * B + C + G, 10 * B + C + J)),
       }},

      {51, 105, "38+5=?, 43-7=?, Plus- und Minus-Aufgaben mit \x9A" "bertrag", {
           Number(1, C + G >= 11 && 10 * B + C + G <= 100, {10 * B + C, " + ", G, " = "}, 10 * B + C + G),
           Number(2, C < G,                                 {10 * B + C, " - ", G, " = "}, 10 * B + C - G),
       }},

      {61, 106, "+/- Aufgaben mit zweistelligen Zahlen, ohne \x9A" "bertrag", {
           Number(1, H + 10 * B <= 100,         {10 * B, " + ", H, " = "},                  10 * B + H),
           Number(2, H + 10 * B <= 100,         {H, " + ", 10 * B, " = "},                  H + 10 * B),
           Number(3, 10 * B < H,                {H, " - ", 10 * B, " = "},                  H - 10 * B),
           Number(4, B + G <= 9 && C + J <= 9,  {10 * B + C, " + ", 10 * G + J, " = "},     10 * B + C + 10 * G + J),
           Number(5, G < B && J < C,            {10 * B + C, " - ", 10 * G + J, " = "},     10 * B + C - 10 * G - J),
       }},

      {71, 107, "Wenn 23 + e = 57, so e = ?", {
           Number(1, I < H, {"Wenn ", I, " + e = ", H, ",  so e ="},      H - I),
           Number(2, B < H, {"Wenn f + ", B, " = ", H, ",  so f ="},      H - B),
           Number(3, I < H, {"Wenn i + ", I, " = ", H, ",  so i ="},      H - I),
           Number(4, B < H, {"Wenn ", H - B, " + a = ", H, ",  so a ="},  B),
           Number(5, B < H, {"Wenn x + ", H - B, " = ", H, ",  so x ="},  B),
       }},

      {81, 108, "Wenn a + 6 = 27, so a = ? ", {
           Number(1, B + H <= 100, {"Wenn ", B + H, " - b = ", H, ",  so b ="}, B),
           Number(2, I < H,        {"Wenn ", H, " - k = ", I, ",  so k ="},     H - I),
           Number(3, None,         {"Wenn d - ", B, " = ", H, ",  so d ="},     B + H),
           Number(4, I + H <= 100, {"Wenn h - ", I, " = ", H, ",  so h ="},     I + H),
       }},

      {91, 109, "Lange +/- Aufgaben, Beispiel 46 - 8 + 3 = 41", {
           Number(1, H + B + C <= 100,                    {H, " + ", B, " + ", C, " = "}, H + B + C),
           Number(2, H - B - C > 0,                       {H, " - ", B, " - ", C, " = "}, H - B - C),
           Number(3, H + B - C > 0 && H + B - C <= 100,   {H, " + ", B, " - ", C, " = "}, H + B - C),
           Number(4, H - B + C > 0 && H - B + C <= 100,   {H, " - ", B, " + ", C, " = "}, H - B + C),
       }},

      {101, 110, "Gilt 34 + 55 > 89 ?", {
           Sign(1, H + I <= 100 && K + L <= 100, {H, " + ", I}, K + L, ByComparing(H + I, K + L)),
           Sign(2, I < H && L < K,               {H, " - ", I}, K - L, ByComparing(H - I, K - L)),
       }},

      // "/" is div, integer division towards zero.
      {111, 111, "Lange Plus- und Minus-Aufgaben", {
           Number(1, A / 3 + B / 2 + C / 2 <= 10 && A / 3 + 10 * B + 10 * G + B / 2 + C / 2 <= 100,
                  {A / 3 + 10 * B, " + ", B / 2 + 10 * G, " + ", C / 2, " = "},
                  A / 3 + 10 * B + B / 2 + 10 * G + C / 2),
           Number(2, A / 3 + B / 2 + C / 2 <= 10 && A / 3 + 10 * B + 10 * G + B / 2 + C / 2 <= 100,
                  {A / 3 + 10 * B + 10 * G + B / 2 + C / 2, " - ", B / 2 + 10 * G, " - ", C / 2, " = "},
                  A / 3 + 10 * B),
       }},

      {121, 112, "37 + 12 + 24 = 73,  65 - 13 - 23 = 29  ...", {
           Number(1, H / 2 + I / 2 + K / 2 <= 100,
                  {H / 2, " + ", I / 2, " + ", K / 2, " = "},
                  H / 2 + I / 2 + K / 2),
           Number(2, I / 3 + H / 2 + K / 2 <= 100,
                  {I / 3 + H / 2 + K / 2, " - ", I / 3, " - ", K / 2, " = "},
                  H / 2),
           Number(3, I / 3 + H / 2 <= 100 && I / 3 + H / 2 - K / 2 > 0,
                  {H / 2, " + ", I / 3, " - ", K / 2, " = "},
                  H / 2 + I / 3 - K / 2),
           Number(4, I / 3 + H / 2 <= 100 && I / 3 + H / 2 - K / 2 > 0,
                  {H / 2, " - ", K / 2, " + ", I / 3, " = "},
                  H / 2 + I / 3 - K / 2),
       }},
             // clang-format on
         }) {
      out.Add(topic);
    }
  }
};

constexpr auto kSteps = compile::Steps<Teil1>();
constexpr auto kPieces = compile::Pieces<Teil1>(kSteps);
constexpr auto kVariants = compile::Variants<Teil1>(kSteps, kPieces);
constexpr auto kTopics = compile::Topics<Teil1>(kVariants);

}  // namespace

std::span<const Topic> Teil1Topics() { return kTopics; }

}  // namespace tasks
