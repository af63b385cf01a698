// A throwaway PostgreSQL 15 server for tests: its own cluster in a temporary folder, on a free
// port of 127.0.0.1 with its socket in that folder, removed with the object. As root the server
// runs as the `postgres` system user (initdb refuses root).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class PostgresServer {
 public:
  // Starts a fresh cluster whose superuser is `postgres` (trust login); nullptr with `why_not`
  // when PostgreSQL 15 is not installed or the server does not start.
  // `durable`: the server syncs its commits to disk (for benchmarks); tests leave that off.
  static std::unique_ptr<PostgresServer> Start(std::string& why_not, bool durable = false);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  int Port() const { return port_; }
  // postgresql://USER@127.0.0.1:PORT/DB
  std::string Uri(const std::string& user = "postgres", const std::string& db = "postgres") const;

  // Stops the server (fast shutdown: sessions are cut off) and starts it again on the same port.
  bool Stop();
  bool Restart();

 private:
  PostgresServer() = default;
  bool Run(const std::string& tool, const std::vector<std::string>& args) const;

  std::filesystem::path folder_;
  int port_ = 0;
  bool as_postgres_ = false;
};

}  // namespace testsupport
