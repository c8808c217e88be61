/*
 * Builds a GTK message dialog from a MessageBox and returns while it is still open. The answer
 * callback lives on the heap, tied to the response signal's connection, until response_cb moves it
 * out and calls it.
 */
#include "shell/gtk/message_dialog.hpp"

#include <utility>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {
namespace {

GtkMessageType message_type(MessageBox::Kind kind) {
  switch (kind) {
    case MessageBox::Kind::information:
      return GTK_MESSAGE_INFO;
    case MessageBox::Kind::warning:
      return GTK_MESSAGE_WARNING;
    case MessageBox::Kind::error:
      return GTK_MESSAGE_ERROR;
    case MessageBox::Kind::question:
      return GTK_MESSAGE_QUESTION;
  }
  // Reached only by a value outside the enumerators.
  return GTK_MESSAGE_OTHER;
}

void response_cb(GtkDialog* dialog, gint response, gpointer data) {
  // Taken out so that the answer is given once, whatever follows.
  const MessageAnswer answer = std::exchange(*static_cast<MessageAnswer*>(data), nullptr);
  // The dialog goes before the answer runs, so the callback finds it already closed. The local
  // copy no longer depends on the dialog's data.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (answer) {
    answer(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_ACCEPT);
  }
}

// Runs when the signal connection is released, so the answer is also freed when the dialog goes
// down with its parent and no response came.
void free_answer_cb(gpointer data, GClosure*) { delete static_cast<MessageAnswer*>(data); }

}  // namespace

void show_message_dialog(GtkWindow* parent, const MessageBox& box, MessageAnswer answer) {
  const bool single_ok = box.buttons.empty();
  // The text is passed through "%s" so that percent signs in it are shown rather than read as a
  // format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(box.kind),
                                             single_ok ? GTK_BUTTONS_OK : GTK_BUTTONS_NONE, "%s", box.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  if (!single_ok) {
    if (box.buttons.size() > 1) {
      gtk_dialog_add_button(GTK_DIALOG(dialog), box.buttons[1].c_str(), GTK_RESPONSE_CANCEL);
    }
    // The first label is the confirming one but is added last, after the cancelling button.
    gtk_dialog_add_button(GTK_DIALOG(dialog), box.buttons[0].c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  }
  g_signal_connect_data(dialog, "response", glib::to_gcallback(&response_cb), new MessageAnswer(std::move(answer)),
                        &free_answer_cb, GConnectFlags{});
  gtk_widget_show(dialog);
}

}  // namespace zenvaro::shell::gtk
