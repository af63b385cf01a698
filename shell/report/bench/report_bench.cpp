// Figures for the record and the report, by wall clock: recording one answer (median and worst
// of 1000), then a year of daily practice (about 100,000 answers) read and written as PDF and
// as HTML (median and worst of 5 runs each), then the report of a class of 30 children with
// 100,000 answers each, from the record's summary and from every answer in memory (time and
// peak memory of each run, in a process of its own), and, built with the tests, the same class
// copied to a throwaway PostgreSQL server and reported from there. Run by hand, not by CTest:
//   report_bench [FOLDER]      (default: a new folder under the temporary folder; a class
//                               record already in FOLDER is used again)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shell/record/record.h"
#include "shell/report/report.h"
#ifdef ZIFFEL_BENCH_SERVER
#include <libpq-fe.h>

#include "shell/record/server/server.h"
#include "testsupport/postgres_server.h"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The floating-point duration keeps fractions of a millisecond, which a single recorded answer may
// well need.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy to sort. The median is the element at size / 2: index 2 of 5 runs, index 500
// of 1000, the upper of the two middle values. The list must not be empty.
void PrintFigures(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-34s median %8.3f ms   worst %8.3f ms   (%zu runs)\n", what, ms[ms.size() / 2],
              ms.back(), ms.size());
}

record::Answer Sample(std::int64_t session_us, int task, std::int64_t at_us, int topic,
                      const std::string& typed, bool right, record::Stage stage) {
  record::Answer a;
  a.session_us = session_us;
  a.task = task;
  a.at_us = at_us;
  a.topic = topic;
  a.variant = 1;
  a.question = "37 + 12 + 24 = ";
  a.typed = typed;
  a.solution = "73";
  a.right = right;
  a.stage = stage;
  a.seconds = 4.2;
  return a;
}

// A class: 30 children practising on the same days (sessions of 137 answers, one or two a day,
// the children in turn), with tasks from a pool of questions, until each has 100,000 answers.
void WriteClassRecord(const fs::path& path, std::ostream& err) {
  record::OpenRecord(path, err);
  std::mt19937 random(20270103);
  const std::vector<int> topics = {11, 21, 31, 41, 51, 12, 22, 32, 42, 52, 62, 13, 23, 33};
  std::vector<int> given(30, 0);
  for (int day = 0; *std::min_element(given.begin(), given.end()) < 100'000; ++day) {
    for (int session = 0; session < 2; ++session) {
      for (int c = 0; c < 30; ++c) {
        if (given[static_cast<std::size_t>(c)] >= 100'000) continue;
        record::SetChild("Kind " + std::to_string(c + 1));
        const std::int64_t session_us = report::DayStart_us({2024, 1, 1}) + day * 86'400'000'000LL +
                                        (9 + 7 * session) * 3'600'000'000LL + c * 1'000'000LL;
        const int topic = topics[static_cast<std::size_t>(day * 2 + session + c) % topics.size()];
        std::int64_t at_us = session_us;
        for (int task = 1, n = 0; n < 137 && given[static_cast<std::size_t>(c)] < 100'000; ++task) {
          const unsigned roll = random() % 100;
          const int wrong = roll < 88 ? 0 : (roll < 97 ? 1 : 2);
          const int a = 10 + static_cast<int>(random() % 40),
                    b = 1 + static_cast<int>(random() % 40);
          for (int attempt = 0; attempt <= wrong; ++attempt, ++n) {
            at_us += 6'000'000;
            const bool right = attempt == wrong;
            record::Answer answer =
                Sample(session_us, task, at_us, topic, right ? std::to_string(a + b) : "7", right,
                       static_cast<record::Stage>(std::min(attempt, 2) + 1));
            answer.question = std::to_string(a) + " + " + std::to_string(b) + " = ";
            answer.solution = std::to_string(a + b);
            answer.child = "Kind " + std::to_string(c + 1);
            record::RecordAnswer(answer);
            ++given[static_cast<std::size_t>(c)];
          }
        }
      }
    }
  }
  record::CloseRecord();
}

// The descriptor a run tells its peak resident memory on (kB, from /proc/self/status).
constexpr int kPeakFd = 3;

void TellPeak() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) {
      const std::string peak_kB = std::to_string(std::atol(line.c_str() + 6)) + "\n";
      if (::write(kPeakFd, peak_kB.data(), peak_kB.size()) < 0) std::perror("report_bench");
    }
}

