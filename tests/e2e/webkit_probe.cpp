// Loads one address in a WebKitGTK view and reports how the load ended, so the
// sandbox's tests can see what the real web engine sees.
//
// Usage: webkit_probe URL
// Prints "finished <uri>" and "title <title>" and exits 0 when the load
// finishes (the title is empty for a page without one); prints
// "tls-error <uri> <flags>" or "failed <uri> <message>" and exits 1 when it
// fails; exits 2 after 60 s without an answer.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

int exit_status = 2;
bool load_finished = false;

void finish(int status) {
  exit_status = status;
  gtk_main_quit();
}

void report_finished(WebKitWebView* view) {
  const gchar* title = webkit_web_view_get_title(view);
  std::printf("finished %s\ntitle %s\n", webkit_web_view_get_uri(view), title ? title : "");
  finish(0);
}

bool has_title(WebKitWebView* view) {
  const gchar* title = webkit_web_view_get_title(view);
  return title && *title;
}

gboolean title_grace_over_cb(gpointer view) {
  if (exit_status == 2) {
    report_finished(WEBKIT_WEB_VIEW(view));
  }
  return G_SOURCE_REMOVE;
}

// The title can reach the view just after the load has finished.
void title_changed_cb(WebKitWebView* view, GParamSpec*, gpointer) {
  if (load_finished && exit_status == 2 && has_title(view)) {
    report_finished(view);
  }
}

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || exit_status != 2) {
    return;
  }
  load_finished = true;
  if (has_title(view)) {
    report_finished(view);
  } else {
    g_timeout_add_seconds(3, title_grace_over_cb, view);
  }
}

gboolean load_failed_with_tls_errors_cb(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                        GTlsCertificateFlags errors, gpointer) {
  std::printf("tls-error %s %u\n", uri, static_cast<unsigned>(errors));
  finish(1);
  return TRUE;
}

gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  // A TLS failure is reported by its own signal first.
  if (exit_status == 2) {
    std::printf("failed %s %s\n", uri, error->message);
    finish(1);
  }
  return TRUE;
}

gboolean timeout_cb(gpointer) {
  std::printf("timeout\n");
  finish(2);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: webkit_probe URL\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), nullptr);
  g_signal_connect(view, "notify::title", G_CALLBACK(title_changed_cb), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(load_failed_with_tls_errors_cb),
                   nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(load_failed_cb), nullptr);
  g_timeout_add_seconds(60, timeout_cb, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  std::fflush(stdout);
  return exit_status;
}
