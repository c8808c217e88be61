/*
 * Tests the update feature through UpdateChecker with a scripted source and installer in place of
 * the network and the real launch. The UpdateFlow tests run everything on the fixture's task
 * queue: a test sets the answers, starts a check, lets the queue settle and reads the recorded
 * dialogs, requests and launches. The UpdateStop tests use real runtime threads and requests that
 * do not finish, with the test's thread as the main thread, to show what stop() ends and what may
 * still happen afterwards.
 */
#include "updates/update_checker.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "support/async/runtime.hpp"
#include "updates/testing/minisign_tool.hpp"
#include "window/testing/window_fixture.hpp"

namespace zenvaro::updates {
namespace {

using namespace std::chrono_literals;
using shell::MessageBox;

// Begins with "MZ", as Windows executables do, so that it passes as an installer; the bytes "ELF"
// in a later test are refused.
const std::string installer_bytes = "MZ=1\ntrue\n";

// Declared early because the fakes refer to the fixture while the fixture creates them; the
// members that use its fields are defined once it is complete.
struct UpdateFixture;

// The update source as the test scripts it: each answer comes after a turn
// of the task queue, as a transfer in flight would.
class ScriptedTransport final : public UpdateTransport {
 public:
  explicit ScriptedTransport(UpdateFixture& u) : u_(u) {}
  boost::asio::awaitable<Outcome<HttpsAnswer>> fetch(HttpsRequest request) override;

 private:
  UpdateFixture& u_;
};

// Writes the installer as the program does and records what would start.
class RecordingInstaller final : public UpdateInstaller {
 public:
  explicit RecordingInstaller(UpdateFixture& u) : u_(u) {}
  // Uses the real writer, so the tests can read back from disk what would have been started.
  Outcome<std::filesystem::path> write(std::string_view bytes, InstallerKind kind) override {
    return write_installer(bytes, kind);
  }
  std::optional<Failure> launch(const std::vector<std::string>& command) override;
  std::optional<Failure> open_package(const std::filesystem::path& package) override;
  void end_process() override;

 private:
  UpdateFixture& u_;
};

// The feature over a recording shell, with the service's answers given by
// the test; requests and blocking calls run on the fixture's task queue.
// The feature is built at the first check, with the settings as the test
// left them.
struct UpdateFixture {
  // The base case is an "nsis" copy at version 1.0.0 that accepts signatures of this fixture's own
  // key. Tests change fields before the first check.
  UpdateFixture() {
    settings.endpoints = {"https://zenvaro.test/download/windows/latest.json"};
    settings.pubkey = key.public_key();
    settings.current_version = "1.0.0";
    settings.packaging_kind = "nsis";
  }

  UpdateFixture(const UpdateFixture&) = delete;
  UpdateFixture& operator=(const UpdateFixture&) = delete;
  ~UpdateFixture() {
    // The feature goes first, as its tasks reach this fixture through the fakes. After that, the
    // folder around each recorded installer is deleted whole, so an installer must not be written
    // straight into a shared folder.
    checker.reset();
    for (const auto& command : launched) std::filesystem::remove_all(std::filesystem::path(command[0]).parent_path());
    for (const auto& [file, bytes] : opened_packages) std::filesystem::remove_all(file.parent_path());
  }

  void check(bool interactive) {
    // Settings changed after the first check have no effect on the existing feature. The scripted
    // answers are read at each request and may change between checks.
    if (!checker) {
      UpdateServices services;
      services.transport = std::make_shared<ScriptedTransport>(*this);
      services.installer = std::make_shared<RecordingInstaller>(*this);
      services.blocking = f.tasks.get_executor();
      checker.emplace(f.state, settings, services);
    }
    checker->start_check(interactive);
  }