// Runs this program again with `args` in a process of its own, fresh (its peak memory is its
// own, not that of a copy of this one); its wall-clock time and peak resident memory.
std::pair<double, double> Measure(const std::vector<std::string>& args) {
  std::fflush(stdout);
  std::vector<char*> argv = {const_cast<char*>("report_bench")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int peak[2];
  if (::pipe(peak) != 0) return {0, 0};
  const auto t0 = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(peak[1], kPeakFd);
    ::execv("/proc/self/exe", argv.data());
    std::_Exit(127);
  }
  ::close(peak[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  const double ms = Ms(Clock::now() - t0);
  char peak_kB[32] = {};
  const ssize_t got = ::read(peak[0], peak_kB, sizeof peak_kB - 1);
  ::close(peak[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got <= 0)
    std::fprintf(stderr, "a run failed\n");
  return {ms, static_cast<double>(std::atol(peak_kB)) / 1024.0};
}

#ifdef ZIFFEL_BENCH_SERVER
// Copies the answers of a record file to a server whose tables are made, in one COPY, a month
// of answers read at a time.
bool CopyToServer(const fs::path& path, const std::string& uri) {
  PGconn* conn = PQconnectdb(uri.c_str());
  PGresult* r = PQexec(conn,
                       "COPY ziffel_answers (id, child, session_us, task, at_us, topic, variant,"
                       " question, typed, solution, correct, stage, seconds) FROM STDIN");
  bool ok = PQresultStatus(r) == PGRES_COPY_IN;
  PQclear(r);
  auto field = [](std::string& line, const std::string& text, char end) {
    for (const char c : text) {
      if (c == '\\' || c == '\t' || c == '\n') line += '\\';
      line += c == '\t' ? 't' : c == '\n' ? 'n' : c;
    }
    line += end;
  };
  constexpr std::int64_t kMonth_us = 30 * 86'400'000'000LL;
  for (std::int64_t from = report::DayStart_us({2024, 1, 1}); ok; from += kMonth_us) {
    std::string error;
    const auto answers = record::ReadAnswers(path, from, from + kMonth_us, error);
    if (!answers || answers->empty()) break;
    std::string batch;
    for (const record::Answer& a : *answers) {
      field(batch, a.id, '\t');
      field(batch, a.child, '\t');
      for (const std::int64_t n : {a.session_us, std::int64_t{a.task}, a.at_us,
                                   std::int64_t{a.topic}, std::int64_t{a.variant}})
        field(batch, std::to_string(n), '\t');
      field(batch, a.question, '\t');
      field(batch, a.typed, '\t');
      field(batch, a.solution, '\t');
      field(batch, a.right ? "t" : "f", '\t');
      field(batch, std::to_string(static_cast<int>(a.stage)), '\t');
      field(batch, std::to_string(a.seconds), '\n');
    }
    ok = PQputCopyData(conn, batch.data(), static_cast<int>(batch.size())) == 1;
  }
  ok = PQputCopyEnd(conn, ok ? nullptr : "stopped") == 1 && ok;
  while ((r = PQgetResult(conn)) != nullptr) {
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      std::cerr << PQresultErrorMessage(r);
      ok = false;
    }
    PQclear(r);
  }
  if (ok) {
    r = PQexec(conn, "VACUUM ANALYZE ziffel_answers");
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
  }
  PQfinish(conn);
  return ok;
}
#endif

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// One class report (`form` "pdf" or "html") from `source`, a record or a server, counted as it is
// read (`how` "summary") or built from every answer in memory ("memory"), written to `out`.
int ReportOnce(const std::string& form, const std::string& how, const fs::path& source,
               const fs::path& out) {
  std::string error;
  report::ReportDocument doc;
  bool read = false;
  if (how == "memory") {
    const auto rows = record::ReadAnswers({source}, kMin, kMax, std::nullopt, error);
    if ((read = rows.has_value()))
      doc = report::BuildReportDocument(*rows, std::nullopt, std::nullopt, true);
  } else {
    auto summary = record::ReadSummary({source}, kMin, kMax, std::nullopt, error);
    if ((read = summary.has_value()))
      doc = report::BuildReportDocument(std::move(*summary), std::nullopt, std::nullopt, true);
  }
  if (read && form == "pdf") {
    read = report::WriteReportPdf(doc, out, error);
  } else if (read) {
    std::ofstream(out) << report::ReportHtml(doc);
  }
  if (!read) std::cerr << error << "\n";
  TellPeak();
  return read ? 0 : 1;
}

void ClassReport(const fs::path& dir, std::ostream& err) {
  const fs::path path = dir / "klasse.sqlite";
  if (!fs::exists(path)) {
    const auto t0 = Clock::now();
    WriteClassRecord(path, err);
    std::printf("a class record: 3,000,000 answers, %.1f MB, written in %.0f s\n",
                static_cast<double>(fs::file_size(path)) / 1e6, Ms(Clock::now() - t0) / 1000);
  }
  const auto run = [&](const std::string& form, const std::string& how, const std::string& source,
                       const char* from) {
    const std::string what = "class report as " + form + " (" + from + ")";
    const std::string out = (dir / ("klasse." + form)).string();
    std::vector<double> ms, mb;
    for (int i = 0; i < 5; ++i) {
      const auto [t, m] = Measure({"--einmal", form, how, source, out});
      ms.push_back(t);
      mb.push_back(m);
    }
    PrintFigures(what.c_str(), ms);
    std::sort(mb.begin(), mb.end());
    std::printf("%-34s median %8.1f MB   worst %8.1f MB\n", "  peak memory", mb[mb.size() / 2],
                mb.back());
  };
#ifdef ZIFFEL_BENCH_SERVER
  std::string why;
  const auto server = testsupport::PostgresServer::Start(why, true);
  if (server && record::server::SetUpTables(server->Uri(), err) == 0 &&
      CopyToServer(path, server->Uri())) {
    for (const char* form : {"pdf", "html"}) run(form, "summary", server->Uri(), "server");
  } else {
    std::printf("no report from a server: %s\n", server ? "the copy failed" : why.c_str());
  }
#endif
  for (const char* form : {"pdf", "html"}) {
    run(form, "summary", path.string(), "summary");
    run(form, "memory", path.string(), "in memory");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--einmal")
    return ReportOnce(argv[2], argv[3], argv[4], argv[5]);
  const fs::path dir =
      argc > 1 ? fs::path(argv[1])
               : fs::temp_directory_path() / ("report_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ostringstream err;

  // One answer at a time, as a session records them.
  const fs::path small = dir / "eins.sqlite";
  fs::remove(small);
  record::OpenRecord(small, err);
  std::vector<double> record_ms;
  const std::int64_t start_us = report::DayStart_us({2026, 1, 1}) + 8 * 3'600'000'000LL;
  for (int i = 0; i < 1000; ++i) {
    const record::Answer a = Sample(start_us, i + 1, start_us + i * 5'000'000LL, 52, "73", true,
                                    record::Stage::FirstTry);
    const auto t0 = Clock::now();
    record::RecordAnswer(a);
    record_ms.push_back(Ms(Clock::now() - t0));
  }
  record::CloseRecord();
  PrintFigures("recording one answer", record_ms);

  // A year: every day two sessions of about 137 answers; 88 % right at once, 9 % after one
  // wrong answer, 3 % after the solution was shown.
  const fs::path year = dir / "jahr.sqlite";
  fs::remove(year);
  record::OpenRecord(year, err);
  std::mt19937 random(20261224);
  std::size_t answers = 0;
  const auto& topics = std::vector<int>{11, 21, 31, 41, 51, 12, 22, 32, 42, 52, 62, 13, 23, 33};
  for (int day = 0; day < 365; ++day) {
    for (int session = 0; session < 2; ++session) {
      const std::int64_t session_us = report::DayStart_us({2026, 1, 1}) + day * 86'400'000'000LL +
                                      (9 + 8 * session) * 3'600'000'000LL;
      const int topic = topics[static_cast<std::size_t>(day * 2 + session) % topics.size()];
      std::int64_t at_us = session_us;
      for (int task = 1, given = 0; given < 137; ++task) {
        const unsigned roll = random() % 100;
        const int wrong = roll < 88 ? 0 : (roll < 97 ? 1 : 2);
        for (int attempt = 0; attempt <= wrong; ++attempt, ++given) {
          at_us += 6'000'000;
          const bool right = attempt == wrong;
          record::RecordAnswer(Sample(session_us, task, at_us, topic, right ? "73" : "63", right,
                                      static_cast<record::Stage>(std::min(attempt, 2) + 1)));
          ++answers;
        }
      }
    }
  }
  record::CloseRecord();
  std::printf("a year of practice: %zu answers, %.1f MB\n", answers,
              static_cast<double>(fs::file_size(year)) / 1e6);

  const auto time_report = [&](const char* what,
                               const std::function<void(const report::Report&)>& write) {
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
      const auto t0 = Clock::now();
      std::string error;
      const auto rows = record::ReadAnswers(year, std::numeric_limits<std::int64_t>::min(),
                                            std::numeric_limits<std::int64_t>::max(), error);
      if (!rows) {
        std::cerr << error << "\n";
        std::exit(1);
      }
      write(report::BuildReport(*rows, std::nullopt, std::nullopt));
      ms.push_back(Ms(Clock::now() - t0));
    }
    PrintFigures(what, ms);
  };
  time_report("report of a year as PDF", [&](const report::Report& r) {
    std::string error;
    if (!report::WriteReportPdf(r, dir / "jahr.pdf", error)) std::cerr << error << "\n";
  });
  time_report("report of a year as HTML", [&](const report::Report& r) {
    std::ofstream(dir / "jahr.html") << report::ReportHtml(r);
  });
  ClassReport(dir, err);
  std::printf("files in %s\n", dir.c_str());
  if (!err.str().empty()) std::cerr << err.str();
  return 0;
}
