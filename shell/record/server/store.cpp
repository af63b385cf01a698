#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/error/error.h"
#include "platform/i18n/i18n.h"
#include "shell/record/server/server.h"
#include "shell/record/server/server_intern.h"

namespace record::server {

namespace {

constexpr int kBatch = 200;  // answers sent in one transaction

bool IsId(const std::string& id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::filesystem::path DefaultQueuePath() {
  std::filesystem::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  return base / "ziffel" / "warteschlange.sqlite";
}

struct Store::Impl {
  std::string uri;
  std::ostream* err;
  StoreOptions options;

  std::mutex mutex;  // guards what follows, and err
  std::condition_variable wake;  // the sender: work, or the end
  std::condition_variable sent;  // WaitSent: the queue got shorter
  Queue queue;
  std::string queue_name;  // for messages; empty: in memory
  bool work = true;        // something may be queued
  std::uint64_t pushed = 0;  // answers written so far
  std::uint64_t seen = 0;    // of which the sender had seen when it last looked at the queue
  bool stop = false;
  bool announced = false;  // the line about the server being away was written
  Clock::time_point next_try;
  int retry_ms = 0;

  Conn conn;  // the sender's alone
  std::thread sender;

  void Say(const std::string& line) { pc::Reporter{*err}(line); }  // under mutex

  // Opens the queue file; a file that cannot be used gives way to one in memory.
  void OpenQueue() {
    std::string error;
    if (!options.queue.empty() && queue.Open(options.queue, error)) {
      queue_name = options.queue.string();
      // Answers kept for another address go only when a program is started with it again.
      for (const auto& [other, count] : queue.Others(uri))
        Say(pc::Fill(_("%s answers in %s wait for %s; they are sent when ziffel is started with "
                       "--verlauf %s"),
                     {std::to_string(count), queue_name, other, other}));
      return;
    }
    if (!options.queue.empty())
      Say(pc::Fill(_("the queue %s cannot be used (%s); answers wait for the school's server in "
                     "memory"),
                   {options.queue.string(), error}));
    queue.Open({}, error);
    queue_name.clear();
  }

  // Connects and checks the tables; false with `error` (the connection dropped).
  bool Reach(Clock::time_point deadline, std::string& error) {
    if (conn && PQstatus(conn.get()) == CONNECTION_OK) return true;
    conn = Connect(uri, deadline, options.statement_timeout_ms, error);
    if (!conn) {
      error = pc::Fill(_("it cannot be reached: %s"), {error});
      return false;
    }
    switch (CheckForWriting(conn.get(), deadline, error)) {
      case Schema::Ok:
        return true;
      case Schema::NoRight:
        error = pc::Fill(_("its tables are missing and this role may not make them: %s; ziffel "
                           "--verlauf ADDRESS --einrichten makes them"),
                         {error});
        break;
      case Schema::Newer:
      case Schema::Failed:
        break;
    }
    conn.reset();
    return false;
  }

  // Sends the oldest queued answers; false when the server could not take them.
  bool SendSome(Clock::time_point connect_deadline, bool& more, std::string& error) {
    std::vector<Answer> batch;
    {
      std::lock_guard lock(mutex);
      batch = queue.Oldest(uri, kBatch);
      seen = pushed;
    }
    more = !batch.empty();
    if (batch.empty()) return true;
    if (!Reach(connect_deadline, error)) return false;
    const auto statement_deadline = [&] {
      return Clock::now() + std::chrono::milliseconds(options.statement_timeout_ms + 1000);
    };
    std::string state;
    const bool single = batch.size() == 1;
    bool ok = single || Run(conn.get(), "BEGIN", {}, statement_deadline(), error);
    std::size_t failed_at = batch.size();
    for (std::size_t i = 0; ok && i < batch.size(); ++i) {
      ok = static_cast<bool>(Run(conn.get(), kInsertSql, InsertParams(batch[i]),
                                 statement_deadline(), error, &state));
      if (!ok) failed_at = i;
    }
    if (ok && !single) ok = static_cast<bool>(Run(conn.get(), "COMMIT", {}, statement_deadline(), error));
    if (!ok) {
      // An answer the server refuses for what it holds would block the queue for ever: it is
      // dropped with a line, the others go again.
      const bool refused = state.size() == 5 && (state.starts_with("22") || state.starts_with("23"));
      if (refused && failed_at < batch.size()) {
        if (!single) Run(conn.get(), "ROLLBACK", {}, statement_deadline(), error);
        std::lock_guard lock(mutex);
        Say(pc::Fill(_("an answer cannot be stored on the school's server (%s); it is dropped"),
                     {error}));
        queue.Remove({batch[failed_at]});
        return true;
      }
      conn.reset();
      return false;
    }
    std::lock_guard lock(mutex);
    queue.Remove(batch);
    sent.notify_all();
    return true;
  }

  // After a failed sending (under mutex): the next try waits longer.
  void Failed(const std::string& error) {
    retry_ms = retry_ms == 0 ? options.first_retry_ms : std::min(retry_ms * 2, options.max_retry_ms);
    next_try = Clock::now() + std::chrono::milliseconds(retry_ms);
    if (!announced) {
      announced = true;
      Say(queue_name.empty()
              ? pc::Fill(_("the school's server does not take the answers now (%s); they are "
                           "kept in memory and sent when it answers again"),
                         {error})
              : pc::Fill(_("the school's server does not take the answers now (%s); they are "
                           "kept in %s and sent when it answers again"),
                         {error, queue_name}));
    }
  }

  void Loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || work; });
      wake.wait_until(lock, next_try, [&] { return stop; });
      if (stop) break;
      lock.unlock();
      std::string error;
      bool more = false;
      const bool ok =
          SendSome(Clock::now() + std::chrono::milliseconds(options.connect_timeout_ms), more, error);
      lock.lock();
      if (ok) {
        retry_ms = 0;
        announced = false;
        work = more || seen != pushed;  // an answer written meanwhile
      } else {
        Failed(error);
      }
    }
    lock.unlock();
    // At the end: what is queued goes now, or waits for a later start.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(options.close_wait_ms);
    bool more = true;
    std::string error;
    for (int failures = 0; more && failures < 2 && Clock::now() < end;) {
      const auto connect_deadline =
          std::min(end, Clock::now() + std::chrono::milliseconds(options.connect_timeout_ms));
      if (!SendSome(connect_deadline, more, error)) ++failures;
    }
    lock.lock();
    if (more && !announced) Failed(error);
  }
};

