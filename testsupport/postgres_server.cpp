/*
 * Brings up a private PostgreSQL cluster for a test and takes it down with the object. Start makes
 * a temporary folder, creates the cluster in it, appends its settings and launches it; on a
 * failure it returns null, and the half-built object's destructor clears the folder. The order
 * matters: folder_ must be set before a tool runs, as_postgres_ before initdb, and a non-zero
 * port_ makes the destructor attempt a stop. Run carries out the tools by fork, exec and wait.
 */
#include "testsupport/postgres_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace testsupport {

namespace {

constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

// A port the kernel has free now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  // The port stays 0 in the zeroed address, so bind picks a free one and getsockname reads it
  // back; a failure yields 0.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

}  // namespace

std::unique_ptr<PostgresServer> PostgresServer::Start(std::string& why_not, bool durable) {
  std::error_code ec;
  if (!std::filesystem::exists(std::string(kBin) + "/initdb", ec) ||
      !std::filesystem::exists(std::string(kBin) + "/pg_ctl", ec)) {
    why_not = std::string("PostgreSQL 15 is not installed (no ") + kBin + "/initdb)";
    return nullptr;
  }
  std::unique_ptr<PostgresServer> server(new PostgresServer);
  const std::string pattern = (std::filesystem::temp_directory_path() / "ziffel-pg-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    why_not = "no temporary folder for the server";
    return nullptr;
  }
  server->folder_ = name.data();
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (pw == nullptr) {
      why_not = "running as root and there is no postgres system user to run the server";
      return nullptr;
    }
    // mkdtemp opens the folder to its owner alone, so without this the postgres user could not
    // enter it.
    if (chown(server->folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      why_not = "the server's folder cannot be handed to the postgres user";
      return nullptr;
    }
    server->as_postgres_ = true;
  }
  const std::string data = (server->folder_ / "data").string();
  if (!server->Run("initdb", {"-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8",
                              "--no-locale", "--no-sync"})) {
    why_not = "initdb failed (see " + (server->folder_ / "log").string() + ")";
    return nullptr;
  }
  server->port_ = FreePort();
  {
    // The last entry for a setting wins in postgresql.conf, so appending overrides initdb's
    // values. The block closes the stream, which completes the file before the server reads it.
    std::ofstream conf(data + "/postgresql.conf", std::ios::app);
    conf << "port = " << server->port_ << "\n"
         << "listen_addresses = '127.0.0.1'\n"
         << "unix_socket_directories = '" << server->folder_.string() << "'\n"
         << "max_connections = 100\n";
    if (!durable) conf << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
  }
  if (!server->Restart()) {
    why_not = "the server did not start (see " + (server->folder_ / "log").string() + ")";
    return nullptr;
  }
  return server;
}

PostgresServer::~PostgresServer() {
  // The data is deleted next, so an immediate stop without a clean shutdown will do; -w waits for
  // the server to end before its files go.
  if (port_ != 0) Run("pg_ctl", {"-D", (folder_ / "data").string(), "-m", "immediate", "-w", "stop"});
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string PostgresServer::Uri(const std::string& user, const std::string& db) const {
  return "postgresql://" + user + "@127.0.0.1:" + std::to_string(port_) + "/" + db;
}

bool PostgresServer::Stop() {
  return Run("pg_ctl", {"-D", (folder_ / "data").string(), "-m", "fast", "-w", "stop"});
}

bool PostgresServer::Restart() {
  return Run("pg_ctl", {"-D", (folder_ / "data").string(), "-l", (folder_ / "log").string(), "-w",
                        "-t", "60", "start"});
}

// Runs one of the server's tools (as the postgres user when root), its output into the log.
bool PostgresServer::Run(const std::string& tool, const std::vector<std::string>& args) const {
  std::vector<std::string> argv;
  if (as_postgres_)
    argv = {"/usr/bin/setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups", "--"};
  argv.push_back(std::string(kBin) + "/" + tool);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const std::string log = (folder_ / "tools.log").string();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Opened before setpriv switches users, so the tool inherits the descriptor and needs no
    // rights to the file itself.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    if (chdir(folder_.c_str()) != 0) _exit(127);
    execv(raw[0], raw.data());
    // Reached only when execv fails; _exit keeps the child from running the parent's exit handlers
    // or flushing its copied buffers.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
