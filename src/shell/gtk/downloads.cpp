/*
 * Listens for downloads on a web context and gives each one its own Saving record. The destination
 * handler fills in the names, and the failed and finished handlers read them to word one
 * notification. The record is attached to the download object, so the handlers can use a plain
 * pointer to it.
 */
#include "shell/gtk/downloads.hpp"

#include <filesystem>

#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/download_names.hpp"
#include "shell/gtk/notifications.hpp"

namespace zenvaro::shell::gtk {
namespace {

// What one download needs once it has started; owned by the download object.
struct Saving {
  std::string desktop_entry;
  // Stays empty until a destination is chosen.
  std::string file_name;
  std::string folder_name;
  // Tells finished_cb that failed_cb has already dealt with the outcome.
  bool failed = false;
};

// The XDG download folder; ~/Downloads where the user has not named one.
std::filesystem::path download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// Picks the path, notes its names for the later messages and returns TRUE, which tells WebKit that
// the destination has been decided here.
gboolean decide_destination_cb(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  const std::filesystem::path folder = download_folder();
  const auto exists = [](const std::filesystem::path& candidate) {
    return g_file_test(candidate.c_str(), G_FILE_TEST_EXISTS) != FALSE;
  };
  // With "report.pdf" already in the folder, the same suggestion is saved as "report (1).pdf".
  const std::filesystem::path path = unused_path(folder, download_file_name(glib::text_or_empty(suggested)), exists);
  saving->file_name = path.filename().string();
  saving->folder_name = folder.filename().string();
  // A file that appears under the same name meanwhile is not replaced: the
  // download fails instead.
  webkit_download_set_allow_overwrite(download, FALSE);
  g_mkdir_with_parents(folder.c_str(), 0700);
  // WebKit takes the destination as a URI, and the conversion can fail, in which case there is
  // nowhere to save to.
  const glib::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void failed_cb(WebKitDownload*, GError* error, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  // Set before the test for a cancelled download, so that finished_cb does not announce a
  // cancelled file as saved.
  saving->failed = true;
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    return;
  }
  // A download can fail before decide_destination_cb has run, and then there is no name to show.
  const std::string name = saving->file_name.empty() ? "The file" : saving->file_name;
  send_notification(saving->desktop_entry, "Download failed", name + " could not be saved.");
}

void finished_cb(WebKitDownload*, gpointer data) {
  const auto* saving = static_cast<const Saving*>(data);
  // "finished" also follows a failure.
  if (saving->failed) {
    return;
  }
  send_notification(saving->desktop_entry, "Download saved",
                    saving->file_name + " was saved in " + saving->folder_name + ".");
}

void free_saving(gpointer data) { delete static_cast<Saving*>(data); }

void download_started_cb(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  // Takes its own copy of the entry, so the record does not depend on how long the signal
  // connection lasts.
  auto* saving = new Saving{*static_cast<const std::string*>(data), {}, {}, false};
  // From here the download owns the record and frees it through free_saving when it goes away
  // itself.
  g_object_set_data_full(G_OBJECT(download), "zenvaro-saving", saving, &free_saving);
  glib::connect_signal(download, "decide-destination", &decide_destination_cb, saving);
  glib::connect_signal(download, "failed", &failed_cb, saving);
  glib::connect_signal(download, "finished", &finished_cb, saving);
}

// GLib runs this when the "download-started" connection is dropped, which ends the life of the
// string made in save_downloads.
void free_entry(gpointer data, GClosure*) { delete static_cast<std::string*>(data); }

}  // namespace

// The handler runs long after this call returns, so it gets a heap copy of the entry and not the
// caller's reference.
void save_downloads(WebKitWebContext* context, const std::string& desktop_entry) {
  g_signal_connect_data(context, "download-started", glib::to_gcallback(&download_started_cb),
                        new std::string(desktop_entry), &free_entry, GConnectFlags{});
}

}  // namespace zenvaro::shell::gtk