  // A release of the Debian package beside a Windows installer, for a copy of
  // the packaging kind "deb".
  void publish_package(const std::string& package, const std::string& windows_installer) {
    settings.packaging_kind = "deb";
    // Each platform entry is signed over its own bytes. When the two differ, a copy that took the
    // wrong entry would ask for setup.exe and then fail the signature, because the download answer
    // is the package whatever the URL.
    manifest_answer = HttpsAnswer{
        200, R"({"version":"1.0.1","platforms":{"windows-x86_64":{"url":"https://zenvaro.test/d/setup.exe","signature":")" +
                 key.sign(windows_installer, "version:1.0.1") +
                 R"("},"linux-x86_64-deb":{"url":"https://zenvaro.test/d/zenvaro.deb","signature":")" +
                 key.sign(package, "version:1.0.1") + "\"}}}"};
    download_answer = HttpsAnswer{200, package};
  }

  void publish(const std::string& version, const std::string& notes_json, const std::string& signed_comment) {
    // `notes_json` goes in as raw JSON, so callers pass null or a string with its quotes.
    // `signed_comment` is signed along with the bytes and can name a version other than the
    // announced one.
    manifest_answer = HttpsAnswer{200, R"({"version":")" + version + R"(","notes":)" + notes_json +
                                           R"(,"url":"https://zenvaro.test/d/setup.exe","signature":")" +
                                           key.sign(installer_bytes, signed_comment) + "\"}"};
    download_answer = HttpsAnswer{200, installer_bytes};
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const auto& message : f.shell.messages) result.push_back(message.box.text);
    return result;
  }

