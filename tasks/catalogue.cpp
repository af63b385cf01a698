#include "tasks/catalogue.h"

#include <array>

namespace tasks {

namespace {

constexpr int kHighestCode = 121;

}  // namespace

const std::vector<const Topic*>& Catalogue() {
  static const std::vector<const Topic*> catalogue = [] {
    std::vector<const Topic*> all;
    for (const auto part : {Teil1Topics(), Teil2Topics(), Teil3Topics()}) {
      for (const Topic& t : part) {
        all.push_back(&t);
      }
    }
    return all;
  }();
  return catalogue;
}

const Topic* FindTopic(TopicCode code) {
  static const std::array<const Topic*, kHighestCode + 1> byCode = [] {
    std::array<const Topic*, kHighestCode + 1> table{};
    for (const Topic* t : Catalogue()) {
      table[static_cast<std::size_t>(t->code)] = t;
    }
    return table;
  }();
  if (code < 0 || code > kHighestCode) {
    return nullptr;
  }
  return byCode[static_cast<std::size_t>(code)];
}

}  // namespace tasks
