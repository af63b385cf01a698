#pragma once

// The notation in which the topics and their variants are written down: pool fields A to L,
// + - * and / (integer division towards zero) over them, comparisons joined with &&, all
// evaluated in signed 16-bit arithmetic. A variant row reads: number, condition, pieces, answer.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tasks/task.h"

namespace tasks {

enum class PoolField : std::uint8_t { A, B, C, E, F, G, H, I, J, K, L };

// A pool field or a constant: the leaves of expressions (constant-initialised, so the names
// A to L can be used from any static initialiser).
struct Term {
  bool isField;
  std::int16_t value;  // field number or constant
};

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
// One step of a postfix program.
struct Step {
  Op op;
  std::int16_t value;  // field number or constant
};

inline constexpr int kMaxDepth = 16;  // the evaluation stack
inline constexpr int kMaxSteps = 40;  // the longest expression of a table
inline constexpr int kMaxPieces = 8;  // the most pieces of a question

// A compiled expression: a postfix program in a table's constant steps.
class Formula {
 public:
  constexpr Formula() = default;
  constexpr explicit Formula(std::span<const Step> steps) : steps_(steps) {}
  std::int16_t Eval(const TaskPool& pool) const;

 private:
  std::span<const Step> steps_;
};

// An arithmetic or logical expression over the pool as the tables write it, evaluated while
// the tables are compiled into constant data.
class Expr {
 public:
  constexpr Expr(int constant)  // NOLINT: lets rows write 10 * B
      : Expr(Term{false, static_cast<std::int16_t>(constant)}) {}
  constexpr Expr(Term term)  // NOLINT
      : size_(1), depth_(1) {
    steps_[0] = {term.isField ? Op::Field : Op::Constant, term.value};
  }

  static constexpr Expr Combine(const Expr& left, Op op, const Expr& right) {
    Expr e;
    e.depth_ = std::max(left.depth_, right.depth_ + 1);
    if (e.depth_ > kMaxDepth) {
      throw std::length_error("expression nested too deeply");
    }
    if (left.size_ + right.size_ + 1 > kMaxSteps) {
      throw std::length_error("expression too long");
    }
    for (int i = 0; i < left.size_; ++i) e.steps_[e.size_++] = left.steps_[i];
    for (int i = 0; i < right.size_; ++i) e.steps_[e.size_++] = right.steps_[i];
    e.steps_[e.size_++] = {op, 0};
    return e;
  }

  constexpr int size() const { return size_; }
  constexpr const Step* data() const { return steps_.data(); }

