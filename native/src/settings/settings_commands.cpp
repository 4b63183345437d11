/*
 * Adapts the settings, logo and template functions to the command interface: take the arguments,
 * stop if one was bad, call the function, turn its result into JSON. The settings and logo bodies
 * convert their errors through app_error or to_command_result, while the template bodies pass on
 * plain message texts.
 */
#include "settings/settings_commands.h"

#include "settings/company_logo.h"
#include "settings/settings.h"
#include "settings/user_templates.h"

namespace kv {

namespace {

// Success carries no data, so it is answered as null.
CommandResult done(AppResult<Unit> r) {
  if (!r) return app_error(r.error());
  return Json();
}

}  // namespace

CommandResult cmd_get_setting(ArgReader& args, CommandEnv& env) {
  auto key = args.text("key");
  if (args.failed()) return Json();
  auto value = get_setting(*env.app, key);
  if (!value) return app_error(value.error());
  // An absent key answers null, which the caller can tell from a stored empty text.
  return *value ? Json(**value) : Json();
}

CommandResult cmd_set_setting(ArgReader& args, CommandEnv& env) {
  auto key = args.text("key");
  auto value = args.text("value");
  // Checked after both reads and before the store is touched, so a bad argument changes nothing.
  if (args.failed()) return Json();
  return done(set_setting(*env.app, key, value));
}

CommandResult cmd_delete_setting(ArgReader& args, CommandEnv& env) {
  auto key = args.text("key");
  if (args.failed()) return Json();
  return done(delete_setting(*env.app, key));
}

CommandResult cmd_get_all_settings(ArgReader&, CommandEnv& env) { return to_command_result(load_settings(*env.app)); }

CommandResult cmd_import_company_logo(ArgReader& args, CommandEnv& env) {
  auto source = args.text("sourcePath");
  if (args.failed()) return Json();
  auto info = import_company_logo(*env.app, source);
  if (!info) return app_error(info.error());
  return to_json(*info);
}

CommandResult cmd_delete_company_logo(ArgReader&, CommandEnv& env) { return done(delete_company_logo(*env.app)); }

CommandResult cmd_load_user_templates(ArgReader&, CommandEnv& env) {
  auto text = load_user_templates(*env.app);
  if (!text) return unexpected(text.error());
  // Sent as one JSON string, not as parsed JSON: the page receives the text "[]", not an array.
  return Json(std::move(*text));
}

CommandResult cmd_save_user_templates(ArgReader& args, CommandEnv& env) {
  auto text = args.text("templatesJson");
  if (args.failed()) return Json();
  auto saved = save_user_templates(*env.app, text);
  if (!saved) return unexpected(saved.error());
  return Json();
}

}  // namespace kv
