/*
 * Covers the notification texts as plain functions, then the whole display path through a window
 * fixture. The display test runs a coroutine that shows two alerts in turn and logs each return,
 * so the log reveals both when a call finishes and whether a refused notification stops the next
 * one.
 */
#include "alerts/alert_notification.hpp"

#include <gtest/gtest.h>

#include "support/async/runtime.hpp"
#include "window/testing/window_fixture.hpp"

namespace zenvaro::alerts {
namespace {

TEST(AlertNotification, TitleFollowsTheNamesThatArePresent) {
  struct Case {
    std::optional<std::string> card;
    std::optional<std::string> set;
    std::string title;
  };
  // An empty name still counts as present; only a missing card name gives the untitled form. Names
  // go in untrimmed, so two empty ones leave two spaces before the parentheses.
  const std::vector<Case> cases = {
      {"Ember Drake", "Ashen Tides", "Price alert: Ember Drake (Ashen Tides)"},
      {"Ember Drake", std::nullopt, "Price alert: Ember Drake"},
      {std::nullopt, "Ashen Tides", "Zenvaro price alert"},
      {std::nullopt, std::nullopt, "Zenvaro price alert"},
      {"", std::nullopt, "Price alert: "},
      {"", "", "Price alert:  ()"},
      {" Drake\n", "\xc3\x89t\xc3\xa9 (2)", "Price alert:  Drake\n (\xc3\x89t\xc3\xa9 (2))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(alert_title(Alert{"a1", c.card, c.set, "1"}), c.title);
  }
}

TEST(AlertNotification, BodyIsTheMessageOrTheFallback) {
  EXPECT_EQ(alert_body("Ember Drake fell to $38.00"), "Ember Drake fell to $38.00");
  EXPECT_EQ(alert_body(""), "") << "an empty message stays empty";
  EXPECT_EQ(alert_body(std::nullopt), "Your price alert fired. Open Zenvaro for the details.");
  // Pins the length of the text, without the terminating null.
  EXPECT_EQ(std::string(fallback_alert_body).size(), 53U);
}

TEST(AlertNotification, ALongMessageIsCutAtWhatANotificationShows) {
  const std::string e_acute = "\xc3\xa9";
  std::string five_hundred_accents;
  for (int i = 0; i < 500; ++i) five_hundred_accents += e_acute;
  // The limit counts characters: 500 accents take 1000 bytes and come back whole. In the last case
  // 499 letters and one accent fill the limit, so the cut is at byte 501, between the two accents.
  const struct {
    std::string message;
    std::string body;
  } cases[] = {
      {std::string(500, 'x'), std::string(500, 'x')},
      {std::string(501, 'x'), std::string(500, 'x') + "\u2026"},
      {std::string(50'000'000, 'x'), std::string(500, 'x') + "\u2026"},
      // Characters, not bytes, and never half of one.
      {five_hundred_accents, five_hundred_accents},
      {five_hundred_accents + "x", five_hundred_accents + "\u2026"},
      {std::string(499, 'x') + e_acute + e_acute, std::string(499, 'x') + e_acute + "\u2026"},
  };
  // Prints the size on failure, since one message is 50 million bytes long.
  for (const auto& [message, body] : cases) EXPECT_EQ(alert_body(message), body) << message.size();
}

// Each entry is added only after its await returns, so the order of the log proves the second
// alert waited for the first. The shell and the log must outlive the coroutine.
boost::asio::awaitable<void> show_two(shell::Shell& shell, std::vector<std::string>* finished) {
  const Alert first{"a1", "Ember Drake", std::nullopt, "1"};
  auto shown = show_alert_notification(shell, first, std::optional<std::string>("fell"));
  co_await std::move(shown);
  finished->push_back("first");
  const Alert second{"a2", std::nullopt, std::nullopt, "2"};
  shown = show_alert_notification(shell, second, std::nullopt);
  co_await std::move(shown);
  finished->push_back("second");
}

TEST(AlertNotification, ShowsOnTheMainThreadAndReturnsOnceHandedOver) {
  // Both passes expect the same log, and the new fixture in each keeps recorded notifications from
  // carrying over.
  for (const bool accepted : {true, false}) {
    zenvaro::testing::WindowFixture f;
    f.shell.notifications_accepted = accepted;
    std::vector<std::string> finished;
    f.start(show_two(f.shell, &finished));
    // Runs the coroutine up to its first wait. The main thread's part has not run yet, so a
    // finished entry here would mean the call did not wait for it.
    f.tasks.poll();
    EXPECT_TRUE(finished.empty()) << "waits for the main thread";
    // Lets the main thread's work and the coroutine take turns until both alerts are through.
    f.settle();
    EXPECT_EQ(finished, (std::vector<std::string>{"first", "second"})) << "a refusal is dropped";
    if (accepted) {
      EXPECT_EQ(f.shell.notifications,
                (std::vector<std::pair<std::string, std::string>>{
                    {"Price alert: Ember Drake", "fell"},
                    {"Zenvaro price alert", "Your price alert fired. Open Zenvaro for the details."}}));
    } else {
      // With refusals the shell holds no notification, although the coroutine ran to its end.
      EXPECT_TRUE(f.shell.notifications.empty());
    }
  }
}

}  // namespace
}  // namespace zenvaro::alerts
