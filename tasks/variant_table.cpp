#include "tasks/variant_table.h"

#include <algorithm>
#include <stdexcept>

namespace tasks {

namespace {

constexpr int kMaxDepth = 16;

std::int16_t Wrap16(int value) { return static_cast<std::int16_t>(value); }

std::int16_t FieldValue(const TaskPool& pool, std::int16_t field) {
  switch (static_cast<PoolField>(field)) {
    // clang-format off
    case PoolField::A: return pool.A;
    case PoolField::B: return pool.B;
    case PoolField::C: return pool.C;
    case PoolField::E: return pool.E;
    case PoolField::F: return pool.F;
    case PoolField::G: return pool.G;
    case PoolField::H: return pool.H;
    case PoolField::I: return pool.I;
    case PoolField::J: return pool.J;
    case PoolField::K: return pool.K;
    case PoolField::L: return pool.L;
      // clang-format on
  }
  return 0;
}

}  // namespace

Expr::Expr(int constant) : steps_{{Op::Constant, Wrap16(constant)}}, depth_(1) {}

Expr::Expr(Term term) : steps_{{term.isField ? Op::Field : Op::Constant, term.value}}, depth_(1) {}

Expr Expr::Combine(const Expr& left, Op op, const Expr& right) {
  Expr e;
  e.depth_ = std::max(left.depth_, right.depth_ + 1);
  if (e.depth_ > kMaxDepth) {
    throw std::length_error("expression nested too deeply");
  }
  e.steps_.reserve(left.steps_.size() + right.steps_.size() + 1);
  e.steps_ = left.steps_;
  e.steps_.insert(e.steps_.end(), right.steps_.begin(), right.steps_.end());
  e.steps_.push_back({op, 0});
  return e;
}

std::int16_t Expr::Eval(const TaskPool& pool) const {
  std::int16_t stack[kMaxDepth];
  int top = 0;
  for (const Step& s : steps_) {
    if (s.op == Op::Field) {
      stack[top++] = FieldValue(pool, s.value);
      continue;
    }
    if (s.op == Op::Constant) {
      stack[top++] = s.value;
      continue;
    }
    const int b = stack[--top];
    const int a = stack[top - 1];
    int r = 0;
    switch (s.op) {
      // clang-format off
      case Op::Add: r = a + b; break;
      case Op::Sub: r = a - b; break;
      case Op::Mul: r = a * b; break;
      case Op::Div: r = b == 0 ? 0 : a / b; break;  // the tables only divide by 2 and 3
      case Op::Less: r = a < b; break;
      case Op::LessEqual: r = a <= b; break;
      case Op::Greater: r = a > b; break;
      case Op::GreaterEqual: r = a >= b; break;
      case Op::Equal: r = a == b; break;
      case Op::And: r = (a != 0) && (b != 0); break;
      case Op::Field:
      case Op::Constant: break;
        // clang-format on
    }
    stack[top - 1] = Wrap16(r);
  }
  return top > 0 ? stack[top - 1] : 0;
}

Expr operator+(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::Add, b); }
Expr operator-(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::Sub, b); }
Expr operator*(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::Mul, b); }
Expr operator/(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::Div, b); }
Expr operator<(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::Less, b); }
Expr operator<=(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::LessEqual, b); }
Expr operator>(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::Greater, b); }
Expr operator>=(const Expr& a, const Expr& b) {
  return Expr::Combine(a, Expr::Op::GreaterEqual, b);
}
Expr operator==(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::Equal, b); }
Expr operator&&(const Expr& a, const Expr& b) { return Expr::Combine(a, Expr::Op::And, b); }

std::string BuildText(const Pieces& pieces, const TaskPool& pool) {
  std::string text;
  for (const Piece& p : pieces) {
    if (p.isText) {
      text += p.text;
    } else {
      text += NumberText(p.number.Eval(pool));
    }
  }
  return text;
}

Variant Number(int number, Expr condition, Pieces question, Expr answer) {
  return Variant{number,
                 VariantKind::Number,
                 std::move(condition),
                 std::move(question),
                 std::move(answer),
                 Expr(0),
                 SignRule{0, 0},
                 true};
}

Variant NumberKeepingLastB(int number, Expr condition, Pieces question, Expr answer) {
  Variant v = Number(number, std::move(condition), std::move(question), std::move(answer));
  v.setsLastB = false;
  return v;
}

Variant Sign(int number, Expr condition, Pieces left, Expr right, SignRule sign) {
  return Variant{number,  VariantKind::Sign, std::move(condition), std::move(left),
                 Expr(0), std::move(right),  std::move(sign),      true};
}

}  // namespace tasks
