#include "tasks/variant_table.h"

namespace tasks {

namespace {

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

std::int16_t Formula::Eval(const TaskPool& pool) const {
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

std::string BuildText(std::span<const Piece> pieces, const TaskPool& pool) {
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

}  // namespace tasks
