#pragma once

// Files the web view cannot show, or that the site sends as attachments, are
// saved in the user's download folder and announced; never opened or run.

#include <string>

#include <webkit2/webkit2.h>

namespace zenvaro::shell::gtk {

// Handles every download of `context`: saved under a name that no file in the
// download folder has yet, then a notification (from `desktop_entry`) names
// the file, or says that it could not be saved.
void save_downloads(WebKitWebContext* context, const std::string& desktop_entry);

}  // namespace zenvaro::shell::gtk
