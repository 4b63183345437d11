// Bodies of the settings, company logo and user template commands (all run at once).
#pragma once

#include "commands/dispatcher.h"

namespace kv {

CommandResult cmd_get_setting(ArgReader& args, CommandEnv& env);
CommandResult cmd_set_setting(ArgReader& args, CommandEnv& env);
CommandResult cmd_delete_setting(ArgReader& args, CommandEnv& env);
CommandResult cmd_get_all_settings(ArgReader& args, CommandEnv& env);
CommandResult cmd_import_company_logo(ArgReader& args, CommandEnv& env);
CommandResult cmd_delete_company_logo(ArgReader& args, CommandEnv& env);
CommandResult cmd_load_user_templates(ArgReader& args, CommandEnv& env);
CommandResult cmd_save_user_templates(ArgReader& args, CommandEnv& env);

}  // namespace kv
