#include "shell/page_load_tracker.hpp"

#include <algorithm>
#include <string_view>

#include "shell/web_process_messages.hpp"
#include "support/url/percent_encoding.hpp"

namespace zenvaro::shell {

namespace {

// The address of the document an iframe's srcdoc attribute gives it.
constexpr std::string_view frame_document_address = "about:srcdoc";

bool is_web_address(const std::string& address) {
  return address.starts_with("https://") || address.starts_with("http://");
}

// A load the guard turned away shows as the diverted address, which carries
// the address refused.
std::string undiverted(const std::string& reported) {
  const std::string prefix = std::string(web_process::diverted_address) + "?";
  if (!reported.starts_with(prefix)) return reported;
  return url::percent_decode(std::string_view(reported).substr(prefix.size()));
}

void remember_in(std::deque<std::string>& memory, const std::string& address) {
  if (memory.size() == PageLoadTracker::memory_limit) memory.pop_front();
  memory.push_back(address);
}

}  // namespace

PageLoadTracker::Answer PageLoadTracker::navigation_requested(const std::string& address, bool redirect,
                                                              bool user_gesture) {
  if (guard_ready_ && hooks_.navigation && hooks_.stays_in_window && is_web_address(address)) {
    return let_through(address, redirect);
  }
  if (hooks_.navigation && hooks_.hands_out && !user_gesture && hooks_.hands_out(address)) {
    remember_in(handed_out_, address);
    return Answer{true, false};
  }
  // The hook sees top-level navigations; WebKit asks here for frames too. A
  // frame's inline document (iframe srcdoc) is never a top-level page.
  const bool use = address == frame_document_address || !hooks_.navigation || hooks_.navigation(address);
  return Answer{use, false};
}

PageLoadTracker::Answer PageLoadTracker::let_through(const std::string& address, bool redirect) {
  const bool proceeds = hooks_.stays_in_window(address);
  if (redirect) {
    // A redirect's request is already on its way when the guard hears of it.
    // While the page loads it may be the page's: a refused one is refused.
    if (proceeds || !page_loading_) {
      remember(address);
      return Answer{true, false};
    }
    static_cast<void>(hooks_.navigation(address));
    return Answer{false, false};
  }
  last_request_ = address;
  remember(address);
  return Answer{true, !proceeds};
}

void PageLoadTracker::load_changed(Stage stage, const std::string& address) {
  switch (stage) {
    case Stage::started:
      page_loading_ = true;
      refused_load_ = false;
      awaiting_address_ = true;
      // A frame that navigates later does not change which request started
      // the page's load.
      page_request_ = last_request_;
      page_navigation(address);
      break;
    case Stage::redirected:
      // A page answered with a redirect before the web view reported its
      // address (a sign-out link answered 303): the request that started
      // the load was the page's.
      if (awaiting_address_ && forget(let_through_, page_request_)) static_cast<void>(hooks_.navigation(page_request_));
      awaiting_address_ = true;
      page_navigation(address);
      break;
    case Stage::committed:
    case Stage::finished:
      page_loading_ = false;
      awaiting_address_ = false;
      break;
  }
  // A refused page load never became a page.
  if (!hooks_.page_loaded || refused_load_ || (stage != Stage::started && stage != Stage::finished)) return;
  hooks_.page_loaded(address, stage == Stage::started ? LoadEvent::started : LoadEvent::finished);
}

void PageLoadTracker::address_changed(const std::string& address) { page_navigation(address); }

bool PageLoadTracker::page_handed_out(const std::string& address) {
  if (!page_loading_ || !forget(handed_out_, address)) return false;
  // The page stays where it was: what follows of this load is no new page.
  refused_load_ = true;
  static_cast<void>(hooks_.navigation(address));
  return true;
}

void PageLoadTracker::page_navigation(const std::string& reported) {
  const std::string address = undiverted(reported);
  if (!awaiting_address_ || !remembers(address)) return;
  awaiting_address_ = false;
  // Whatever else was let through was a frame's.
  let_through_.clear();
  if (!hooks_.navigation(address)) refused_load_ = true;
}

void PageLoadTracker::remember(const std::string& address) { remember_in(let_through_, address); }

bool PageLoadTracker::forget(std::deque<std::string>& memory, const std::string& address) {
  const auto found = std::find(memory.begin(), memory.end(), address);
  if (found == memory.end()) return false;
  memory.erase(found);
  return true;
}

bool PageLoadTracker::remembers(const std::string& address) const {
  return std::find(let_through_.begin(), let_through_.end(), address) != let_through_.end();
}

}  // namespace zenvaro::shell
