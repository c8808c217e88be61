#pragma once

// WebKitGTK says nothing when its network process dies: it starts a new one
// for the next load, and the loads in flight fail. The watch finds the
// program's child that runs it (directly, or inside the sandbox that starts
// it) and reports on the main thread when that process ends.

#include <functional>

#include <glib.h>

namespace zenvaro::shell::gtk {

class NetworkProcessWatch {
 public:
  explicit NetworkProcessWatch(std::function<void()> ended) : ended_(std::move(ended)) {}
  NetworkProcessWatch(const NetworkProcessWatch&) = delete;
  NetworkProcessWatch& operator=(const NetworkProcessWatch&) = delete;
  ~NetworkProcessWatch() { stop(); }

  // Watches the network process when none is watched yet and one runs.
  void follow();
  // Watches nothing more; nothing is reported after this.
  void stop();

 private:
  static gboolean ended_cb(gint fd, GIOCondition condition, gpointer self);

  std::function<void()> ended_;
  int pidfd_ = -1;
  guint source_ = 0;
};

}  // namespace zenvaro::shell::gtk
