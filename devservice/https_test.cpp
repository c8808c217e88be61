// The service over TLS, both as a listener in this process and as the real
// zenvaro-devservice program started the way the sandbox starts it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "servers.hpp"
#include "test_support.hpp"

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that the child
// inherits the environment.
extern char** environ;

namespace zenvaro::devservice {
namespace {

// Connects to loopback but sends the service's name as Host. The given certificate file is the
// trust root, so a server with another certificate fails verification.
std::unique_ptr<httplib::SSLClient> tls_client(int port, const std::filesystem::path& ca) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
  client->set_ca_cert_path(ca.c_str());
  client->enable_server_certificate_verification(true);
  client->set_default_headers({{"Host", "zenvaro.test"}});
  client->set_connection_timeout(std::chrono::seconds(5));
  return client;
}

class HttpsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without its
  // certificate files.
  void SetUp() override { ASSERT_TRUE(testing::make_test_certificate(dir.path())); }

  testing::TempDir dir;
};

TEST_F(HttpsTest, ServesTheSameRoutesOverVerifiedTls) {
  Service service({"zenvaro.test", "dev@zenvaro.test", "pw", dir.path(), std::nullopt}, system_clock());
  // Port 0 lets the system choose, so the port is read back after start(). The listener is
  // declared after the service and is therefore destroyed first, which stops requests before the
  // service goes away.
  Listener listener([&] { return make_https_server(service, dir.path() / "cert.pem", dir.path() / "key.pem"); },
                    "127.0.0.1", 0);
  ASSERT_TRUE(listener.start());
  const auto health = tls_client(listener.port(), dir.path() / "cert.pem")->Get("/health");
  ASSERT_TRUE(health) << httplib::to_string(health.error());
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(service.log.to_json(std::string("/health")).size(), 1u);
}

TEST_F(HttpsTest, AKeyThatDoesNotLoadGivesNoServer) {
  Service service({"zenvaro.test", "dev@zenvaro.test", "pw", dir.path(), std::nullopt}, system_clock());
  // The null server is checked directly and then through Listener, where start() gives up before
  // it binds a port.
  EXPECT_EQ(make_https_server(service, dir.path() / "cert.pem", dir.path() / "missing.pem"), nullptr);
  Listener listener([&] { return make_https_server(service, dir.path() / "cert.pem", dir.path() / "missing.pem"); },
                    "127.0.0.1", 0);
  EXPECT_FALSE(listener.start());
}

// The program itself, with its standard output on a pipe.
class RunningProgram {
 public:
  // Starts the program with standard output and error on one pipe. If the pipe or the spawn fails,
  // pid_ stays or becomes -1, and the destructor then has no process to kill.
  explicit RunningProgram(const std::vector<std::string>& args) {
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made by adddup2 lose
    // the flag and stay open there.
    if (pipe2(fds, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<std::string> all = {ZENVARO_DEVSERVICE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers reach into the strings of `all`, which must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (std::string& arg : all) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or read() would never report the end of output after
    // the child exits.
    close(fds[1]);
    out_ = fds[0];
  }

  ~RunningProgram() {
    // A process that wait_exit() already reaped must not be signalled, because its number may
    // belong to another process by now.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) {
      close(out_);
    }
  }

  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Everything printed until `text` appears, the output ends or 20 seconds pass.
  std::string read_until(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      // Waiting at most 200 ms at a time brings the loop back to its deadline even when the
      // program prints nothing.
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) {
        continue;
      }
      char buffer[512];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }

  // The exit status once the program ended, within ten seconds.
  std::optional<int> wait_exit() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      // WNOHANG gives 0 while the program runs, so 1000 rounds of 10 ms make up the ten seconds.
      // Death by a signal is reported as 128 plus its number, for example 143 for SIGTERM (15),
      // and so cannot pass for exit status 0.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  void terminate() const { kill(pid_, SIGTERM); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string output_;
};

TEST_F(HttpsTest, TheProgramSaysReadyServesBothPortsAndEndsOnSigterm) {
  const int https_port = testing::free_loopback_port();
  const int control_port = testing::free_loopback_port();
  RunningProgram program({"--host", "zenvaro.test", "--cert", (dir.path() / "cert.pem").string(), "--key",
                          (dir.path() / "key.pem").string(), "--https", "127.0.0.1:" + std::to_string(https_port),
                          "--control", "127.0.0.1:" + std::to_string(control_port)});
  // Standard error shares the pipe, so the exact comparison also fails on any warning printed
  // before "ready".
  ASSERT_EQ(program.read_until("ready\n"), "ready\n");

  const auto health = tls_client(https_port, dir.path() / "cert.pem")->Get("/health");
  ASSERT_TRUE(health) << httplib::to_string(health.error());
  EXPECT_EQ(health->status, 200);
  httplib::Client control("127.0.0.1", control_port);
  // Only the site listener stops. The control listener is separate and can still take the later
  // "/up", which reopens the site on the same port.
  ASSERT_EQ(control.Post("/down", R"({"mode":"refuse"})", "application/json")->status, 200);
  EXPECT_FALSE(tls_client(https_port, dir.path() / "cert.pem")->Get("/health"));
  ASSERT_EQ(control.Post("/up", "", "application/json")->status, 200);
  EXPECT_EQ(tls_client(https_port, dir.path() / "cert.pem")->Get("/health")->status, 200);

  program.terminate();
  EXPECT_EQ(program.wait_exit(), 0);
}

TEST_F(HttpsTest, TheProgramRefusesABadCommandLineAndABadKey) {
  // The files "c" and "k" need not exist, because the missing --control is reported before any
  // file is opened. Exit status 2 stands for a bad command line, 1 for a failure to start.
  RunningProgram no_control({"--host", "zenvaro.test", "--cert", "c", "--key", "k"});
  EXPECT_NE(no_control.read_until("usage:").find("--control is required"), std::string::npos);
  EXPECT_EQ(no_control.wait_exit(), 2);

  // The certificate is given as the key too, so the options parse but no HTTPS server can be made.
  RunningProgram bad_key({"--host", "zenvaro.test", "--cert", (dir.path() / "cert.pem").string(), "--key",
                          (dir.path() / "cert.pem").string(), "--https",
                          "127.0.0.1:" + std::to_string(testing::free_loopback_port()), "--control",
                          "127.0.0.1:" + std::to_string(testing::free_loopback_port())});
  EXPECT_NE(bad_key.read_until("\n").find("cannot serve HTTPS"), std::string::npos);
  EXPECT_EQ(bad_key.wait_exit(), 1);
}

}  // namespace
}  // namespace zenvaro::devservice
