/*
 * Plays scripted web-view events into a PageLoadTracker and compares everything that comes out, in
 * order. A Recorder supplies hooks that write to one log and adds the tracker's answers to it, so
 * a case pins down both what was decided and when the policy was asked. A question does not say
 * whether the page or a frame asked it; later load events settle that, so the order of events
 * matters. A second test checks that the memory this needs stays bounded.
 */
#include "shell/page_load_tracker.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "shell/web_process_messages.hpp"

namespace zenvaro::shell {
namespace {

using Stage = PageLoadTracker::Stage;

const std::string site = "https://zenvaro.test";
const std::string outside = "https://ads.example/frame";

// One event the web view hands the tracker.
struct Event {
  // question, redirect and click all become navigation_requested calls and differ only in the
  // flags play() passes.
  enum Kind { ready, question, redirect, click, load, uri, cannot_show } kind;
  std::string address;
  Stage stage = Stage::started;
  std::string requester;  // the asking document, for questions
};

Event ready() { return {Event::ready, "", Stage::started, ""}; }
Event ask(std::string address) { return {Event::question, std::move(address), Stage::started, ""}; }
Event ask_redirect(std::string address) { return {Event::redirect, std::move(address), Stage::started, ""}; }
// A question for a navigation that another document asked for.
Event ask_from(std::string address, std::string requester) {
  return {Event::question, std::move(address), Stage::started, std::move(requester)};
}
Event click(std::string address) { return {Event::click, std::move(address), Stage::started, ""}; }
// The page's load failed: the engine cannot show the address.
Event cannot_show(std::string address) { return {Event::cannot_show, std::move(address), Stage::started, ""}; }
Event at(Stage stage, std::string address) { return {Event::load, std::move(address), stage, ""}; }
Event uri(std::string address) { return {Event::uri, std::move(address), Stage::started, ""}; }

// The address as the web process diverts it: every byte but letters,
// digits and "-._~" escaped.
std::string diverted(const std::string& address) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : address) {
    // The unsigned value keeps bytes above 0x7f from turning negative, which std::isalnum does not
    // accept and which would index hex out of range.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      escaped += c;
    } else {
      escaped += '%';
      // High four bits first, then the low four: ':' is 0x3A and becomes "%3A". A '%' already in
      // the address is escaped too, so "%20" turns into "%2520" and one unescaping gives back the
      // original text.
      escaped += hex[byte >> 4];
      escaped += hex[byte & 0xf];
    }
  }
  return std::string(web_process::diverted_address) + "?" + escaped;
}

// The service's pages stay in the window; the policy acts on the rest
// (hands them to the browser, say) and refuses them.
struct Recorder {
  // The tracker is built by its member initialiser before this body runs, while the hooks are
  // still empty, so the cases rely on it seeing the functions assigned here. The lambdas hold
  // this, so a copied Recorder would log into the original.
  Recorder() {
    // Applies the same rule as navigation below but logs nothing: the log shows when the policy
    // was made to act, not when it was merely consulted.
    hooks.stays_in_window = [](const std::string& address, const Requester& requester) {
      return address.starts_with(site) && (requester.document.empty() || requester.document.starts_with(site));
    };
    hooks.hands_out = [](const std::string& address) { return address.starts_with("mailto:"); };
    hooks.navigation = [this](const std::string& address, const Requester& requester) {
      log.push_back("hook " + address + (requester.document.empty() ? "" : " from " + requester.document));
      return address.starts_with(site) && (requester.document.empty() || requester.document.starts_with(site));
    };
    hooks.page_loaded = [this](const std::string& address, LoadEvent event) {
      log.push_back((event == LoadEvent::started ? "started " : "finished ") + address);
    };
  }

  // Plays the events; each answer to a question is logged too.
  void play(const std::vector<Event>& events) {
    for (const Event& event : events) {
      switch (event.kind) {
        case Event::ready:
          tracker.guard_ready();
          break;
        case Event::question:
        case Event::redirect:
        case Event::click: {
          // A hook called from in here logs before the answer does. "hook X" then "use X"
          // therefore means the policy was asked during the question, "use X" then "hook X" that
          // it was asked later.
          const auto answer = tracker.navigation_requested(
              event.address, event.kind == Event::redirect, Requester{event.requester, event.kind == Event::click});
          log.push_back(std::string(answer.use ? "use" : "ignore") + (answer.tell_guard ? "+guard " : " ") +
                        event.address);
          break;
        }
        case Event::load:
          tracker.load_changed(event.stage, event.address);
          break;
        case Event::uri:
          tracker.address_changed(event.address);
          break;
        case Event::cannot_show:
          // page_handed_out runs while the text is being built, so a hook line it causes stands
          // before "handed out" in the log.
          log.push_back(std::string(tracker.page_handed_out(event.address) ? "handed out " : "failed ") +
                        event.address);
          break;
      }
    }
  }

  // Must stay declared ahead of tracker, whose initialiser takes it: members are built in
  // declaration order.
  WindowHooks hooks;
  PageLoadTracker tracker{hooks};
  std::vector<std::string> log;
};