  // Order matters: the key is created inside this folder, so the folder has to exist first and be
  // removed last.
  zenvaro::testing::TempFolder dir;
  testing::MinisignKey key{dir.path(), "release"};
  zenvaro::testing::WindowFixture f;
  UpdaterSettings settings;
  // By default the service has nothing new (204) and no file to download (404).
  Outcome<HttpsAnswer> manifest_answer = HttpsAnswer{204, ""};
  Outcome<HttpsAnswer> download_answer = HttpsAnswer{404, ""};
  // Returned by both launch and open_package, which record the call before failing, so a failed
  // start still counts as an attempt.
  std::optional<Failure> launch_failure;
  std::vector<HttpsRequest> requests;
  std::vector<std::vector<std::string>> launched;
  std::vector<std::pair<std::filesystem::path, std::string>> opened_packages;
  int exits = 0;
  std::optional<UpdateChecker> checker;
};

boost::asio::awaitable<Outcome<HttpsAnswer>> ScriptedTransport::fetch(HttpsRequest request) {
  u_.requests.push_back(request);
  // The Accept header tells the two requests apart: JSON for the manifest, anything else for the
  // download.
  const bool manifest = request.accept == "application/json";
  // Copied before the suspension, so a request keeps the answer that was set when it began.
  Outcome<HttpsAnswer> answer = manifest ? u_.manifest_answer : u_.download_answer;
  const auto executor = co_await boost::asio::this_coro::executor;
  // Without this suspension a check could finish inside one turn, and a second check would find
  // nothing in flight.
  co_await boost::asio::post(executor, boost::asio::use_awaitable);
  co_return answer;
}

std::optional<Failure> RecordingInstaller::launch(const std::vector<std::string>& command) {
  u_.launched.push_back(command);
  return u_.launch_failure;
}

std::optional<Failure> RecordingInstaller::open_package(const std::filesystem::path& package) {
  // The content is read now, at the moment of the hand-over, so the test sees what the package
  // installer would have been given.
  u_.opened_packages.push_back({package, zenvaro::testing::read_file(package)});
  return u_.launch_failure;
}

// Only counts, so the install task carries on past the point where the real process would be gone.
void RecordingInstaller::end_process() { ++u_.exits; }

TEST(UpdateFlow, OnlyTheMenuCheckReportsNoUpdateAndFailures) {
  UpdateFixture u;
  u.check(false);
  u.f.settle();
  u.manifest_answer = HttpsAnswer{500, ""};
  u.check(false);
  u.f.settle();
  EXPECT_TRUE(u.f.shell.messages.empty());
  // The two requests show that the quiet checks really ran and were not just skipped.
  EXPECT_EQ(u.requests.size(), 2u);

  u.check(true);
  u.f.settle();
  // The failure is checked first and the 204 second, so message 0 is the warning and message 1 the
  // up-to-date notice.
  u.manifest_answer = HttpsAnswer{204, ""};
  u.check(true);
  u.f.settle();
  ASSERT_EQ(u.f.shell.messages.size(), 2u);
  const MessageBox& failed = u.f.shell.messages[0].box;
  EXPECT_EQ(failed.title, "Update Zenvaro");
  EXPECT_EQ(failed.kind, MessageBox::Kind::warning);
  EXPECT_EQ(failed.text, "Couldn't check for updates: Could not fetch a valid release JSON from the remote");
  EXPECT_TRUE(failed.buttons.empty());
  const MessageBox& latest = u.f.shell.messages[1].box;
  EXPECT_EQ(latest.kind, MessageBox::Kind::information);
  EXPECT_EQ(latest.text, "You have the latest version of Zenvaro (1.0.0).");
  EXPECT_FALSE(u.checker->checking());
}

TEST(UpdateFlow, ASecondCheckWhileOneIsInFlightReturnsSilently) {
  UpdateFixture u;
  u.check(true);
  // The first check has not had its answer yet, so this one must end without a request and without
  // a dialog of its own.
  u.check(true);
  u.f.settle();
  EXPECT_EQ(u.requests.size(), 1u);
  EXPECT_EQ(u.f.shell.messages.size(), 1u);
  u.check(true);
  u.f.settle();
  EXPECT_EQ(u.requests.size(), 2u) << "the guard is released after the check";
}

TEST(UpdateFlow, OfferTextShowsNotesUnlessBlank) {
  const std::string head = "Zenvaro 1.0.1 is available (you have 1.0.0).";
  const std::string tail = "\n\nInstall it now? Zenvaro closes while the installer runs.";
  // Pairs of the notes as JSON and the expected text. The last pair shows that notes are not
  // trimmed: their leading spaces stay, and their final newline plus the two of the tail make
  // three in a row.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", head + tail},
      {"\"\"", head + tail},
      {"\" \\n\\t\\r\\n \"", head + tail},
      {"\"\xe3\x80\x80\xc2\xa0\"", head + tail},  // ideographic and no-break spaces
      {"\"  Faster start.\\n\"", head + "\n\n  Faster start.\n" + tail},
  };
  for (const auto& [notes, text] : cases) {
    UpdateFixture u;
    u.publish("1.0.1", notes, "version:1.0.1");
    // A background check is enough here, because an offer opens whoever asked.
    u.check(false);
    u.f.settle();
    ASSERT_EQ(u.f.shell.messages.size(), 1u) << notes;
    const MessageBox& offer = u.f.shell.messages[0].box;
    EXPECT_EQ(offer.text, text);
    EXPECT_EQ(offer.kind, MessageBox::Kind::information);
    EXPECT_EQ(offer.buttons, (std::vector<std::string>{"Install now", "Later"}));
  }
}

TEST(UpdateFlow, AcceptingInstallsTheVerifiedInstallerAndExits) {
  UpdateFixture u;
  // The version is the second, tab-separated field here, so it must be found after a timestamp as
  // well as on its own.
  u.publish("1.0.1", "null", "timestamp:1\tversion:1.0.1");
  u.check(false);
  u.f.settle();
  ASSERT_EQ(u.f.shell.messages.size(), 1u);
  u.f.shell.messages[0].answer(true);
  u.f.settle();
  ASSERT_EQ(u.requests.size(), 2u);
  EXPECT_EQ(u.requests[1].url, "https://zenvaro.test/d/setup.exe");
  EXPECT_EQ(u.requests[1].accept, "application/octet-stream");
  ASSERT_EQ(u.launched.size(), 1u);
  const auto& command = u.launched[0];
  // The command is the installer's path followed by two switches, compared below.
  ASSERT_EQ(command.size(), 3u);
  EXPECT_EQ(zenvaro::testing::read_file(command[0]), installer_bytes);
  EXPECT_EQ(std::vector<std::string>(command.begin() + 1, command.end()), (std::vector<std::string>{"/P", "/UPDATE"}));
  EXPECT_EQ(u.f.shell.exit_preparations, 1);
  EXPECT_EQ(u.exits, 1);
  // Still just the offer: a started install opens no further dialog.
  EXPECT_EQ(u.f.shell.messages.size(), 1u);
}

