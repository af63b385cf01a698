#include "platform/printer/document_printer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/pdf/pdf.h"
#include "platform/printer/process.h"

namespace pc {
namespace {

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The job id in lp's answer "request id is Keller-12 (1 file(s))"; empty when it named none.
std::string JobId(const std::string& answer) {
  const std::string line = FirstLine(answer);
  constexpr std::string_view kPrefix = "request id is ";
  const size_t at = line.find(kPrefix);
  if (at == std::string::npos) return "";
  const std::string rest = line.substr(at + kPrefix.size());
  return rest.substr(0, rest.find(' '));
}

class DocumentPrinter final : public PrinterPort {
 public:
  explicit DocumentPrinter(DocumentPrinterOptions options)
      : options_(std::move(options)),
        processes_(options_.processes ? *options_.processes : SystemProcesses()) {}
  ~DocumentPrinter() override { Close(); }

  // Documents come whole, through PrintDocument.
  void Write(std::string_view) override {}
  void BeginDocument(PrinterDocument, const DateTime&) override {}
  void EndDocument(PrinterDocument) override {}

  void PrintDocument(const Document& doc) override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
    }
    std::string bytes, error;
    if (!options_.render || !options_.render(doc, bytes, error)) {
      Fail(doc.name + ": " + (options_.render ? error : "no layout for documents"));
      return;
    }
    Deliver(doc.name, doc.when, bytes);
  }

  PrinterError Status() override {
    std::lock_guard lock(mutex_);
    return error_;
  }
  void ClearError() override {
    std::lock_guard lock(mutex_);
    error_ = PrinterError::None;
  }

  std::string Where() override {
    return options_.kind == DocumentPrinterOptions::Kind::File ? options_.file : options_.folder;
  }

  // Settled once every ended document is a file, or the spooler has taken it or it is kept.
  bool Settled() override {
    std::lock_guard lock(mutex_);
    return jobs_.empty() && !spooling_;
  }
  void WaitForChange(uint32_t wait_ms) override {
    std::unique_lock lock(mutex_);
    job_done_.wait_for(lock, std::chrono::milliseconds(wait_ms));
  }
  void GiveUp() override {}  // a job the spooler does not take in its time is kept as a file

  void Close() override {
    std::unique_lock lock(mutex_);
    if (closed_) return;
    closed_ = true;
    // The spooler gets one limit for all that is left; what it has not taken then is kept.
    close_deadline_ = processes_.Now() + std::chrono::milliseconds(options_.spooler_limit_ms);
    job_waiting_.notify_all();
    lock.unlock();
    if (spooler_.joinable()) spooler_.join();
  }

 private:
  void Report(const std::string& line) {
    if (options_.report) options_.report(line);
  }

  void Deliver(const std::string& name, const DateTime& when, const std::string& bytes) {
    const std::string file_name = DocumentFileName(name, when);
    switch (options_.kind) {
      case DocumentPrinterOptions::Kind::File:
        Keep(name, options_.file, bytes, "");
        break;
      case DocumentPrinterOptions::Kind::Folder:
        Keep(name, (std::filesystem::path(options_.folder) / file_name).string(), bytes, "");
        break;
      case DocumentPrinterOptions::Kind::Spooler: {
        std::lock_guard lock(mutex_);
        jobs_.push_back({name, file_name, bytes});
        if (!spooler_.joinable()) spooler_ = std::thread([this] { RunSpooler(); });
        job_waiting_.notify_all();
        break;
      }
    }
  }

  void Fail(const std::string& line) {
    Report(line);
    std::lock_guard lock(mutex_);
    if (error_ == PrinterError::None) error_ = PrinterError::WriteError;
  }

