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

void remember_in(std::deque<PageLoadTracker::Request>& memory, const std::string& address,
                 const Requester& requester) {
  if (memory.size() == PageLoadTracker::memory_limit) memory.pop_front();
  memory.push_back({address, requester});
}

auto find_in(std::deque<PageLoadTracker::Request>& memory, const std::string& address) {
  return std::find_if(memory.begin(), memory.end(),
                      [&address](const PageLoadTracker::Request& request) { return request.address == address; });
}

}  // namespace

PageLoadTracker::Answer PageLoadTracker::navigation_requested(const std::string& address, bool redirect,
                                                              const Requester& requester) {
  if (guard_ready_ && hooks_.navigation && hooks_.stays_in_window && is_web_address(address)) {
    return let_through(address, redirect, requester);
  }
  if (hooks_.navigation && hooks_.hands_out && !requester.user_gesture && hooks_.hands_out(address)) {
    remember_in(handed_out_, address, requester);
    return Answer{true, false};
  }
  // The hook sees top-level navigations; WebKit asks here for frames too. A
  // frame's inline document (iframe srcdoc) is never a top-level page.
  const bool use =
      address == frame_document_address || !hooks_.navigation || hooks_.navigation(address, requester);
  return Answer{use, false};
}

PageLoadTracker::Answer PageLoadTracker::let_through(const std::string& address, bool redirect,
                                                     const Requester& requester) {
  const bool proceeds = hooks_.stays_in_window(address, requester);
  if (redirect) {
    // A redirect's request is already on its way when the guard hears of it.
    // While the page loads it may be the page's: a refused one is refused.
    if (proceeds || !page_loading_) {
      remember_in(let_through_, address, requester);
      return Answer{true, false};
    }
    static_cast<void>(hooks_.navigation(address, requester));
    return Answer{false, false};
  }
  last_request_ = Request{address, requester};
  remember_in(let_through_, address, requester);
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
      page_address_ = address;
      page_navigation(address);
      break;
    case Stage::redirected:
      // A page answered with a redirect before the web view reported its
      // address (a sign-out link answered 303): the request that started
      // the load was the page's.
      if (awaiting_address_) {
        if (const auto found = find_in(let_through_, page_request_.address); found != let_through_.end()) {
          const Request request = *found;
          let_through_.erase(found);
          static_cast<void>(hooks_.navigation(request.address, request.requester));
        }
      }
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
  const auto found = find_in(handed_out_, address);
  if (!page_loading_ || found == handed_out_.end()) return false;
  const bool user_gesture = found->requester.user_gesture;
  handed_out_.erase(found);
  // The page stays where it was: what follows of this load is no new page.
  refused_load_ = true;
  // WebKit names no referrer for these addresses: the page that goes there
  // is the one that asked.
  static_cast<void>(hooks_.navigation(address, Requester{page_address_, user_gesture, false}));
  return true;
}

void PageLoadTracker::page_navigation(const std::string& reported) {
  const std::string address = undiverted(reported);
  if (!awaiting_address_) return;
  const auto found = find_in(let_through_, address);
  if (found == let_through_.end()) return;
  const Request request = *found;
  awaiting_address_ = false;
  // Whatever else was let through was a frame's.
  let_through_.clear();
  if (!hooks_.navigation(request.address, request.requester)) refused_load_ = true;
}

}  // namespace zenvaro::shell