Store::Store(std::string uri, std::ostream& err, StoreOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->uri = std::move(uri);
  impl_->err = &err;
  impl_->options = std::move(options);
  impl_->next_try = Clock::now();
  impl_->OpenQueue();
  impl_->sender = std::thread([impl = impl_.get()] { impl->Loop(); });
}

Store::~Store() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  impl_->sender.join();
}

void Store::Write(const Answer& answer) {
  Answer a = answer;
  if (!IsId(a.id)) a.id = NewId();
  {
    std::lock_guard lock(impl_->mutex);
    std::string error;
    if (!impl_->queue.Push(impl_->uri, a, error)) {
      impl_->Say(pc::Fill(_("the queue %s cannot be written (%s); answers wait for the school's "
                            "server in memory"),
                          {impl_->queue_name, error}));
      impl_->queue.Open({}, error);
      impl_->queue_name.clear();
      impl_->queue.Push(impl_->uri, a, error);
    }
    ++impl_->pushed;
    impl_->work = true;
  }
  impl_->wake.notify_all();
}

bool Store::WaitSent(int timeout_ms) {
  std::unique_lock lock(impl_->mutex);
  return impl_->sent.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                              [&] { return impl_->queue.Count(impl_->uri) == 0; });
}

}  // namespace record::server
