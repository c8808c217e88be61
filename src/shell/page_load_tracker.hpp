#pragma once

// Follows the main web view's loads for the window's hooks. WebKit asks the
// navigation policy about frames as well as the page, without saying which.
// Once the web process's guard runs, web addresses are let through at the
// policy and remembered; the hook decides the page's own load when it starts
// (or is redirected) at one of them, and the guard turns a load that the hook
// refused away before its request leaves. An address the engine cannot show
// that the hook hands out of the window (mail, a deep link) is let through as
// well: the page's own load of it fails at once, a frame's only in its frame,
// and the hook hears of the page's alone. The tracker knows nothing of the
// toolkit: the web view hands it events and carries out its answers.

#include <cstddef>
#include <deque>
#include <string>

#include "shell/shell.hpp"

namespace zenvaro::shell {

class PageLoadTracker {
 public:
  // How many addresses let through are remembered while the page stays put
  // and its frames navigate; the oldest go first.
  static constexpr std::size_t memory_limit = 64;

  enum class Stage { started, redirected, committed, finished };

  // A navigation let through, and the document that asked for it.
  struct Request {
    std::string address;
    Requester requester;
  };

  struct Answer {
    bool use = false;         // let the navigation go on
    bool tell_guard = false;  // the guard must turn it away should it be the page's
  };

  explicit PageLoadTracker(const WindowHooks& hooks) : hooks_(hooks) {}

  // The web process's guard is in place.
  void guard_ready() { guard_ready_ = true; }
  // WebKit asks whether a navigation (the page's or a frame's) may go on;
  // the hook hears who asked when it decides.
  [[nodiscard]] Answer navigation_requested(const std::string& address, bool redirect, const Requester& requester);
  // The page's load reached `stage`; `address` is the web view's at that moment.
  void load_changed(Stage stage, const std::string& address);
  // The web view reported a new address.
  void address_changed(const std::string& address);
  // The page's load failed because the engine cannot show `address`: true
  // when that was the page going to an address handed out, which the hook
  // has now been told of; its failure is no error.
  [[nodiscard]] bool page_handed_out(const std::string& address);
  // Whether a failed load is a failure of its own: a refused one is not.
  [[nodiscard]] bool failure_is_real() const { return !refused_load_; }

  [[nodiscard]] std::size_t remembered() const { return let_through_.size() + handed_out_.size(); }

 private:
  [[nodiscard]] Answer let_through(const std::string& address, bool redirect, const Requester& requester);
  void page_navigation(const std::string& reported);

  const WindowHooks& hooks_;
  bool guard_ready_ = false;
  // Web addresses let through and not yet seen as the page's load, oldest first.
  std::deque<Request> let_through_;
  // Addresses handed out that were let through without the user's click,
  // oldest first; only the page's own load of one reaches the hook.
  std::deque<Request> handed_out_;
  bool page_loading_ = false;
  // The page's load has started or been redirected; its address is not yet seen.
  bool awaiting_address_ = false;
  // The page's current load was refused: its failure is the refusal.
  bool refused_load_ = false;
  // The newest navigation let through that was not a redirect, and the one
  // that was newest when the page's load started.
  Request last_request_;
  Request page_request_;
  // The web view's address when the page's load started: the page it leaves.
  std::string page_address_;
};

}  // namespace zenvaro::shell
