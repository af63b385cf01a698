// "3. Teil": mixed tasks up to 100.

#include "tasks/variant_table.h"

namespace tasks {

using namespace table;

namespace {

struct Teil3 {
  static constexpr void Write(auto& out) {
    for (const TopicRows& topic : std::initializer_list<TopicRows>{
             // clang-format off
      {13, 301, "Gemischte Mal- und Minus-Aufgaben", {
           //     Variant  Condition    Question pieces                   Answer
           Number(1,       C < A * B,   {A, " x ", B, " - ", C, " = "},   A * B - C),
           Number(2,       B * C < H,   {H, " - ", B, " x ", C, " = "},   H - B * C),
           Number(3,       E < B * C,   {B, " x ", C, " - ", E, " = "},   B * C - E),
       }},

      {23, 302, "Mal- und Plus- oder Minus-Aufgaben mit Klammer", {
           Number(1, C + 1 < B, {A, " x (", B, " - ", C, ") = "},   A * (B - C)),
           Number(2, C + 1 < B, {"(", B, " - ", C, ") x ", A, " = "}, (B - C) * A),
           Number(3, C + 1 < B, {"(", B, " - ", C, ") x ", B, " = "}, (B - C) * B),
           Number(4, B + 1 < C, {"(", C, " - ", B, ") x ", B, " = "}, (C - B) * B),
           Number(5, C + 1 < B, {B, " x (", B, " - ", C, ") = "},   B * (B - C)),
           Number(6, B + 1 < C, {B, " x (", C, " - ", B, ") = "},   B * (C - B)),
           Number(7, C + 1 < B, {"(", B, " - ", C, ") x ", G, " = "}, (B - C) * G),
           Number(8, E + 1 < C, {B, " x (", C, " - ", E, ") = "},   B * (C - E)),
       }},

      {33, 303, "Mal- und Plus- oder Minus-Aufgaben", {
           Number(1, H < B * C,          {B, " x ", C, " - ", H, " = "}, B * C - H),
           Number(2, B * C < H,          {H, " - ", C, " x ", B, " = "}, H - C * B),
           Number(3, H + B * C <= 100,   {B, " x ", C, " + ", H, " = "}, B * C + H),
           Number(4, H + B * C <= 100,   {H, " + ", B, " x ", C, " = "}, H + B * C),
       }},

      {43, 304, "Mal- und Minus-Aufgaben mit 10", {
           Number(1, C < B,       {B, " x 10 - ", C, " x 10 = "},     10 * (B - C)),
           Number(2, C < B,       {"10 x ", B, " - 10 x ", C, " = "}, 10 * (B - C)),
           Number(3, C < B,       {B, " x 10 - 10 x ", C, " = "},     10 * (B - C)),
           Number(4, C < B,       {"10 x ", B, " - ", C, " x 10 = "}, 10 * (B - C)),
           Number(5, H < 10 * B,  {B, " x 10 - ", H, " = "},          10 * B - H),
           Number(6, 10 * B < H,  {H, " - ", B, " x 10 = "},          H - 10 * B),
       }},

      {53, 305, "Gemischte Mal- und Plus-Aufgaben", {
           Number(1, None, {B, " x ", C, " + ", E, " x ", C, " = "}, B * C + E * C),
           Number(2, None, {C, " x ", B, " + ", C, " x ", E, " = "}, C * B + C * E),
           Number(3, None, {B, " x ", C, " + ", C, " x ", E, " = "}, B * C + C * E),
           Number(4, None, {C, " x ", B, " + ", E, " x ", C, " = "}, C * B + E * C),
           Number(5, None, {B, " x ", C, " + ", E, " x ", F, " = "}, B * C + E * F),
       }},

      {63, 306, "Gemischte Mal- und Minus-Aufgaben", {
           Number(1, B * E < B * C, {B, " x ", C, " - ", B, " x ", E, " = "}, B * C - B * E),
           Number(2, C * E < B * C, {B, " x ", C, " - ", E, " x ", C, " = "}, B * C - E * C),
           Number(3, B * E < B * C, {B, " x ", C, " - ", E, " x ", B, " = "}, B * C - E * B),
           Number(4, C * E < B * C, {B, " x ", C, " - ", C, " x ", E, " = "}, B * C - C * E),
           Number(5, E * F < B * C, {B, " x ", C, " - ", E, " x ", F, " = "}, B * C - E * F),
       }},

      {73, 307, "Gemischte Teil- und Minus-Aufgaben", {
           Number(1, E < B,         {C * B, " : ", C, " - ", E, " = "}, B - E),
           Number(2, B < E,         {E, " - ", C * B, " : ", C, " = "}, E - B),
           Number(3, B + H <= 100,  {H, " + ", C * B, " : ", C, " = "}, H + B),
       }},

      {83, 308, "Mal-, Teil- und Plus-Aufgaben", {
           Number(1, None,       {A * B, " : ", B, " + ", C, " x ", E, " = "}, A + C * E),
           Number(2, None,       {C, " x ", E, " + ", B * A, " : ", B, " = "}, C * E + A),
           Number(3, A < C * E,  {C, " x ", E, " - ", B * A, " : ", B, " = "}, C * E - A),
       }},

      // "/" is div, integer division towards zero.
      {93, 309, "Teil- und Minus-Aufgaben, auch mit Klammer", {
           Number(1,             B * E < B * C, {"(", B * C, " - ", B * E, ") : ", B, " = "},        (B * C - B * E) / B),
           NumberKeepingLastB(2, None,          {B * E, " : (", C + B, " - ", C, ") = "},            E),
           Number(3,             B * E < B * C, {B * C, " : ", B, " - ", B * E, " : ", B, " = "},    C - E),
           Number(4,             G < C,         {B * C, " : ", B, " - ", J * G, " : ", J, " = "},    C - G),
       }},

      {103, 310, "Teil- und Plus-Aufgaben, auch mit Klammer", {
           Number(1, None,         {B * C, " : ", B, " + ", B * E, " : ", B, " = "}, C + E),
           Number(2, None,         {B * C, " : ", B, " + ", J * G, " : ", J, " = "}, C + G),
           Number(3, C + E <= 10,  {"(", B * C, " + ", B * E, ") : ", B, " = "},     C + E),
       }},
             // clang-format on
         }) {
      out.Add(topic);
    }
  }
};

constexpr auto kSteps = compile::Steps<Teil3>();
constexpr auto kPieces = compile::Pieces<Teil3>(kSteps);
constexpr auto kVariants = compile::Variants<Teil3>(kSteps, kPieces);
constexpr auto kTopics = compile::Topics<Teil3>(kVariants);

}  // namespace

std::span<const Topic> Teil3Topics() { return kTopics; }

}  // namespace tasks
