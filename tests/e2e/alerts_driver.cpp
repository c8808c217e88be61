// Runs the program's own alert poller against the development service, for
// the end-to-end alert scenarios, with its waits passed by hand. The shell is
// the recording one: notifications and the menu's check mark are read from
// it, the refresh token is kept in memory.
//
//   alerts_driver CONFIG_DIR REFRESH_TOKEN
//
// Each wait of the poller prints one JSON line and holds until a line "go"
// arrives on standard input:
//   {"wait": seconds, "notifications": [[title, body], ...], "refresh_token": text or null,
//    "signed_in": bool}
// (the notifications shown since the previous line). When the poller ends:
//   {"ended": true, "notifications": [...], "checked": bool, "signed_in": bool, "refresh_token": ...}
// "quit" ends the driver at once.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "alerts/alert_poller.hpp"
#include "app/menu.hpp"
#include "session/refresh_token_store.hpp"
#include "session/session.hpp"
#include "shell/testing/recording_credential_store.hpp"
#include "shell/testing/recording_shell.hpp"
#include "state/app_state.hpp"
#include "support/async/one_shot.hpp"
#include "support/async/runtime.hpp"
#include "window/main_window_ops.hpp"
#include "window/testing/window_fixture.hpp"

namespace {

namespace net = boost::asio;
using namespace zenvaro;
using nlohmann::json;

// Everything here but `commands` is touched on the driver's main thread only.
struct Driver {
  shell::testing::RecordingShell shell;
  shell::testing::RecordingCredentialStore keyring;
  std::size_t notifications_printed = 0;
  std::deque<async::OneShot<>> pending;

  std::mutex commands_mutex;
  std::deque<std::string> commands;
  std::atomic<bool> ended{false};
  std::atomic<bool> input_closed{false};

  json new_notifications() {
    json list = json::array();
    for (; notifications_printed < shell.notifications.size(); ++notifications_printed) {
      const auto& [title, body] = shell.notifications[notifications_printed];
      list.push_back({title, body});
    }
    return list;
  }

  // What the keyring holds once the session's changes have reached it.
  static json refresh_token(session::Session& session) {
    std::promise<std::optional<std::string>> stored;
    session.read_stored([&stored](std::optional<std::string> token) { stored.set_value(std::move(token)); });
    const auto token = stored.get_future().get();
    return token ? json(*token) : json(nullptr);
  }
};

void print(const json& line) { std::cout << line.dump() << std::endl; }

net::awaitable<void> held_wait(Driver* driver, session::Session* session, std::chrono::seconds duration) {
  async::OneShot<> gate;
  auto passed = gate.wait();
  // Printed on the main thread, after the notifications dispatched before it.
  driver->shell.dispatch([driver, session, gate = std::move(gate), duration] {
    driver->pending.push_back(gate);
    print({{"wait", duration.count()},
           {"notifications", driver->new_notifications()},
           {"refresh_token", Driver::refresh_token(*session)},
           {"signed_in", session->signed_in()}});
  });
  co_await std::move(passed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: alerts_driver CONFIG_DIR REFRESH_TOKEN\n";
    return 2;
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  async::Runtime runtime;
  Driver driver;
  driver.shell.config_dir = argv[1];
  session::RefreshTokenStore(driver.keyring.handle()).store(argv[2]);
  AppState state(driver.shell, runtime.executor());
  const auto client = session::ServiceClient::create(runtime.executor());
  if (!client) return 1;
  session::RefreshTokenStore store(driver.keyring.handle());
  session::Session session(*client, store, state.now);
  // The program's one writer of the price-alert mark follows the session.
  session.subscribe([&state](bool signed_in) { window::set_alerts_checked_later(state, signed_in); });
  std::promise<void> loaded;
  session.when_loaded([&loaded](bool) { loaded.set_value(); });
  session.load();
  loaded.get_future().wait();
  shell::WindowOptions window;
  window.menu = app::build_menu(session.signed_in());
  static_cast<void>(driver.shell.create_window(window, {}));

  std::thread input([&driver] {
    std::string line;
    while (std::getline(std::cin, line)) {
      const std::lock_guard lock(driver.commands_mutex);
      driver.commands.push_back(line);
    }
    driver.input_closed = true;
  });
  input.detach();

  Driver* shared = &driver;
  session::Session* shared_session = &session;
  alerts::PollerWait wait = [shared, shared_session](std::chrono::seconds duration) {
    return held_wait(shared, shared_session, duration);
  };
  alerts::AlertPoller poller(state, *client, session);
  net::co_spawn(state.tasks, poller.run(std::move(wait)), [shared](std::exception_ptr failure) {
    if (failure) std::_Exit(3);
    // After the poller's own main-thread work.
    shared->shell.dispatch([shared] { shared->ended = true; });
  });

  for (;;) {
    driver.shell.run_dispatched();
    if (driver.ended) {
      print({{"ended", true},
             {"notifications", driver.new_notifications()},
             {"checked", zenvaro::testing::alert_item_checked(driver.shell)},
             {"signed_in", session.signed_in()},
             {"refresh_token", Driver::refresh_token(session)}});
      break;
    }
    std::optional<std::string> command;
    {
      const std::lock_guard lock(driver.commands_mutex);
      if (!driver.commands.empty()) {
        command = driver.commands.front();
        driver.commands.pop_front();
      }
    }
    if (command == "go" && !driver.pending.empty()) {
      driver.pending.front().fire();
      driver.pending.pop_front();
    } else if (command == "quit" || (!command && driver.input_closed)) {
      break;
    } else if (!command) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Only standard output: the input thread holds standard input's lock.
  std::fflush(stdout);
  // As the program does: running tasks end with the process.
  std::_Exit(0);
}