TEST(UpdateFlow, TwoOpenOffersStartOneInstallUnlessTheFirstFailed) {
  for (const bool first_fails : {false, true}) {
    UpdateFixture u;
    u.publish("1.0.1", "null", "version:1.0.1");
    if (first_fails) u.launch_failure = Failure{"Permission denied"};
    u.check(false);
    u.f.settle();
    // The first offer stays unanswered, but its check has ended, so a second check may run and
    // open another.
    u.check(true);
    u.f.settle();
    ASSERT_EQ(u.f.shell.messages.size(), 2u);
    u.f.shell.messages[0].answer(true);
    // Answered before the queue runs, so the first install is still marked as running and this
    // answer starts nothing.
    u.f.shell.messages[1].answer(true);
    u.f.settle();
    if (first_fails) {
      EXPECT_EQ(u.launched.size(), 1u);
      // The failure has cleared the mark, so the same open offer can be accepted again; the second
      // failed launch brings the count to 2.
      u.f.shell.messages[1].answer(true);
      u.f.settle();
      EXPECT_EQ(u.launched.size(), 2u) << "a failed install may be tried again";
    } else {
      EXPECT_EQ(u.launched.size(), 1u);
      EXPECT_EQ(u.exits, 1);
    }
  }
}

// The start of a Debian package: the ar magic line, then a 60-byte member header whose size field
// is 4, then the four bytes "2.0\n".
const std::string debian_package = "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n";

TEST(UpdateFlow, ADebianCopyHandsTheVerifiedPackageToThePackageInstaller) {
  UpdateFixture u;
  u.publish_package(debian_package, installer_bytes);
  u.check(true);
  u.f.settle();
  ASSERT_EQ(u.f.shell.messages.size(), 1u);
  EXPECT_EQ(u.f.shell.messages[0].box.text,
            "Zenvaro 1.0.1 is available (you have 1.0.0).\n\nInstall it now? Zenvaro closes while the installer runs.");
  u.f.shell.messages[0].answer(true);
  u.f.settle();
  ASSERT_EQ(u.requests.size(), 2u);
  EXPECT_EQ(u.requests[1].url, "https://zenvaro.test/d/zenvaro.deb");
  ASSERT_EQ(u.opened_packages.size(), 1u);
  // The desktop picks the handler by file type, so the written file needs its .deb ending.
  EXPECT_EQ(u.opened_packages[0].first.extension(), ".deb");
  EXPECT_EQ(u.opened_packages[0].second, debian_package);
  // A package goes through open_package and must not also be run as a command.
  EXPECT_TRUE(u.launched.empty());
  EXPECT_EQ(u.f.shell.exit_preparations, 1);
  EXPECT_EQ(u.exits, 1);
}

TEST(UpdateFlow, ADebianCopyNeverStartsAWindowsInstaller) {
  struct Case {
    std::string name;
    std::function<void(UpdateFixture&)> publish;
    std::string failure;
  };
  // Both cases get past the signature. The first is then refused for its format, before anything
  // is opened; the second fails when the package is handed over.
  const std::vector<Case> cases = {
      // Signed and announced as the package, but a Windows installer.
      {"installer as package", [](UpdateFixture& u) { u.publish_package(installer_bytes, installer_bytes); },
       "The update couldn't be installed: invalid installer format: the file is not a Debian package"},
      {"no handler",
       [](UpdateFixture& u) {
         u.publish_package(debian_package, installer_bytes);
         u.launch_failure = Failure{"no application is associated with the installer"};
       },
       "The update couldn't be installed: no application is associated with the installer"},
  };
  for (const auto& c : cases) {
    UpdateFixture u;
    c.publish(u);
    u.check(false);
    u.f.settle();
    ASSERT_EQ(u.f.shell.messages.size(), 1u) << c.name;
    u.f.shell.messages[0].answer(true);
    u.f.settle();
    ASSERT_EQ(u.f.shell.messages.size(), 2u) << c.name;
    EXPECT_EQ(u.f.shell.messages[1].box.text, c.failure);
    EXPECT_TRUE(u.launched.empty()) << c.name;
    EXPECT_EQ(u.exits, 0) << c.name;
  }
  // A release without the package offers nothing to a Debian copy.
  UpdateFixture u;
  // This manifest has one top-level URL and no platform entries. A "deb" copy must report its
  // platform as missing rather than fall back to that URL.
  u.publish("1.0.1", "null", "version:1.0.1");
  u.settings.packaging_kind = "deb";
  u.check(true);
  u.f.settle();
  ASSERT_EQ(u.f.shell.messages.size(), 1u);
  EXPECT_EQ(u.f.shell.messages[0].box.text,
            "Couldn't check for updates: the platform `linux-x86_64-deb` was not found on the response");
}

