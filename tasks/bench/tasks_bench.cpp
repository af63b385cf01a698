// Tasks per second of GenerateTask with the system clock: the slowest topic, then every topic.

#include <benchmark/benchmark.h>

#include "tasks/catalogue.h"
#include "tasks/random.h"
#include "tasks/task.h"
#include "tasks/tasks_intern.h"

namespace {

void BM_GenerateTask(benchmark::State& state) {
  tasks::InitTasks();
  tasks::InitRandom(tasks::SystemTimeOfDay_ns);
  tasks::TasksMutable().task.answerKind = tasks::kNumberTask;
  tasks::TasksMutable().task.compareSign = tasks::kOpenCompareSign;
  tasks::TasksMutable().topicCode = static_cast<tasks::TopicCode>(state.range(0));
  std::uint64_t pools = 0;
  for (auto _ : state) {
    const auto reseeds = tasks::Random().reseeds;
    tasks::GenerateTask();
    pools += tasks::Random().reseeds - reseeds - 1;
    benchmark::DoNotOptimize(tasks::TasksMutable().task.answer);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pools_per_task"] =
      benchmark::Counter(static_cast<double>(pools) / static_cast<double>(state.iterations()));
}

void AllTopics(benchmark::internal::Benchmark* b) {
  for (const tasks::Topic* topic : tasks::Catalogue()) {
    b->Arg(topic->code);
  }
}

// Topic 111 ("Lange Plus- und Minus-Aufgaben") rejects most pools and builds long texts: the
// slowest topic in the all-topics run below.
BENCHMARK(BM_GenerateTask)->Name("SlowestTopic")->Arg(111);
BENCHMARK(BM_GenerateTask)->Apply(AllTopics);

}  // namespace

BENCHMARK_MAIN();