 private:
  constexpr Expr() = default;
  std::array<Step, kMaxSteps> steps_{};
  int size_ = 0;
  int depth_ = 0;
};

constexpr Expr operator+(const Expr& a, const Expr& b) { return Expr::Combine(a, Op::Add, b); }
constexpr Expr operator-(const Expr& a, const Expr& b) { return Expr::Combine(a, Op::Sub, b); }
constexpr Expr operator*(const Expr& a, const Expr& b) { return Expr::Combine(a, Op::Mul, b); }
// div: integer division towards zero
constexpr Expr operator/(const Expr& a, const Expr& b) { return Expr::Combine(a, Op::Div, b); }
constexpr Expr operator<(const Expr& a, const Expr& b) { return Expr::Combine(a, Op::Less, b); }
constexpr Expr operator<=(const Expr& a, const Expr& b) {
  return Expr::Combine(a, Op::LessEqual, b);
}
constexpr Expr operator>(const Expr& a, const Expr& b) { return Expr::Combine(a, Op::Greater, b); }
constexpr Expr operator>=(const Expr& a, const Expr& b) {
  return Expr::Combine(a, Op::GreaterEqual, b);
}
constexpr Expr operator==(const Expr& a, const Expr& b) { return Expr::Combine(a, Op::Equal, b); }
constexpr Expr operator&&(const Expr& a, const Expr& b) { return Expr::Combine(a, Op::And, b); }

// One piece of a question: a literal text or a number written with NumberText.
struct Piece {
  bool isText;
  std::string_view text;
  Formula number;
};

std::string BuildText(std::span<const Piece> pieces, const TaskPool& pool);

// The right sign of a sign task: from comparing the value of the left side with the right's.
struct SignRule {
  Formula left;
  Formula right;
};

enum class VariantKind : std::uint8_t { Number, Sign };

struct Variant {
  int number;  // 1-based, in table order
  VariantKind kind;
  Formula condition;              // besides B != lastB
  std::span<const Piece> pieces;  // the question, or the left side of a sign task
  Formula answer;                 // number task: the answer
  Formula right;                  // sign task: the right side
  SignRule sign;                  // sign task: the right sign
  bool setsLastB;
};

struct Topic {
  TopicCode code;
  MenuCommand menuCommand;
  std::string_view topicLine;  // code page 437
  std::span<const Variant> variants;
};

// The topics of the three menu parts, in menu order.
std::span<const Topic> Teil1Topics();
std::span<const Topic> Teil2Topics();
std::span<const Topic> Teil3Topics();

// The rows as the tables write them; only the compiler sees them (compile:: below).
struct RowPiece {
  constexpr RowPiece(const char* literal) : isText(true), text(literal), number(0) {}  // NOLINT
  constexpr RowPiece(Expr value) : isText(false), number(value) {}                     // NOLINT
  constexpr RowPiece(Term value) : isText(false), number(value) {}                     // NOLINT
  bool isText;
  std::string_view text;
  Expr number;
};

struct RowSign {
  Expr left;
  Expr right;
};
constexpr RowSign ByComparing(Expr left, Expr right) { return {left, right}; }

struct Row {
  int number;
  VariantKind kind;
  Expr condition;
  std::array<RowPiece, kMaxPieces> pieces;
  int pieceCount;
  Expr answer;
  Expr right;
  RowSign sign;
  bool setsLastB;
};

constexpr Row MakeRow(int number, VariantKind kind, Expr condition,
                      std::initializer_list<RowPiece> pieces, Expr answer, Expr right,
                      RowSign sign) {
  if (pieces.size() > kMaxPieces) {
    throw std::length_error("too many pieces");
  }
  Row row{number,
          kind,
          condition,
          {RowPiece{""}, RowPiece{""}, RowPiece{""}, RowPiece{""}, RowPiece{""}, RowPiece{""},
           RowPiece{""}, RowPiece{""}},
          static_cast<int>(pieces.size()),
          answer,
          right,
          sign,
          true};
  int i = 0;
  for (const RowPiece& p : pieces) row.pieces[i++] = p;
  return row;
}

constexpr Row Number(int number, Expr condition, std::initializer_list<RowPiece> question,
                     Expr answer) {
  return MakeRow(number, VariantKind::Number, condition, question, answer, 0, {0, 0});
}
constexpr Row NumberKeepingLastB(int number, Expr condition,
                                 std::initializer_list<RowPiece> question, Expr answer) {
  Row row = Number(number, condition, question, answer);
  row.setsLastB = false;
  return row;
}
constexpr Row Sign(int number, Expr condition, std::initializer_list<RowPiece> left, Expr right,
                   RowSign sign) {
  return MakeRow(number, VariantKind::Sign, condition, left, 0, right, sign);
}

struct TopicRows {
  TopicCode code;
  MenuCommand menuCommand;
  std::string_view topicLine;
  std::initializer_list<Row> rows;
};

// Compiling a table (a class with `static constexpr void Write(auto& out)` that hands each
// TopicRows to out.Add) into constant arrays: counted first, then filled, each array a constant
// of its own that the next one points into (kSteps, kPieces, kVariants, kTopics in a table file).
namespace compile {

struct Sizes {
  std::size_t topics = 0;
  std::size_t variants = 0;
  std::size_t pieces = 0;
  std::size_t steps = 0;
};

struct Counter {
  Sizes sizes;
  constexpr void Add(const TopicRows& t) {
    ++sizes.topics;
    for (const Row& r : t.rows) {
      ++sizes.variants;
      sizes.pieces += static_cast<std::size_t>(r.pieceCount);
      sizes.steps +=
          static_cast<std::size_t>(r.condition.size() + r.answer.size() + r.right.size() +
                                   r.sign.left.size() + r.sign.right.size());
      for (int i = 0; i < r.pieceCount; ++i) {
        sizes.steps += static_cast<std::size_t>(r.pieces[i].number.size());
      }
    }
  }
};

template <class Table>
inline constexpr Sizes kSizes = [] {
  Counter c;
  Table::Write(c);
  return c.sizes;
}();

template <class Table>
constexpr std::array<Step, kSizes<Table>.steps> Steps() {
  struct Out {
    std::array<Step, kSizes<Table>.steps> steps{};
    std::size_t n = 0;
    constexpr void Put(const Expr& e) {
      for (int i = 0; i < e.size(); ++i) steps[n++] = e.data()[i];
    }
    constexpr void Add(const TopicRows& t) {
      for (const Row& r : t.rows) {
        Put(r.condition);
        for (int i = 0; i < r.pieceCount; ++i) Put(r.pieces[i].number);
        Put(r.answer);
        Put(r.right);
        Put(r.sign.left);
        Put(r.sign.right);
      }
    }
  } out;
  Table::Write(out);
  return out.steps;
}

// Walks the rows in the order kSteps was filled, handing out each expression's steps.
struct StepCursor {
  const Step* steps = nullptr;
  std::size_t n = 0;
  constexpr Formula Take(const Expr& e) {
    const Formula f(std::span<const Step>(steps + n, static_cast<std::size_t>(e.size())));
    n += static_cast<std::size_t>(e.size());
    return f;
  }
};

// A row's formulas, taken in the order Steps wrote their steps; its pieces into `pieces` unless
// that is null.
struct RowFormulas {
  Formula condition;
  Formula answer;
  Formula right;
  SignRule sign;
};

constexpr RowFormulas TakeRow(StepCursor& steps, const Row& r, Piece* pieces) {
  RowFormulas f;
  f.condition = steps.Take(r.condition);
  for (int i = 0; i < r.pieceCount; ++i) {
    const RowPiece& p = r.pieces[i];
    const Formula number = steps.Take(p.number);
    if (pieces != nullptr) pieces[i] = Piece{p.isText, p.text, number};
  }
  f.answer = steps.Take(r.answer);
  f.right = steps.Take(r.right);
  f.sign.left = steps.Take(r.sign.left);
  f.sign.right = steps.Take(r.sign.right);
  return f;
}

template <class Table>
constexpr std::array<Piece, kSizes<Table>.pieces> Pieces(
    const std::array<Step, kSizes<Table>.steps>& allSteps) {
  struct Out {
    std::array<Piece, kSizes<Table>.pieces> pieces{};
    std::size_t n = 0;
    StepCursor steps;
    constexpr void Add(const TopicRows& t) {
      for (const Row& r : t.rows) {
        TakeRow(steps, r, pieces.data() + n);
        n += static_cast<std::size_t>(r.pieceCount);
      }
    }
  } out;
  out.steps.steps = allSteps.data();
  Table::Write(out);
  return out.pieces;
}

template <class Table>
constexpr std::array<Variant, kSizes<Table>.variants> Variants(
    const std::array<Step, kSizes<Table>.steps>& allSteps,
    const std::array<Piece, kSizes<Table>.pieces>& allPieces) {
  struct Out {
    std::array<Variant, kSizes<Table>.variants> variants{};
    std::size_t n = 0;
    std::size_t piece = 0;
    StepCursor steps;
    const Piece* pieces = nullptr;
    constexpr void Add(const TopicRows& t) {
      for (const Row& r : t.rows) {
        const RowFormulas f = TakeRow(steps, r, nullptr);
        const auto count = static_cast<std::size_t>(r.pieceCount);
        variants[n++] = Variant{r.number, r.kind,  f.condition, {pieces + piece, count},
                                f.answer, f.right, f.sign,      r.setsLastB};
        piece += count;
      }
    }
  } out;
  out.steps.steps = allSteps.data();
  out.pieces = allPieces.data();
  Table::Write(out);
  return out.variants;
}

template <class Table>
constexpr std::array<Topic, kSizes<Table>.topics> Topics(
    const std::array<Variant, kSizes<Table>.variants>& allVariants) {
  struct Out {
    std::array<Topic, kSizes<Table>.topics> topics{};
    std::size_t n = 0;
    std::size_t variant = 0;
    const Variant* variants = nullptr;
    constexpr void Add(const TopicRows& t) {
      topics[n++] = Topic{t.code, t.menuCommand, t.topicLine,
                          std::span<const Variant>(variants + variant, t.rows.size())};
      variant += t.rows.size();
    }
  } out;
  out.variants = allVariants.data();
  Table::Write(out);
  return out.topics;
}

}  // namespace compile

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
