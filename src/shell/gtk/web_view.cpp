#include "shell/gtk/web_view.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/compat.hpp"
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

// The address of the document an iframe's srcdoc attribute gives it.
constexpr std::string_view frame_document_address = "about:srcdoc";
constexpr char refuse_message[] = "refuse-top-level";
constexpr char bridge_key[] = "zenvaro-hooks-bridge";
constexpr std::string_view diverted_prefix = "zenvaro-asset://localhost/refused-navigation?";

// WebKit asks the navigation policy about frames too, without saying which.
// Once the web process's guard is there, web addresses are let through at the
// policy; the hook sees the page's own loads as they start, and the guard
// turns a page load that the hook refuses away before its request leaves.
struct Bridge {
  const WindowHooks* hooks = nullptr;
  bool guard_ready = false;
  // Web addresses let through and not yet seen starting as the page's load.
  std::multiset<std::string> let_through;
  bool page_loading = false;
  // The page's load has started or been redirected; its address is not yet seen.
  bool awaiting_address = false;
  // The page's current load was refused: its failure is the refusal.
  bool refused_load = false;
  // The newest navigation let through that was not a redirect.
  std::string last_request;
};

bool is_web_address(const std::string& address) {
  return address.starts_with("https://") || address.starts_with("http://");
}

void tell_guard(WebKitWebView* web_view, const std::string& address) {
  webkit_web_view_send_message_to_page(
      web_view, webkit_user_message_new(refuse_message, g_variant_new_string(address.c_str())), nullptr, nullptr,
      nullptr);
}

// Answers a frame-or-page navigation to a web address while the guard runs.
void let_through(WebKitWebView* web_view, WebKitPolicyDecision* decision, WebKitNavigationAction* action,
                 Bridge& bridge, const std::string& address) {
  const bool proceeds = bridge.hooks->stays_in_window(address);
  if (webkit_navigation_action_is_redirect(action)) {
    // A redirect's request is already on its way when the guard hears of it.
    // While the page loads it may be the page's: a refused one is refused.
    if (proceeds || !bridge.page_loading) {
      bridge.let_through.insert(address);
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
      static_cast<void>(bridge.hooks->navigation(address));
    }
    return;
  }
  if (!proceeds) {
    tell_guard(web_view, address);
  }
  bridge.last_request = address;
  bridge.let_through.insert(address);
  webkit_policy_decision_use(decision);
}

