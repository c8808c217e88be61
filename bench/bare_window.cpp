// A plain WebKitGTK window that opens one URL directly: the reference the
// program is measured against. It shows the page's title as the window title,
// as the program does, so both can be timed the same way from outside, and
// keeps its page when a load fails, so both can walk the same site.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Milliseconds since the kernel started this process, from the start time in
// /proc/self/stat, so the figure includes loading the shared libraries.
double ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // Field 22 (starttime) counts from the closing parenthesis of the command name, field 2.
  std::string rest = line.substr(line.rfind(')') + 2);
  unsigned long long start_ticks = 0;
  for (int field = 3; field <= 22; ++field) {
    const auto space = rest.find(' ');
    if (field == 22) start_ticks = std::stoull(rest.substr(0, space));
    rest.erase(0, space + 1);
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  return now_ms - static_cast<double>(start_ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer reported) {
  auto* done = static_cast<bool*>(reported);
  if (event != WEBKIT_LOAD_FINISHED || *done) return;
  *done = true;
  std::printf("loaded %.0f\n", ms_since_process_start());
  std::fflush(stdout);
}

// A load that fails (an address outside the sandbox, a scheme WebKit cannot
// show) leaves the page as it was instead of showing WebKit's error page, so
// the page's own script goes on, as in the program's window, which refuses
// such addresses before they load.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) { return TRUE; }

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
  const gchar* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title != nullptr ? title : "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  bool reported = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &reported);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), window);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
