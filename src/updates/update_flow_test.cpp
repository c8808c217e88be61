#include "updates/update_flow.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "support/async/runtime.hpp"
#include "updates/testing/minisign_tool.hpp"
#include "updates/update_checker.hpp"
#include "window/testing/window_fixture.hpp"

namespace zenvaro::updates {
namespace {

using shell::MessageBox;

const std::string installer_bytes = "MZ=1\ntrue\n";

// Answers after a turn of the task queue, as a transfer in flight would.
boost::asio::awaitable<Outcome<HttpsAnswer>> answered(Outcome<HttpsAnswer> answer) {
  const auto executor = co_await boost::asio::this_coro::executor;
  co_await boost::asio::post(executor, boost::asio::use_awaitable);
  co_return answer;
}

// The flow over a recording shell, with the service's answers given by the
// test; requests run on the fixture's task queue.
struct UpdateFixture {
  UpdateFixture() {
    UpdateServices services;
    services.blocking = f.tasks.get_executor();
    services.settings = [this] { return settings; };
    services.fetch = [this](HttpsRequest request) {
      requests.push_back(request);
      const bool manifest = request.accept == "application/json";
      return answered(manifest ? manifest_answer : download_answer);
    };
    services.launch = [this](const std::vector<std::string>& command) {
      launched.push_back(command);
      return launch_failure;
    };
    services.open_package = [this](const std::filesystem::path& file) {
      opened_packages.push_back({file, zenvaro::testing::read_file(file)});
      return launch_failure;
    };
    services.exit_process = [this] { ++exits; };
    checker.emplace(f.state, std::make_shared<const UpdateServices>(std::move(services)));
    settings.endpoints = {"https://zenvaro.test/download/windows/latest.json"};
    settings.pubkey = key.public_key();
    settings.current_version = "1.0.0";
    settings.packaging_kind = "nsis";
  }

  UpdateFixture(const UpdateFixture&) = delete;
  UpdateFixture& operator=(const UpdateFixture&) = delete;
  ~UpdateFixture() {
    for (const auto& command : launched) std::filesystem::remove_all(std::filesystem::path(command[0]).parent_path());
    for (const auto& [file, bytes] : opened_packages) std::filesystem::remove_all(file.parent_path());
  }

  void check(bool interactive) { checker->start_check(interactive); }

  // A release of the Debian package beside a Windows installer, for a copy of
  // the packaging kind "deb".
  void publish_package(const std::string& package, const std::string& windows_installer) {
    settings.packaging_kind = "deb";
    manifest_answer = HttpsAnswer{
        200, R"({"version":"1.0.1","platforms":{"windows-x86_64":{"url":"https://zenvaro.test/d/setup.exe","signature":")" +
                 key.sign(windows_installer, "version:1.0.1") +
                 R"("},"linux-x86_64-deb":{"url":"https://zenvaro.test/d/zenvaro.deb","signature":")" +
                 key.sign(package, "version:1.0.1") + "\"}}}"};
    download_answer = HttpsAnswer{200, package};
  }

  void publish(const std::string& version, const std::string& notes_json, const std::string& signed_comment) {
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

  zenvaro::testing::TempFolder dir;
  testing::MinisignKey key{dir.path(), "release"};
  zenvaro::testing::WindowFixture f;
  std::optional<UpdateChecker> checker;
  UpdaterSettings settings;
  Outcome<HttpsAnswer> manifest_answer = HttpsAnswer{204, ""};
  Outcome<HttpsAnswer> download_answer = HttpsAnswer{404, ""};
  std::optional<Failure> launch_failure;
  std::vector<HttpsRequest> requests;
  std::vector<std::vector<std::string>> launched;
  std::vector<std::pair<std::filesystem::path, std::string>> opened_packages;
  int exits = 0;
};

TEST(UpdateFlow, OnlyTheMenuCheckReportsNoUpdateAndFailures) {
  UpdateFixture u;
  u.check(false);
  u.f.settle();
  u.manifest_answer = HttpsAnswer{500, ""};
  u.check(false);
  u.f.settle();
  EXPECT_TRUE(u.f.shell.messages.empty());
  EXPECT_EQ(u.requests.size(), 2u);

  u.check(true);
  u.f.settle();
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
  EXPECT_FALSE(u.checker->running());
}

TEST(UpdateFlow, ASecondCheckWhileOneIsInFlightReturnsSilently) {
  UpdateFixture u;
  u.check(true);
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
  ASSERT_EQ(command.size(), 3u);
  EXPECT_EQ(zenvaro::testing::read_file(command[0]), installer_bytes);
  EXPECT_EQ(std::vector<std::string>(command.begin() + 1, command.end()), (std::vector<std::string>{"/P", "/UPDATE"}));
  EXPECT_EQ(u.f.shell.exit_preparations, 1);
  EXPECT_EQ(u.exits, 1);
  EXPECT_EQ(u.f.shell.messages.size(), 1u);
}

TEST(UpdateFlow, TwoOpenOffersStartOneInstallUnlessTheFirstFailed) {
  for (const bool first_fails : {false, true}) {
    UpdateFixture u;
    u.publish("1.0.1", "null", "version:1.0.1");
    if (first_fails) u.launch_failure = Failure{"Permission denied"};
    u.check(false);
    u.f.settle();
    u.check(true);
    u.f.settle();
    ASSERT_EQ(u.f.shell.messages.size(), 2u);
    u.f.shell.messages[0].answer(true);
    u.f.shell.messages[1].answer(true);
    u.f.settle();
    if (first_fails) {
      EXPECT_EQ(u.launched.size(), 1u);
      u.f.shell.messages[1].answer(true);
      u.f.settle();
      EXPECT_EQ(u.launched.size(), 2u) << "a failed install may be tried again";
    } else {
      EXPECT_EQ(u.launched.size(), 1u);
      EXPECT_EQ(u.exits, 1);
    }
  }
}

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
  EXPECT_EQ(u.opened_packages[0].first.extension(), ".deb");
  EXPECT_EQ(u.opened_packages[0].second, debian_package);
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
  EXPECT_EQ(u.requests.size(), 1u);
  EXPECT_TRUE(u.launched.empty());
}

TEST(UpdateFlow, NothingRunsUnlessTheDownloadChecksOut) {
  struct Case {
    std::string name;
    std::function<void(UpdateFixture&)> spoil;
    std::string failure;
  };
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
    EXPECT_TRUE(failed.text.starts_with("The update couldn't be installed: " + c.failure)) << failed.text;
    EXPECT_EQ(u.launched.size(), c.name == "launch fails" ? 1u : 0u) << c.name;
    EXPECT_EQ(u.exits, 0) << c.name;
  }
}

}  // namespace
}  // namespace zenvaro::updates
