#pragma once

// The notation in which the topics and their variants are written down: pool fields A to L,
// + - * and / (integer division towards zero) over them, comparisons joined with &&, all
// evaluated in signed 16-bit arithmetic. A variant row reads: number, condition, pieces, answer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/task.h"

namespace tasks {

enum class PoolField : std::uint8_t { A, B, C, E, F, G, H, I, J, K, L };

// A pool field or a constant: the leaves of expressions (constant-initialised, so the names
// A to L can be used from any static initialiser).
struct Term {
  bool isField;
  std::int16_t value;  // field number or constant
};

// An arithmetic or logical expression over the pool, stored as a postfix program.
class Expr {
 public:
  Expr(int constant);  // NOLINT: lets rows write 10 * B
  Expr(Term term);     // NOLINT

  std::int16_t Eval(const TaskPool& pool) const;

  enum class Op : std::uint8_t {
    Field,
    Constant,
    Add,
    Sub,
    Mul,
    Div,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Equal,
    And
  };
  struct Step {
    Op op;
    std::int16_t value;  // field number or constant
  };

  static Expr Combine(const Expr& left, Op op, const Expr& right);

 private:
  Expr() = default;
  std::vector<Step> steps_;
  int depth_ = 0;
};

Expr operator+(const Expr& a, const Expr& b);
Expr operator-(const Expr& a, const Expr& b);
Expr operator*(const Expr& a, const Expr& b);
Expr operator/(const Expr& a, const Expr& b);  // div: integer division towards zero
Expr operator<(const Expr& a, const Expr& b);
Expr operator<=(const Expr& a, const Expr& b);
Expr operator>(const Expr& a, const Expr& b);
Expr operator>=(const Expr& a, const Expr& b);
Expr operator==(const Expr& a, const Expr& b);
Expr operator&&(const Expr& a, const Expr& b);

// One piece of a question: a literal text or a number written with NumberText.
struct Piece {
  Piece(const char* literal) : isText(true), text(literal), number(0) {}  // NOLINT
  Piece(Expr value) : isText(false), number(std::move(value)) {}          // NOLINT
  Piece(Term value) : isText(false), number(value) {}                     // NOLINT
  bool isText;
  std::string_view text;
  Expr number;
};

using Pieces = std::vector<Piece>;

std::string BuildText(const Pieces& pieces, const TaskPool& pool);

// The right sign of a sign task: from comparing the value of the left side with the right's.
struct SignRule {
  Expr left;
  Expr right;
};
inline SignRule ByComparing(Expr left, Expr right) { return {std::move(left), std::move(right)}; }

enum class VariantKind : std::uint8_t { Number, Sign };

struct Variant {
  int number;  // 1-based, in table order
  VariantKind kind;
  Expr condition;  // besides B != lastB
  Pieces pieces;   // the question, or the left side of a sign task
  Expr answer;     // number task: the answer
  Expr right;      // sign task: the right side
  SignRule sign;   // sign task: the right sign
  bool setsLastB;
};

// Rows of the tables.
Variant Number(int number, Expr condition, Pieces question, Expr answer);
Variant NumberKeepingLastB(int number, Expr condition, Pieces question, Expr answer);
Variant Sign(int number, Expr condition, Pieces left, Expr right, SignRule sign);

struct Topic {
  TopicCode code;
  MenuCommand menuCommand;
  std::string_view topicLine;  // code page 437
  std::vector<Variant> variants;
};

// The topics of the three menu parts, in menu order.
const std::vector<Topic>& Teil1Topics();
const std::vector<Topic>& Teil2Topics();
const std::vector<Topic>& Teil3Topics();

namespace table {
constexpr Term Field(PoolField f) { return {true, static_cast<std::int16_t>(f)}; }
inline constexpr Term A = Field(PoolField::A);
inline constexpr Term B = Field(PoolField::B);
inline constexpr Term C = Field(PoolField::C);
inline constexpr Term E = Field(PoolField::E);
inline constexpr Term F = Field(PoolField::F);
inline constexpr Term G = Field(PoolField::G);
inline constexpr Term H = Field(PoolField::H);
inline constexpr Term I = Field(PoolField::I);
inline constexpr Term J = Field(PoolField::J);
inline constexpr Term K = Field(PoolField::K);
inline constexpr Term L = Field(PoolField::L);
inline constexpr Term None = {false, 1};  // no condition besides B != lastB
}  // namespace table

}  // namespace tasks
