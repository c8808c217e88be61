// The application around the windows: uniqueness on the session bus, the
// command lines of the first and of later launches, the event loop and how
// it ends.

#include <atomic>
#include <memory>
#include <vector>

#include "config/config.hpp"
#include "shell/gtk/gtk_shell_impl.hpp"
#include "shell/gtk/web_sandbox.hpp"
#include "support/trace/phase_trace.hpp"

namespace zenvaro::shell::gtk {
namespace {

struct Work {
  std::function<void()> run;
  std::shared_ptr<const std::atomic<bool>> loop_ended;
};

gboolean run_work_cb(gpointer data) {
  const auto* work = static_cast<Work*>(data);
  if (!work->loop_ended->load()) work->run();
  return G_SOURCE_REMOVE;
}

void free_work_cb(gpointer data) { delete static_cast<Work*>(data); }

std::vector<std::string> command_line_arguments(GApplicationCommandLine* command_line) {
  gint count = 0;
  gchar** raw = g_application_command_line_get_arguments(command_line, &count);
  std::vector<std::string> arguments(raw, raw + count);
  g_strfreev(raw);
  return arguments;
}

}  // namespace

void GtkShell::dispatch_impl(std::function<void()> work) {
  // The default main context is the one the event loop runs; adding a
  // source to it is safe from any thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_work_cb, new Work{std::move(work), loop_ended_}, &free_work_cb);
}

RunResult GtkShell::run_impl(const ApplicationOptions& options, ApplicationCallbacks callbacks) {
  options_ = options;
  callbacks_ = std::move(callbacks);
  if (!g_application_id_is_valid(options_.app_id.c_str())) {
    return RunResult{1, "\"" + options_.app_id + "\" is not a valid application identifier"};
  }
  // The window class and the launcher entry then carry the same name.
  g_set_prgname(options_.app_id.c_str());
  g_set_application_name(std::string(config::product_name).c_str());

  auto flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  if (!options_.single_instance) {
    flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  }
  application_.reset(G_APPLICATION(gtk_application_new(options_.app_id.c_str(), flags)));
  glib::connect_signal(application_.get(), "command-line", &command_line_cb, this);

  // The trial runs while GTK opens the display.
  WebSandboxProbe sandbox(options_.app_id);
  // Registering as the first instance starts GTK, which ends the process
  // on its own when there is no display; check first so that the failure is
  // reported like any other start-up failure.
  if (!gtk_init_check(nullptr, nullptr)) {
    return RunResult{1, "cannot open the display"};
  }
  trace::phase("gtk-ready");
  // Never a web process without its sandbox, and never one whose sandbox
  // ends the program as it starts.
  if (auto failure = sandbox.failure()) return RunResult{1, std::move(*failure)};
  trace::phase("web-sandbox-checked");
  // The web process takes longer to come up than all the rest of start-up:
  // it starts first, and the rest is done while it does.
  if (!options_.main_window_page.empty()) start_main_window_page(options_.main_window_page);
  glib::ErrorSlot error;
  if (!g_application_register(application_.get(), nullptr, error.out())) {
    const glib::GErrorPtr failure = error.take();
    return RunResult{1, std::string("cannot register the application: ") + failure->message};
  }
  trace::phase(g_application_get_is_remote(application_.get()) ? "bus-name-taken" : "bus-name-owned");
  if (GtkSettings* settings = gtk_settings_get_default()) {
    // A dark menu bar over the dark page: nothing light shows around it.
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }

  std::vector<std::string> arguments = options_.arguments;
  if (arguments.empty()) {
    arguments.emplace_back(config::app_id);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  const int status = g_application_run(application_.get(), static_cast<int>(arguments.size()), argv.data());
  loop_ended_->store(true);

  window_.reset();
  if (setup_failure_) {
    return RunResult{1, setup_failure_};
  }
  return RunResult{exit_status_.value_or(status), std::nullopt};
}

gint GtkShell::command_line_cb(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  return static_cast<GtkShell*>(self)->handle_command_line(command_line);
}

gint GtkShell::handle_command_line(GApplicationCommandLine* command_line) {
  if (set_up_) {
    if (callbacks_.second_instance) {
      callbacks_.second_instance(command_line_arguments(command_line),
                                 glib::text_or_empty(g_application_command_line_get_cwd(command_line)));
    }
    return 0;
  }
  set_up_ = true;
  // Held until exit(): the loop runs on while a window closes and opens, or
  // while the behaviour has none yet.
  g_application_hold(application_.get());
  if (callbacks_.setup) {
    if (auto failure = callbacks_.setup()) {
      setup_failure_ = std::move(failure);
      g_application_release(application_.get());
      g_application_quit(application_.get());
      return 1;
    }
  }
  return 0;
}

void GtkShell::exit_impl(int status) {
  save_window_states();
  quit(status);
}

void GtkShell::prepare_exit_impl() { save_window_states(); }

void GtkShell::quit(int status) {
  if (exit_status_ || application_ == nullptr) {
    return;
  }
  exit_status_ = status;
  g_application_release(application_.get());
  g_application_quit(application_.get());
}

void GtkShell::window_closing() { save_window_states(); }

// Closing the main window ends the program the way Quit does.
void GtkShell::window_destroyed() { quit(0); }

}  // namespace zenvaro::shell::gtk
