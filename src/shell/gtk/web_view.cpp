#include "shell/gtk/web_view.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/network_process_watch.hpp"
#include "shell/page_load_tracker.hpp"
#include "shell/web_process_messages.hpp"
#include "support/trace/phase_trace.hpp"

namespace zenvaro::shell::gtk {
namespace {

// Context-menu entries that would open a second window, save to disk or
// open the inspector.
constexpr std::array<WebKitContextMenuAction, 10> removed_actions = {
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,  WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,   WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
};

constexpr char bridge_key[] = "zenvaro-hooks-bridge";

void report_process_ended(const WindowHooks* hooks) {
  if (hooks->web_process_ended) {
    hooks->web_process_ended();
  }
}

// The page-load tracker and the hooks it answers for, kept with the web view.
struct Bridge {
  explicit Bridge(const WindowHooks* hooks)
      : hooks(hooks), tracker(*hooks), network_process([hooks] { report_process_ended(hooks); }) {}
  const WindowHooks* hooks;
  PageLoadTracker tracker;
  NetworkProcessWatch network_process;
  // Addresses the program asked the view to load whose navigation WebKit
  // has not yet asked about, oldest first.
  std::deque<std::string> program_loads;
};

void tell_guard(WebKitWebView* web_view, const std::string& address) {
  webkit_web_view_send_message_to_page(
      web_view, webkit_user_message_new(web_process::refuse_message, g_variant_new_string(address.c_str())), nullptr,
      nullptr, nullptr);
}

std::string request_address(WebKitNavigationAction* action) {
  return glib::text_or_empty(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
}

// Who asked: the request's referrer names the asking document (or only its
// origin, across sites), and a document can leave it out, never forge it.
Requester requester_of(WebKitNavigationAction* action) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* referrer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return Requester{glib::text_or_empty(referrer), webkit_navigation_action_is_user_gesture(action) != FALSE};
}

// A navigation no document asked for: the program's own load, or the
// window's history and reloads.
bool from_window(Bridge& bridge, WebKitNavigationAction* action, const std::string& address) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return true;
    default:
      break;
  }
  const auto found = std::ranges::find(bridge.program_loads, address);
  if (found == bridge.program_loads.end() || webkit_navigation_action_is_redirect(action) != FALSE) return false;
  bridge.program_loads.erase(found);
  return true;
}

void report_new_window(const WindowHooks* hooks, WebKitNavigationAction* action) {
  if (hooks->new_window) {
    hooks->new_window(request_address(action), requester_of(action));
  }
}

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  char* disposition = nullptr;
  if (headers == nullptr || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
    return false;
  }
  const glib::GCharPtr owned(disposition);
  return g_ascii_strcasecmp(disposition, "attachment") == 0;
}

void decide_response(WebKitResponsePolicyDecision* decision) {
  // A page that WebKit cannot show, or that the site sends as an attachment,
  // is saved as a file, as a browser would.
  const bool shown = webkit_response_policy_decision_is_mime_type_supported(decision) &&
                     !is_attachment(webkit_response_policy_decision_get_response(decision));
  if (shown) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
  } else {
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  }
}

gboolean decide_policy_cb(WebKitWebView* web_view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string address = request_address(action);
      Requester requester = requester_of(action);
      requester.from_window = from_window(*bridge, action, address);
      const PageLoadTracker::Answer answer = bridge->tracker.navigation_requested(
          address, webkit_navigation_action_is_redirect(action) != FALSE, requester);
      if (answer.tell_guard) tell_guard(web_view, address);
      if (answer.use) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // Also a frame's link to the whole page (target _top) that WebKit
      // does not let the frame follow itself.
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      webkit_policy_decision_ignore(decision);
      report_new_window(bridge->hooks, action);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
      return TRUE;
  }
  return FALSE;
}

// A request for a new window that skipped the policy decision: reported the
// same way, and no window is made.
GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  report_new_window(static_cast<Bridge*>(data)->hooks, action);
  return nullptr;
}

void load_changed_cb(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  PageLoadTracker::Stage stage = PageLoadTracker::Stage::started;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      break;
    case WEBKIT_LOAD_REDIRECTED:
      stage = PageLoadTracker::Stage::redirected;
      break;
    case WEBKIT_LOAD_COMMITTED:
      stage = PageLoadTracker::Stage::committed;
      break;
    case WEBKIT_LOAD_FINISHED:
      stage = PageLoadTracker::Stage::finished;
      break;
  }
  auto* bridge = static_cast<Bridge*>(data);
  bridge->tracker.load_changed(stage, glib::text_or_empty(webkit_web_view_get_uri(web_view)));
  // A page has loaded, so the network process runs: the one started anew
  // after a loss too.
  if (stage == PageLoadTracker::Stage::finished) bridge->network_process.follow();
}

void uri_changed_cb(GObject* web_view, GParamSpec*, gpointer data) {
  static_cast<Bridge*>(data)->tracker.address_changed(
      glib::text_or_empty(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(web_view))));
}

// A load that stopped for a reason of its own making: cancelled (the user or
// the page went elsewhere) or refused by a policy (a download, a refusal).
bool is_failure_of_the_page(const GError* error) {
  if (error == nullptr || error->domain == WEBKIT_POLICY_ERROR) return false;
  return !(error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED);
}

bool page_failed(const Bridge& bridge, const char* failing_address) {
  return bridge.hooks->page_failed && bridge.hooks->page_failed(glib::text_or_empty(failing_address));
}