std::string request_address(WebKitNavigationAction* action) {
  return text_or_empty(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
}

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  char* disposition = nullptr;
  if (headers == nullptr || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
    return false;
  }
  const GCharPtr owned(disposition);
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
  const WindowHooks* hooks = bridge->hooks;
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string address = request_address(action);
      if (bridge->guard_ready && hooks->navigation && hooks->stays_in_window && is_web_address(address)) {
        let_through(web_view, decision, action, *bridge, address);
        return TRUE;
      }
      // The hook sees top-level navigations; WebKit asks here for frames too.
      // A frame's inline document (iframe srcdoc) is never a top-level page.
      if (address == frame_document_address || !hooks->navigation || hooks->navigation(address)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      const std::string address = request_address(
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      webkit_policy_decision_ignore(decision);
      if (hooks->new_window) {
        hooks->new_window(address);
      }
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
  const WindowHooks* hooks = static_cast<Bridge*>(data)->hooks;
  if (hooks->new_window) {
    hooks->new_window(request_address(action));
  }
  return nullptr;
}

// The page's own load has started, or been redirected, to an address let
// through at the policy: the hook decides it now. The web view reports the
// new address with or just after the load event.
void page_navigation(Bridge& bridge, const std::string& reported) {
  std::string address = reported;
  // A load the guard turned away shows as the diverted address, which
  // carries the address refused.
  if (address.starts_with(diverted_prefix)) {
    const GCharPtr original(g_uri_unescape_string(address.c_str() + diverted_prefix.size(), nullptr));
    address = text_or_empty(original.get());
  }
  if (!bridge.awaiting_address || !bridge.let_through.contains(address)) {
    return;
  }
  bridge.awaiting_address = false;
  // Whatever else was let through was a frame's.
  bridge.let_through.clear();
  if (!bridge.hooks->navigation(address)) {
    bridge.refused_load = true;
  }
}

void load_changed_cb(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  const WindowHooks* hooks = bridge->hooks;
  const std::string address = text_or_empty(webkit_web_view_get_uri(web_view));
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      bridge->page_loading = true;
      bridge->refused_load = false;
      bridge->awaiting_address = true;
      page_navigation(*bridge, address);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      // A page answered with a redirect before the web view reported its
      // address (a sign-out link answered 303): the request that started
      // the load was the page's.
      if (bridge->awaiting_address && bridge->let_through.contains(bridge->last_request)) {
        bridge->let_through.erase(bridge->let_through.find(bridge->last_request));
        static_cast<void>(hooks->navigation(bridge->last_request));
      }
      bridge->awaiting_address = true;
      page_navigation(*bridge, address);
      break;
    case WEBKIT_LOAD_COMMITTED:
    case WEBKIT_LOAD_FINISHED:
      bridge->page_loading = false;
      bridge->awaiting_address = false;
      break;
  }
  // A refused page load never became a page.
  if (!hooks->page_loaded || bridge->refused_load || (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)) {
    return;
  }
  hooks->page_loaded(address, event == WEBKIT_LOAD_STARTED ? LoadEvent::started : LoadEvent::finished);
}

void uri_changed_cb(GObject* web_view, GParamSpec*, gpointer data) {
  page_navigation(*static_cast<Bridge*>(data), text_or_empty(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(web_view))));
}

// The failure of a refused page load is the refusal itself: no error page.
gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  return static_cast<Bridge*>(data)->refused_load ? TRUE : FALSE;
}

gboolean message_received_cb(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), guard_ready_message) != 0) {
    return FALSE;
  }
  static_cast<Bridge*>(data)->guard_ready = true;
  return TRUE;
}

void title_changed_cb(GObject* web_view, GParamSpec*, gpointer data) {
  const WindowHooks* hooks = static_cast<Bridge*>(data)->hooks;
  if (hooks->title_changed) {
    // WebKitGTK reports a page without a title as null.
    hooks->title_changed(text_or_empty(webkit_web_view_get_title(WEBKIT_WEB_VIEW(web_view))));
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
  // opens a window but loads service pages here and sends the rest away;
  // WebKit's popup blocker would drop it silently instead.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The site is documents and tables: drawing them on the CPU starts sooner
  // and takes far less memory than bringing up GL, most of all where GL
  // itself runs in software.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  connect_signal(web_view, "context-menu", &context_menu_cb, nullptr);
  return web_view;
}

void start_first_load(WebKitWebView* web_view, const std::string& address) {
  webkit_web_view_load_uri(web_view, address.c_str());
  trace::phase("web-process-launched");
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
  auto* bridge = new Bridge;
  bridge->hooks = hooks;
  g_object_set_data_full(G_OBJECT(web_view), bridge_key, bridge, &free_bridge);
  connect_signal(web_view, "decide-policy", &decide_policy_cb, bridge);
  connect_signal(web_view, "create", &create_cb, bridge);
  connect_signal(web_view, "load-changed", &load_changed_cb, bridge);
  connect_signal(web_view, "load-failed", &load_failed_cb, bridge);
  connect_signal(web_view, "user-message-received", &message_received_cb, bridge);
  connect_signal(web_view, "notify::title", &title_changed_cb, bridge);
  connect_signal(web_view, "notify::uri", &uri_changed_cb, bridge);
}

void detach_hooks(WebKitWebView* web_view) {
  g_signal_handlers_disconnect_by_data(web_view, g_object_get_data(G_OBJECT(web_view), bridge_key));
}

}  // namespace zenvaro::shell::gtk