TEST(UpdateFlow, DecliningDropsTheOffer) {
  UpdateFixture u;
  u.publish("1.0.1", "null", "version:1.0.1");
  u.check(true);
  u.f.settle();
  u.f.shell.messages.at(0).answer(false);
  u.f.settle();
  // The single request is the manifest's: declining must not fetch the installer.
  EXPECT_EQ(u.requests.size(), 1u);
  EXPECT_TRUE(u.launched.empty());
}

TEST(UpdateFlow, NothingRunsUnlessTheDownloadChecksOut) {
  struct Case {
    std::string name;
    std::function<void(UpdateFixture&)> spoil;
    std::string failure;
  };
  // Each case spoils one thing in a good release. "tampered" adds one byte after signing, "other
  // version" signs 1.0.2 for an announced 1.0.1, and "not an installer" signs its three bytes
  // correctly so that only the format is wrong.
  const std::vector<Case> cases = {
      {"tampered", [](UpdateFixture& u) { u.download_answer = HttpsAnswer{200, installer_bytes + " "}; },
       "the signature does not match the downloaded file"},
      {"other version",
       [](UpdateFixture& u) { u.publish("1.0.1", "null", "version:1.0.2"); },
       "The update was signed for version 1.0.2 but the update endpoint announced version 1.0.1."},
      {"missing", [](UpdateFixture& u) { u.download_answer = HttpsAnswer{404, ""}; },
       "Download request failed with status: 404 Not Found"},
      {"not an installer",
       [](UpdateFixture& u) {
         u.manifest_answer = HttpsAnswer{
             200, R"({"version":"1.0.1","url":"https://zenvaro.test/x","signature":")" + u.key.sign("ELF", "version:1.0.1") + "\"}"};
         u.download_answer = HttpsAnswer{200, "ELF"};
       },
       "invalid installer format"},
      {"launch fails", [](UpdateFixture& u) { u.launch_failure = Failure{"Permission denied"}; }, "Permission denied"},
  };
  for (const auto& c : cases) {
    UpdateFixture u;
    u.publish("1.0.1", "null", "version:1.0.1");
    // Runs before the first check, so the spoiled answers are in place for both requests.
    c.spoil(u);
    u.check(false);
    u.f.settle();
    ASSERT_EQ(u.f.shell.messages.size(), 1u) << c.name;
    u.f.shell.messages[0].answer(true);
    u.f.settle();
    ASSERT_EQ(u.f.shell.messages.size(), 2u) << c.name;
    const MessageBox& failed = u.f.shell.messages[1].box;
    EXPECT_EQ(failed.kind, MessageBox::Kind::error);
    EXPECT_EQ(failed.title, "Update Zenvaro");
    // A prefix match, because some messages go on with details: "invalid installer format" is
    // followed by the reason.
    EXPECT_TRUE(failed.text.starts_with("The update couldn't be installed: " + c.failure)) << failed.text;
    // Only "launch fails" gets as far as the installer; the other cases must be stopped before it.
    EXPECT_EQ(u.launched.size(), c.name == "launch fails" ? 1u : 0u) << c.name;
    EXPECT_EQ(u.exits, 0) << c.name;
  }
}

// A shell whose main thread is the test's own, counting the work that tasks
// hand it.
class CountingShell final : public shell::testing::RecordingShell {
 public:
  // Atomic because tasks on the runtime's threads raise it while the test's thread reads it.
  std::atomic<int> dispatched{0};

 private:
  void dispatch_impl(std::function<void()> work) override {
    ++dispatched;
    RecordingShell::dispatch_impl(std::move(work));
  }
};

// An update source that answers the manifest request at once with
// `manifest`, when given one, and leaves every other request in flight. A
// fetch in flight holds a resource the test watches.
class StalledTransport final : public UpdateTransport {
 public:
  // Without a manifest answer the check itself stalls; with one, the check completes and the stall
  // moves to the download.
  explicit StalledTransport(std::optional<HttpsAnswer> manifest) : manifest_(std::move(manifest)) {}

  boost::asio::awaitable<Outcome<HttpsAnswer>> fetch(HttpsRequest request) override {
    ++requests;
    if (manifest_ && request.accept == "application/json") co_return *manifest_;
    // This frame is the sole owner and the transport keeps a weak reference, so holds() turns
    // false exactly when the coroutine's locals are destroyed.
    auto resource = std::make_shared<int>(0);
    {
      const std::lock_guard lock(mutex_);
      held_ = resource;
    }
    // Set after `held_`, so a test that sees the request in flight can rely on holds() being true.
    in_flight = true;
    boost::asio::steady_timer never(co_await boost::asio::this_coro::executor, 1h);
    // Nothing ends this wait early but the task being stopped. Cancellation throws out of the
    // co_await, so `resumed` stays false unless the hour runs out.
    co_await never.async_wait(boost::asio::use_awaitable);
    resumed = true;
    co_return Failure{"the transfer ended"};
  }

  [[nodiscard]] bool holds() {
    const std::lock_guard lock(mutex_);
    return !held_.expired();
  }

  std::atomic<int> requests{0};
  std::atomic<bool> in_flight{false};
  std::atomic<bool> resumed{false};

 private:
  const std::optional<HttpsAnswer> manifest_;
  std::mutex mutex_;
  std::weak_ptr<int> held_;  // with mutex_
};

// Counts every call; none is expected.
class UntouchedInstaller final : public UpdateInstaller {
 public:
  Outcome<std::filesystem::path> write(std::string_view, InstallerKind) override {
    ++calls;
    return Failure{"written"};
  }
  std::optional<Failure> launch(const std::vector<std::string>&) override {
    ++calls;
    return std::nullopt;
  }
  std::optional<Failure> open_package(const std::filesystem::path&) override {
    ++calls;
    return std::nullopt;
  }
  void end_process() override { ++calls; }
  std::atomic<int> calls{0};
};

// Newer than the configured 1.0.0, which is enough for an offer. The tests stop before a download
// completes, so the signature does not come into play.
const HttpsAnswer offered{200, R"({"version":"1.0.1","url":"https://zenvaro.test/d/setup.exe","signature":"c2ln"})"};

// The feature on the runtime's threads, with the test's thread as the main
// thread. Under ThreadSanitizer this is the feature's race test.
struct RunningFeature {
  explicit RunningFeature(std::optional<HttpsAnswer> manifest)
      : transport(std::make_shared<StalledTransport>(std::move(manifest))) {
    UpdaterSettings settings;
    settings.endpoints = {"https://zenvaro.test/download/windows/latest.json"};
    settings.current_version = "1.0.0";
    settings.packaging_kind = "nsis";
    checker.emplace(state, settings, UpdateServices{transport, installer, runtime.blocking_executor()});
  }
  RunningFeature(const RunningFeature&) = delete;
  RunningFeature& operator=(const RunningFeature&) = delete;
  ~RunningFeature() {
    // The feature stops while the runtime's threads can still finish its tasks. Joining afterwards
    // ensures that no thread is running when the transport and installer below are destroyed.
    checker.reset();
    runtime.join();
  }

  // Runs the main thread's work until `done`, for at most five seconds.
  template <typename Done>
  bool main_thread_until(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      shell.run_dispatched();
      std::this_thread::sleep_for(5ms);
    }
    // Asked again after the loop, since the last round of work may have met the condition.
    return done();
  }

  // The shell and the runtime are declared before the state and the feature that use them, so they
  // are destroyed after them.
  CountingShell shell;
  async::Runtime runtime;
  AppState state{shell, runtime.executor()};
  std::shared_ptr<StalledTransport> transport;
  std::shared_ptr<UntouchedInstaller> installer = std::make_shared<UntouchedInstaller>();
  std::optional<UpdateChecker> checker;
};

// stop() while the manifest request, or an accepted offer's download, is in
// flight: the fetch ends at once and releases what it held, no dialog opens
// after, and neither the offer's answer nor a new check reaches the feature
// once it has stopped or is gone.
TEST(UpdateStop, StopEndsAFetchInFlightAndNothingComesOfItAfter) {
  for (const bool installing : {false, true}) {
    SCOPED_TRACE(installing ? "download in flight" : "manifest request in flight");
    // The manifest decides where the run stalls: none leaves the check in flight, an offer leads
    // on to the download.
    RunningFeature r(installing ? std::optional<HttpsAnswer>(offered) : std::nullopt);
    r.checker->start_check(true);
    if (installing) {
      ASSERT_TRUE(r.main_thread_until([&r] { return !r.shell.messages.empty(); }));
      r.shell.messages[0].answer(true);
    }
    ASSERT_TRUE(r.main_thread_until([&r] { return r.transport->in_flight.load(); }));
    EXPECT_TRUE(r.transport->holds());
    // Once the offer is open its check is over, so the two flags are never both expected here.
    EXPECT_EQ(r.checker->checking(), !installing);
    EXPECT_EQ(r.checker->installing(), installing);

    const auto started = std::chrono::steady_clock::now();
    // This thread is also the main thread and runs no dispatched work during the call, so stop()
    // must not need any to return. The two-second bound is far below the transport's one-hour
    // wait.
    r.checker->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    // The fetch was torn down rather than completed: its resource is gone, yet the line after its
    // wait was not reached.
    EXPECT_FALSE(r.transport->holds());
    EXPECT_FALSE(r.transport->resumed);
    EXPECT_FALSE(r.checker->checking());

    // A stopped feature must ignore this; the request count below would show a new fetch.
    r.checker->start_check(true);
    if (installing) r.shell.messages[0].answer(true);
    r.shell.run_dispatched();
    r.checker.reset();
    // The recorded answer outlives the feature here, and must find it gone instead of using it.
    if (installing) r.shell.messages[0].answer(true);
    // Gives a stray task on the runtime's threads time to show itself before the counts are
    // compared.
    std::this_thread::sleep_for(50ms);
    r.shell.run_dispatched();
    // The one message allowed is the offer opened before the stop.
    EXPECT_EQ(r.shell.messages.size(), installing ? 1u : 0u) << "no failure dialog after stop";
    // Two requests are the manifest and the download, one is the manifest alone.
    EXPECT_EQ(r.transport->requests, installing ? 2 : 1);
    EXPECT_EQ(r.installer->calls, 0);
  }
}

// A check whose answer is in and whose dialog waits for the main thread when
// the feature stops: the dialog never opens.
TEST(UpdateStop, ADialogWaitingForTheMainThreadNeverOpensAfterStop) {
  RunningFeature r(offered);
  r.checker->start_check(false);
  // Watches the counter without running the main thread's work, so the dialog is handed over but
  // stays waiting.
  for (int i = 0; i < 1000 && r.shell.dispatched == 0; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(r.shell.dispatched, 1);
  // The check is still waiting for its dialog to open, and stop() has to end it without the main
  // thread's help.
  r.checker->stop();
  // The waiting work runs only now, after the stop, and must do nothing.
  r.shell.run_dispatched();
  EXPECT_TRUE(r.shell.messages.empty());
  EXPECT_EQ(r.transport->requests, 1);
}

}  // namespace
}  // namespace zenvaro::updates