// The failure of a refused page load is the refusal itself, and that of an
// address handed out is the page going there: no error page for either.
gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar* failing_address, GError* error, gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  if (error != nullptr && g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) &&
      bridge->tracker.page_handed_out(glib::text_or_empty(failing_address))) {
    return TRUE;
  }
  if (!bridge->tracker.failure_is_real()) return TRUE;
  return is_failure_of_the_page(error) && page_failed(*bridge, failing_address) ? TRUE : FALSE;
}

// A certificate the system does not trust: left alone, WebKit cancels the
// load and shows that as its error.
gboolean load_failed_with_tls_errors_cb(WebKitWebView*, gchar* failing_address, GTlsCertificate*,
                                        GTlsCertificateFlags, gpointer data) {
  return page_failed(*static_cast<Bridge*>(data), failing_address) ? TRUE : FALSE;
}

// The program's own shut-down ends the web process through the API.
void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) report_process_ended(static_cast<Bridge*>(data)->hooks);
}

gboolean message_received_cb(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), web_process::guard_ready_message) != 0) {
    return FALSE;
  }
  static_cast<Bridge*>(data)->tracker.guard_ready();
  return TRUE;
}

void title_changed_cb(GObject* web_view, GParamSpec*, gpointer data) {
  const WindowHooks* hooks = static_cast<Bridge*>(data)->hooks;
  if (hooks->title_changed) {
    // WebKitGTK reports a page without a title as null.
    hooks->title_changed(glib::text_or_empty(webkit_web_view_get_title(WEBKIT_WEB_VIEW(web_view))));
  }
}

bool is_separator(WebKitContextMenuItem* item) { return webkit_context_menu_item_is_separator(item) != FALSE; }

gboolean context_menu_cb(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  std::vector<WebKitContextMenuItem*> items;
  for (GList* link = webkit_context_menu_get_items(menu); link != nullptr; link = link->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(link->data));
  }
  // Removing entries can leave separators next to each other or at an end.
  bool after_separator = true;
  for (WebKitContextMenuItem* item : items) {
    const bool removed = std::ranges::find(removed_actions, webkit_context_menu_item_get_stock_action(item)) !=
                         removed_actions.end();
    if (removed || (is_separator(item) && after_separator)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    after_separator = is_separator(item);
  }
  const guint left = webkit_context_menu_get_n_items(menu);
  if (left > 0 && is_separator(webkit_context_menu_get_item_at_position(menu, left - 1))) {
    webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, left - 1));
  }
  return FALSE;
}

}  // namespace

WebKitWebView* make_web_view(WebKitWebContext* context) {
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // A script's window.open must reach the new-window policy, which never
  // opens a window but loads service pages here and sends the rest away, and
  // which asks which document sent it and whether the user's click did:
  // WebKit's popup blocker would drop the service's own requests silently.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The site is documents and tables: drawing them on the CPU starts sooner
  // and takes far less memory than bringing up GL, most of all where GL
  // itself runs in software.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  glib::connect_signal(web_view, "context-menu", &context_menu_cb, nullptr);
  return web_view;
}

void start_first_load(WebKitWebView* web_view, const std::string& address) {
  webkit_web_view_load_uri(web_view, address.c_str());
  trace::phase("web-process-launched");
}

void load_address(WebKitWebView* web_view, const std::string& address) {
  if (auto* bridge = static_cast<Bridge*>(g_object_get_data(G_OBJECT(web_view), bridge_key))) {
    if (bridge->program_loads.size() == PageLoadTracker::memory_limit) bridge->program_loads.pop_front();
    bridge->program_loads.push_back(address);
  }
  webkit_web_view_load_uri(web_view, address.c_str());
}

void set_ground(WebKitWebView* web_view, std::uint32_t background_rgb) {
  const GdkRGBA ground{((background_rgb >> 16) & 0xff) / 255.0, ((background_rgb >> 8) & 0xff) / 255.0,
                       (background_rgb & 0xff) / 255.0, 1.0};
  webkit_web_view_set_background_color(web_view, &ground);
}

namespace {

void free_bridge(gpointer data) { delete static_cast<Bridge*>(data); }

}  // namespace

void attach_hooks(WebKitWebView* web_view, const WindowHooks* hooks) {
  auto* bridge = new Bridge(hooks);
  g_object_set_data_full(G_OBJECT(web_view), bridge_key, bridge, &free_bridge);
  glib::connect_signal(web_view, "decide-policy", &decide_policy_cb, bridge);
  glib::connect_signal(web_view, "create", &create_cb, bridge);
  glib::connect_signal(web_view, "load-changed", &load_changed_cb, bridge);
  glib::connect_signal(web_view, "load-failed", &load_failed_cb, bridge);
  glib::connect_signal(web_view, "load-failed-with-tls-errors", &load_failed_with_tls_errors_cb, bridge);
  glib::connect_signal(web_view, "web-process-terminated", &web_process_terminated_cb, bridge);
  glib::connect_signal(web_view, "user-message-received", &message_received_cb, bridge);
  glib::connect_signal(web_view, "notify::title", &title_changed_cb, bridge);
  glib::connect_signal(web_view, "notify::uri", &uri_changed_cb, bridge);
}

void detach_hooks(WebKitWebView* web_view) {
  auto* bridge = static_cast<Bridge*>(g_object_get_data(G_OBJECT(web_view), bridge_key));
  bridge->network_process.stop();
  g_signal_handlers_disconnect_by_data(web_view, bridge);
}

}  // namespace zenvaro::shell::gtk