TEST(PageLoadTracker, EventSequences) {
  struct Case {
    std::string name;
    std::vector<Event> events;
    std::vector<std::string> log;
    // What failure_is_real() must answer after the last event; false where the page's load was
    // diverted or handed out, so that no error page is due.
    bool real_failure;
  };
  const std::string mail = "mailto:help@elsewhere.example";
  const std::string sets = site + "/sets";
  const std::string logout = site + "/auth/logout";
  const std::string elsewhere = "https://elsewhere.example/x";
  // In the plain page load, ask(sets) yields just "use", since the guard is ready; Stage::started
  // brings "hook" and "started", Stage::committed logs nothing. In the refused load the start
  // carries the diverted address, so the hook hears the address refused and no "started" follows.
  // In the logout redirect the load starts on /sets, not /auth/logout, so the hook for logout
  // waits until Stage::redirected.
  const std::vector<Case> cases = {
      {"before the guard runs, the hook decides every question",
       {ask(sets), ask(elsewhere), ask("about:srcdoc")},
       {"hook " + sets, "use " + sets, "hook " + elsewhere, "ignore " + elsewhere, "use about:srcdoc"},
       true},
      {"a page load in the window: decided once, as it starts",
       {ready(), ask(sets), at(Stage::started, sets), at(Stage::committed, sets), at(Stage::finished, sets)},
       {"use " + sets, "hook " + sets, "started " + sets, "finished " + sets},
       true},
      {"a refused page load is turned away by the guard and shows no error page",
       {ready(), ask(elsewhere), at(Stage::started, diverted(elsewhere))},
       {"use+guard " + elsewhere, "hook " + elsewhere},
       false},
      {"the diverted address is read back to the address refused, escapes and all",
       {ready(), ask(elsewhere + "?q=a%20b&r=%2F"), at(Stage::started, diverted(elsewhere + "?q=a%20b&r=%2F"))},
       {"use+guard " + elsewhere + "?q=a%20b&r=%2F", "hook " + elsewhere + "?q=a%20b&r=%2F"},
       false},
      {"a redirect answered before the page's address is known: the request was the page's",
       {ready(), ask(logout), at(Stage::started, sets), ask_redirect(site + "/"), at(Stage::redirected, site + "/"),
        at(Stage::finished, site + "/")},
       {"use " + logout, "started " + sets, "use " + site + "/", "hook " + logout, "hook " + site + "/",
        "finished " + site + "/"},
       true},
      {"a frame that navigates after the page's load started is not taken for the page's request",
       {ready(), ask(logout), at(Stage::started, sets), ask(site + "/frame"), at(Stage::redirected, site + "/"),
        uri(site + "/")},
       {"use " + logout, "started " + sets, "use " + site + "/frame", "hook " + logout},
       true},
      {"a refused redirect while the page loads is refused at once",
       {ready(), ask(sets), at(Stage::started, sets), ask_redirect(elsewhere)},
       {"use " + sets, "hook " + sets, "started " + sets, "hook " + elsewhere, "ignore " + elsewhere},
       true},
      {"a frame on an outside host never reaches the hook",
       {ready(), ask(sets), at(Stage::started, sets), at(Stage::finished, sets), ask(outside), ask_redirect(outside)},
       {"use " + sets, "hook " + sets, "started " + sets, "finished " + sets, "use+guard " + outside,
        "use " + outside},
       true},
      {"a frame going to an address handed out never reaches the hook",
       {ready(), ask(sets), at(Stage::started, sets), at(Stage::finished, sets), ask(mail)},
       {"use " + sets, "hook " + sets, "started " + sets, "finished " + sets, "use " + mail},
       true},
      {"the page's own: its load fails on the address, the hook hears of it, and the page stays",
       {ready(), ask(sets), at(Stage::started, sets), at(Stage::finished, sets), ask(mail), at(Stage::started, sets),
        cannot_show(mail), at(Stage::finished, sets)},
       {"use " + sets, "hook " + sets, "started " + sets, "finished " + sets, "use " + mail, "started " + sets,
        "hook " + mail + " from " + sets, "handed out " + mail},
       false},
      {"the page's own before the guard runs",
       {ask(mail), at(Stage::started, sets), cannot_show(mail)},
       {"use " + mail, "started " + sets, "hook " + mail + " from " + sets, "handed out " + mail},
       false},
      {"an address that was never let through fails as itself",
       {ready(), at(Stage::started, sets), cannot_show(mail)},
       {"started " + sets, "failed " + mail},
       true},
      {"the page's load that another site's frame asked for reaches the hook with that frame",
       {ready(), ask_from(logout, outside), at(Stage::started, diverted(logout))},
       {"use+guard " + logout, "hook " + logout + " from " + outside},
       false},
      {"the user's click is acted on at once, in the page or a frame",
       {ready(), click(mail)},
       {"hook " + mail, "ignore " + mail},
       true},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.play(c.events);
    EXPECT_EQ(r.log, c.log) << c.name;
    EXPECT_EQ(r.tracker.failure_is_real(), c.real_failure) << c.name;
  }
}

TEST(PageLoadTracker, FramesOfAPageThatStaysPutAreRememberedWithinALimit) {
  Recorder r;
  const std::string page = site + "/sets";
  r.play({ready(), ask(page), at(Stage::started, page), at(Stage::finished, page)});
  // These look just like page questions, but no load follows to settle them, so they pile up.
  for (int i = 0; i < 300; ++i) r.play({ask(site + "/frame/" + std::to_string(i))});
  // Equality holds only if the loop fills the memory, so a limit raised past 300 needs a longer
  // loop.
  EXPECT_EQ(r.tracker.remembered(), PageLoadTracker::memory_limit);
  // The page's next load is still recognised among the newest.
  r.log.clear();
  const std::string next = site + "/collection";
  r.play({ask(next), at(Stage::started, next)});
  EXPECT_EQ(r.log, (std::vector<std::string>{"use " + next, "hook " + next, "started " + next}));
  // The start of the page's own load settles the older questions too: the count drops from the
  // limit to zero, not by one.
  EXPECT_EQ(r.tracker.remembered(), 0u) << "the rest were the frames'";
}

}  // namespace
}  // namespace zenvaro::shell
