// Native dialogs: open and save choosers, messages and confirmations, answered when the user
// has chosen (never blocking the main loop).
#include "plugins/plugin_args.h"
#include "shell/gtk_shell.h"

namespace kv {

namespace {

// What a response handler still needs after dialog() has returned. It is allocated when the signal
// is connected, and the handler takes ownership and frees it.
struct DialogJob {
  Responder reply;
  bool multiple = false;
  bool confirm = false;
};

// Adds one chooser filter per object in "filters"; other entries are skipped. The extension "png"
// becomes the pattern "*.png".
void add_filters(GtkFileChooser* chooser, const Json& args) {
  if (!args.contains("filters") || !args["filters"].is_array()) return;
  for (const auto& f : args["filters"]) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_arg(f, "name").c_str());
    if (f.contains("extensions") && f["extensions"].is_array())
      for (const auto& e : f["extensions"])
        if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Answers the chosen path or paths, or null when the user cancelled or closed the chooser.
void on_chooser_response(GtkDialog* dialog, gint response, gpointer p) {
  std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(p));
  Json answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json paths = Json::array();
    for (GSList* f = files; f; f = f->next) {
      // The path is copied into the JSON value before its C string is freed; the list cells are
      // freed after the loop.
      paths.push_back(static_cast<const char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    // With multiple selection even one file is answered as an array, ["/a"]; otherwise it is the
    // bare text "/a".
    if (!paths.empty()) answer = job->multiple ? paths : paths[0];
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  job->reply(ok_answer(answer));
}

void on_message_response(GtkDialog* dialog, gint response, gpointer p) {
  std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(p));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // A confirmation is true for OK and false for Cancel, Escape or the close button. A plain
  // message answers null.
  job->reply(ok_answer(job->confirm ? Json(response == GTK_RESPONSE_OK) : Json()));
}

}  // namespace

// The arguments are captured by copy because the work may run later on the main thread. An unknown
// window label gives a dialog without a parent, and an unknown kind gets an error answer.
void GtkShell::dialog(const std::string& label, const std::string& kind, const Json& args, Responder reply) {
  run_on_main([this, label, kind, args, reply] {
    Window* w = find(label);
    GtkWindow* parent = w ? GTK_WINDOW(w->gtk_window) : nullptr;
    std::string title = text_arg(args, "title");
    if (kind == "open" || kind == "save") {
      bool save = kind == "save";
      bool directory = flag_arg(args, "directory");
      GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                         : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
      GtkWidget* d = gtk_file_chooser_dialog_new(title.empty() ? nullptr : title.c_str(), parent, action, "_Cancel",
                                                 GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
      // Modal like the message dialogs: otherwise the window behind keeps taking clicks and keys, and
      // a second press of what opened the chooser opens another one over it.
      gtk_window_set_modal(GTK_WINDOW(d), TRUE);
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
      // GTK does not allow multiple selection in save mode, so the argument is ignored there.
      bool multiple = !save && flag_arg(args, "multiple");
      gtk_file_chooser_set_select_multiple(chooser, multiple);
      if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      std::string def = text_arg(args, "defaultPath");
      if (!def.empty()) {
        // For saving, "report.pdf" is just a suggested name, while "/tmp/report.pdf" also picks
        // the folder. For opening, the path is the folder to start in.
        if (save && def.find('/') == std::string::npos) gtk_file_chooser_set_current_name(chooser, def.c_str());
        else if (save) gtk_file_chooser_set_filename(chooser, def.c_str());
        else gtk_file_chooser_set_current_folder(chooser, def.c_str());
      }
      add_filters(chooser, args);
      // The parentheses keep the commas inside the braces from splitting the macro's arguments.
      g_signal_connect(d, "response", G_CALLBACK(on_chooser_response), (new DialogJob{reply, multiple, false}));
      gtk_widget_show(d);
      return;
    }
    if (kind == "message" || kind == "confirm") {
      bool confirm = kind == "confirm";
      std::string level = text_arg(args, "kind");
      // An explicit level wins; without one a confirmation shows the question icon and a message
      // the information icon.
      GtkMessageType type = level == "error" ? GTK_MESSAGE_ERROR : level == "warning" ? GTK_MESSAGE_WARNING
                            : confirm          ? GTK_MESSAGE_QUESTION
                                               : GTK_MESSAGE_INFO;
      // The text goes through "%s" so that a percent sign in it is not read as a format.
      GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
                                            "%s", text_arg(args, "message").c_str());
      if (!title.empty()) gtk_window_set_title(GTK_WINDOW(d), title.c_str());
      g_signal_connect(d, "response", G_CALLBACK(on_message_response), (new DialogJob{reply, false, confirm}));
      gtk_widget_show(d);
      return;
    }
    reply(error_answer("Command plugin:dialog|" + kind + " not found"));
  });
}

}  // namespace kv
