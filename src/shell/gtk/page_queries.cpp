/*
 * Puts asynchronous questions to WebKit and turns its answers into plain strings. Each request
 * moves its callback to the heap and passes it as user data; the matching finish function takes it
 * back into a unique_ptr, calls it once and frees it.
 */
#include "shell/gtk/page_queries.hpp"

#include <memory>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {
namespace {

void free_cookie_cb(gpointer cookie) { soup_cookie_free(static_cast<SoupCookie*>(cookie)); }

std::optional<std::string> value_as_json(JSCValue* value) {
  // Undefined has no JSON form of its own, so it is answered before the conversion, which would
  // otherwise count as a failure.
  if (jsc_value_is_undefined(value)) {
    return "null";
  }
  const glib::GCharPtr json(jsc_value_to_json(value, 0));
  if (json == nullptr) {
    // A value JSON cannot hold (a cycle, a BigInt) leaves an exception behind.
    jsc_context_clear_exception(jsc_value_get_context(value));
    return std::nullopt;
  }
  return std::string(json.get());
}

void script_finished_cb(GObject* web_view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<ScriptDone> done(static_cast<ScriptDone*>(data));
  glib::ErrorSlot error;
  // The value is null when the script threw, and done then gets nothing.
  glib::GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(web_view), result, error.out()));
  (*done)(value != nullptr ? value_as_json(value.get()) : std::nullopt);
}

void cookies_read_cb(GObject* manager, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<CookieNamesDone> done(static_cast<CookieNamesDone*>(data));
  glib::ErrorSlot error;
  GList* cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, error.out());
  // An address without cookies also yields a null list, so the error, not the list, tells a
  // failure from an empty answer.
  if (error.take() != nullptr) {
    g_list_free_full(cookies, &free_cookie_cb);
    (*done)(std::nullopt);
    return;
  }
  std::vector<std::string> names;
  for (GList* link = cookies; link != nullptr; link = link->next) {
    // The name belongs to the cookie and is copied before the list is freed.
    names.emplace_back(glib::text_or_empty(soup_cookie_get_name(static_cast<SoupCookie*>(link->data))));
  }
  g_list_free_full(cookies, &free_cookie_cb);
  (*done)(std::move(names));
}

}  // namespace

void evaluate_in_page(WebKitWebView* web_view, const std::string& script, ScriptDone done) {
  // An empty std::function throws when called, so a script nobody waits for is started without a
  // finish callback.
  if (!done) {
    webkit_web_view_evaluate_javascript(web_view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return;
  }
  webkit_web_view_evaluate_javascript(web_view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, &script_finished_cb, new ScriptDone(std::move(done)));
}

// The cookies come from the view's web context, not from the page. Here done must not be empty:
// cookies_read_cb calls it without a check.
void read_cookie_names(WebKitWebView* web_view, const std::string& address, CookieNamesDone done) {
  WebKitCookieManager* manager = webkit_web_context_get_cookie_manager(webkit_web_view_get_context(web_view));
  webkit_cookie_manager_get_cookies(manager, address.c_str(), nullptr, &cookies_read_cb,
                                    new CookieNamesDone(std::move(done)));
}

}  // namespace zenvaro::shell::gtk