  // Writes the document as a new file at path (its folder made when missing); false with the
  // reason when it cannot be.
  static bool WriteAt(const std::string& path, const std::string& bytes, std::string& written,
                      std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::create_directories(folder, ec) && ec) {
      error = folder.string() + ": " + ec.message();
      return false;
    }
    written = pdf::WriteNewFile(path, bytes, error);
    return !written.empty();
  }

  // Writes the document as its own file; `why` says why it was not printed. A document that
  // cannot be written where it was meant to go is kept in the fallback folder (a printer
  // error all the same: it is not where it was asked for), else it is lost.
  void Keep(const std::string& name, const std::string& path, const std::string& bytes,
            const std::string& why) {
    const std::string because = why.empty() ? "" : why + "; ";
    std::string written, error;
    if (WriteAt(path, bytes, written, error)) {
      Report(name + ": " + (why.empty() ? "" : why + "; kept as ") + Absolute(written));
      if (options_.delivered) options_.delivered({name, Absolute(written), "", ""});
      return;
    }
    const std::filesystem::path fallback = options_.fallback_folder;
    std::string again;
    if (!fallback.empty() && fallback != std::filesystem::path(path).parent_path() &&
        WriteAt((fallback / std::filesystem::path(path).filename()).string(), bytes, written,
                again)) {
      Fail(name + ": " + because + "not written: " + error + "; kept as " + Absolute(written));
      if (options_.delivered) options_.delivered({name, Absolute(written), "", ""});
      return;
    }
    Fail(name + ": " + because + "not written: " + error + "; the document is lost");
  }

  static std::string Absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
  }

  // Hands the jobs to the spooler one after the other, in the order they were printed.
  void RunSpooler() {
    std::unique_lock lock(mutex_);
    for (;;) {
      job_waiting_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      const Job job = std::move(jobs_.front());
      jobs_.pop_front();
      spooling_ = true;
      auto limit = std::chrono::milliseconds(options_.spooler_limit_ms);
      if (closed_)
        limit = std::min(limit, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    close_deadline_ - processes_.Now()));
      lock.unlock();
      Spool(job.name, job.file_name, job.bytes, limit);
      lock.lock();
      spooling_ = false;
      job_done_.notify_all();
    }
  }

  void Spool(const std::string& name, const std::string& file_name, const std::string& bytes,
             std::chrono::milliseconds limit) {
    const std::string kept = (std::filesystem::path(options_.folder) / file_name).string();
    if (limit.count() <= 0) {
      Keep(name, kept, bytes, "the program ended before lp took the job");
      return;
    }
    std::vector<std::string> args = {"lp"};
    if (!options_.destination.empty()) args.insert(args.end(), {"-d", options_.destination});
    args.insert(args.end(), {"-t", file_name.substr(0, file_name.size() - 4)});
    const RunResult r = RunCommand(processes_, {args, true, true}, bytes, limit);
    if (r.start_error == 0 && r.finished && r.code == 0) {
      const std::string id = JobId(r.out);
      Report(name + ": " + (id.empty() ? "handed to lp" : "printer job " + id));
      if (options_.delivered) options_.delivered({name, "", id, options_.destination});
      return;
    }
    std::string why;
    if (r.start_error != 0) {
      why = "lp could not start (" + std::string(std::strerror(r.start_error)) + ")";
    } else if (!r.finished) {
      why = "lp did not take the job within " + std::to_string((limit.count() + 999) / 1000) + " s";
    } else {
      const std::string said = FirstLine(r.err);
      why = "lp refused the job" + (said.empty() ? "" : " (" + said + ")");
    }
    Keep(name, kept, bytes, why);
  }

  const DocumentPrinterOptions options_;
  ProcessRunner& processes_;
  std::mutex mutex_;
  struct Job {
    std::string name, file_name, bytes;
  };
  std::deque<Job> jobs_;
  bool spooling_ = false;
  std::condition_variable job_waiting_;
  std::condition_variable job_done_;
  std::thread spooler_;
  PrinterError error_ = PrinterError::None;
  bool closed_ = false;
  ProcessClock::time_point close_deadline_{};
};

}  // namespace

std::string DocumentFileName(const std::string& name, const DateTime& when) {
  return DocumentLabel(name, when) + ".pdf";
}

std::unique_ptr<PrinterPort> MakeDocumentPrinter(DocumentPrinterOptions options) {
  return std::make_unique<DocumentPrinter>(std::move(options));
}

}  // namespace pc
