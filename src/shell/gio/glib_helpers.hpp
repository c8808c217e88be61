#pragma once

// Small helpers around GLib idioms: ownership of GLib allocations and
// GObjects in C++ scope, and connecting typed handlers to signals.

#include <memory>
#include <string>
#include <utility>

#include <glib-object.h>

namespace zenvaro::shell::glib {

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Takes over an error that a GLib call filled in, if any.
class ErrorSlot {
 public:
  GError** out() { return &error_; }
  [[nodiscard]] GErrorPtr take() { return GErrorPtr(std::exchange(error_, nullptr)); }
  ~ErrorSlot() {
    if (error_ != nullptr) {
      g_error_free(error_);
    }
  }

 private:
  GError* error_ = nullptr;
};

// GLib stores every handler as a plain GCallback and calls it with the
// parameters of the signal or closure it serves.
template <typename Handler>
[[nodiscard]] GCallback to_gcallback(Handler* handler) {
  return reinterpret_cast<GCallback>(handler);
}

// Connects `handler`, whose parameters are those the signal passes followed by `data`.
template <typename Handler>
gulong connect_signal(gpointer instance, const char* signal, Handler* handler, gpointer data) {
  return g_signal_connect_data(instance, signal, to_gcallback(handler), data, nullptr, GConnectFlags{});
}

// The text, or "" when GLib hands out a null string.
[[nodiscard]] inline std::string text_or_empty(const char* text) { return text == nullptr ? std::string() : text; }

}  // namespace zenvaro::shell::glib
