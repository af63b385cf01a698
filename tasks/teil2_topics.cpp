// "2. Teil": up to 200, the small multiplication table and division.

#include "tasks/variant_table.h"

namespace tasks {

using namespace table;

namespace {

struct Teil2 {
  static constexpr void Write(auto& out) {
    for (const TopicRows& topic : std::initializer_list<TopicRows>{
             // clang-format off
      {12, 201, "Plus-Aufgaben von  20 bis 100", {
           //     Variant  Condition                            Question pieces          Answer
           Number(1,       H >= 11 && I >= 11 && H + I <= 100, {H, " + ", I, " = "},    H + I),
       }},

      {22, 202, "Plus-Aufgaben von 100 bis 200", {
           Number(1, H >= 11 && I >= 11 && H + I >= 100, {H, " + ", I, " = "}, H + I),
       }},

      {32, 203, "Minus-Aufgaben von  20 bis 100", {
           Number(1, H >= 11 && I >= 11 && H + I <= 100, {H + I, " - ", I, " = "}, H),
       }},

      {42, 204, "Minus-Aufgaben von 100 bis 200", {
           Number(1, H >= 11 && I >= 11 && H + I >= 100, {H + I, " - ", I, " = "}, H),
       }},

      {52, 205, "Das kleine Einmaleins", {
           Number(1, None, {B, " x ", C, " = "}, B * C),
       }},

      {62, 206, "Teilen durch 2 und 10", {
           Number(1, None, {2 * B, " : 2 = "},   B),
           Number(2, None, {10 * B, " : 10 = "}, B),
       }},

      {72, 207, "Teil-Aufgaben", {
           Number(1, None, {C * B, " : ", C, " = "}, B),
       }},

      {82, 208, "Mal- und Plus-Aufgaben mit 10", {
           Number(1, None, {B, " x 10 + ", C, " x 10 = "},     10 * (B + C)),
           Number(2, None, {"10 x ", B, " + 10 x ", C, " = "}, 10 * (B + C)),
           Number(3, None, {B, " x 10 + 10 x ", C, " = "},     10 * (B + C)),
           Number(4, None, {"10 x ", B, " + ", C, " x 10 = "}, 10 * (B + C)),
           Number(5, None, {B, " x 10 + ", C, " = "},          10 * B + C),
           Number(6, None, {C, " + ", B, " x 10 = "},          C + 10 * B),
       }},

      {92, 209, "Gemischte Mal- und Plus-Aufgaben", {
           Number(1,             None, {B, " x ", C, " + ", C, " = "}, B * C + C),
           NumberKeepingLastB(2, None, {B, " x ", C, " + ", G, " = "}, B * C + G),
           Number(3,             None, {B, " x ", C, " + ", B, " = "}, B * C + B),
           Number(4,             None, {C, " + ", C, " x ", B, " = "}, C + C * B),
           Number(5,             None, {C, " + ", B, " x ", C, " = "}, C + B * C),
           Number(6,             None, {B, " + ", C, " x ", G, " = "}, B + C * G),
       }},

      {102, 210, "Mal- und Plus-Aufgaben mit Klammer", {
           Number(1, B + C <= 10, {B, " x ( ", C, " + ", B, " ) = "},   B * (C + B)),
           Number(2, B + C <= 10, {B, " x ( ", B, " + ", C, " ) = "},   B * (B + C)),
           Number(3, B + C <= 10, {"( ", B, " + ", C, " ) x ", B, " = "}, (B + C) * B),
           Number(4, B + C <= 10, {"( ", C, " + ", B, " ) x ", B, " = "}, (C + B) * B),
           Number(5, C + E <= 10, {B, " x ( ", C, " + ", E, " ) = "},   B * (C + E)),
           Number(6, B + C <= 10, {"( ", B, " + ", C, " ) x ", G, " = "}, (B + C) * G),
       }},
             // clang-format on
         }) {
      out.Add(topic);
    }
  }
};

constexpr auto kSteps = compile::Steps<Teil2>();
constexpr auto kPieces = compile::Pieces<Teil2>(kSteps);
constexpr auto kVariants = compile::Variants<Teil2>(kSteps, kPieces);
constexpr auto kTopics = compile::Topics<Teil2>(kVariants);

}  // namespace

std::span<const Topic> Teil2Topics() { return kTopics; }

}  // namespace tasks
