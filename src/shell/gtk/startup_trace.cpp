#include "shell/gtk/startup_trace.hpp"

#include <array>
#include <string>
#include <string_view>

#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/web_view.hpp"
#include "shell/web_process_messages.hpp"
#include "support/trace/phase_trace.hpp"

namespace zenvaro::shell::gtk {
namespace {

constexpr char handler_name[] = "zenvaroTrace";
constexpr std::string_view launcher_prefix = "zenvaro-asset:";
constexpr std::string_view site_prefix = "https:";

// Runs in the launcher page only. The launcher's probe is its one fetch of
// "/health"; its first paint is seen by the paint timing entry where WebKit
// has one, and after two animation frames following the parse in any case.
constexpr char launcher_script[] = R"js((() => {
  if (location.protocol !== "zenvaro-asset:") return;
  const post = (phase) => window.webkit.messageHandlers.zenvaroTrace.postMessage(phase);
  const originalFetch = window.fetch;
  window.fetch = function (input, init) {
    const probe = String(input instanceof Request ? input.url : input).endsWith("/health");
    if (probe) post("probe-sent");
    const answer = originalFetch.call(this, input, init);
    if (probe) answer.then(() => post("probe-answered"), () => post("probe-failed"));
    return answer;
  };
  if (typeof PerformanceObserver === "function" &&
      (PerformanceObserver.supportedEntryTypes || []).includes("paint")) {
    new PerformanceObserver((list) => {
      if (list.getEntriesByName("first-contentful-paint").length > 0) post("launcher-first-contentful-paint");
    }).observe({type: "paint", buffered: true});
  }
  document.addEventListener("DOMContentLoaded", () =>
    requestAnimationFrame(() => requestAnimationFrame(() => post("launcher-painted"))));
})();)js";

// Only these names reach the trace file, whatever a page posts.
constexpr std::array<std::string_view, 5> page_phases = {"probe-sent", "probe-answered", "probe-failed",
                                                         "launcher-first-contentful-paint", "launcher-painted"};

void script_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  const glib::GCharPtr text(jsc_value_to_string(value));
  const std::string_view name = text.get();
  for (const std::string_view known : page_phases) {
    if (name == known) trace::phase(known);
  }
}

gboolean user_message_cb(WebKitWebView*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), web_process::guard_ready_message) == 0) {
    trace::phase("web-process-up");
  }
  // The window's own handler still takes the message.
  return FALSE;
}

// A load's address may reach the web view just after its start: a start
// whose address is not yet known is traced when the address arrives.
constexpr char awaiting_key[] = "zenvaro-trace-awaiting-address";

void trace_start(std::string_view address) {
  if (address.starts_with(launcher_prefix)) {
    trace::phase("launcher-requested");
  } else if (address.starts_with(site_prefix)) {
    trace::phase("site-requested");
  }
}

void set_awaiting(WebKitWebView* web_view, bool awaiting) {
  g_object_set_data(G_OBJECT(web_view), awaiting_key, GINT_TO_POINTER(awaiting ? 1 : 0));
}

void load_changed_cb(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  const std::string address = glib::text_or_empty(webkit_web_view_get_uri(web_view));
  auto* last_start = static_cast<std::string*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    // The web view still shows the previous page's address.
    const bool known = address != *last_start;
    set_awaiting(web_view, !known);
    if (known) trace_start(address);
    *last_start = address;
    return;
  }
  set_awaiting(web_view, false);
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (address.starts_with(launcher_prefix)) {
    trace::phase("launcher-loaded");
  } else if (address.starts_with(site_prefix)) {
    trace::phase("site-loaded");
  }
}

void uri_changed_cb(WebKitWebView* web_view, GParamSpec*, gpointer data) {
  if (g_object_get_data(G_OBJECT(web_view), awaiting_key) == nullptr) return;
  set_awaiting(web_view, false);
  const std::string address = glib::text_or_empty(webkit_web_view_get_uri(web_view));
  *static_cast<std::string*>(data) = address;
  trace_start(address);
}

void free_text(gpointer data) { delete static_cast<std::string*>(data); }

// Once: the window's first frame, its ground colour before any page.
gboolean window_drawn_cb(GtkWidget* window, cairo_t*, gpointer data) {
  trace::phase("window-painted");
  g_signal_handler_disconnect(window, *static_cast<gulong*>(data));
  return FALSE;
}

void free_handler_id(gpointer data, GClosure*) { delete static_cast<gulong*>(data); }

}  // namespace

void trace_window_painted(GtkWidget* window) {
  if (!trace::enabled()) return;
  auto* handler = new gulong;
  *handler = g_signal_connect_data(window, "draw", glib::to_gcallback(&window_drawn_cb), handler, &free_handler_id,
                                   G_CONNECT_AFTER);
}

void trace_start_up(WebKitWebView* web_view) {
  if (!trace::enabled()) return;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(web_view);
  if (webkit_user_content_manager_register_script_message_handler(content, handler_name)) {
    glib::connect_signal(content, "script-message-received::zenvaroTrace", &script_message_cb, nullptr);
    WebKitUserScript* script =
        webkit_user_script_new(launcher_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // Connected ahead of the window's own handlers, which stop the message.
  glib::connect_signal(web_view, "user-message-received", &user_message_cb, nullptr);
  // The address the last load started with, owned by the web view.
  auto* last_start = new std::string;
  g_object_set_data_full(G_OBJECT(web_view), "zenvaro-trace-last-start", last_start, &free_text);
  glib::connect_signal(web_view, "load-changed", &load_changed_cb, last_start);
  glib::connect_signal(web_view, "notify::uri", &uri_changed_cb, last_start);
}

}  // namespace zenvaro::shell::gtk
