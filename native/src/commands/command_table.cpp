#include "commands/core_commands.h"
#include "commands/dispatcher.h"
#include "export/export_pdf.h"
#include "pdf/doc_state.h"
#include "pdf/page_commands.h"

namespace kv {

namespace {

CommandBody later(std::string_view name) {
  return [name](ArgReader&, CommandEnv&) { return cmd_not_built_yet(name); };
}

}  // namespace

std::vector<CommandSpec> command_table() {
  using M = CommandMode;
  return {
      {"open_file", M::Task, cmd_open_file},
      {"get_page_image_bytes", M::Task, cmd_get_page_image_bytes},
      {"prefetch_pages", M::Task, cmd_prefetch_pages},
      {"invalidate_pdf_cache", M::Task, cmd_invalidate_pdf_cache},
      {"get_page_dimensions", M::Task, cmd_get_page_dimensions},
      {"has_ocr_support", M::Now, cmd_has_ocr_support},
      {"get_pdf_outline", M::Task, later("get_pdf_outline")},
      {"extract_page_text", M::Task, later("extract_page_text")},
      {"extract_region_text", M::Task, later("extract_region_text")},
      {"search_page", M::Task, later("search_page")},
      {"search_document", M::Task, later("search_document")},
      {"ingest_file", M::Task, later("ingest_file")},
      {"search_index", M::Task, later("search_index")},
      {"detect_count_candidates", M::TaskBlocking, later("detect_count_candidates")},
      {"markup_add", M::Now, later("markup_add")},
      {"markup_update", M::Now, later("markup_update")},
      {"markup_delete", M::Now, later("markup_delete")},
      {"markup_clear", M::Now, later("markup_clear")},
      {"markup_bulk_load", M::Now, later("markup_bulk_load")},
      {"get_visible_markups", M::Now, later("get_visible_markups")},
      {"get_markup_candidates", M::Now, later("get_markup_candidates")},
      {"get_all_markups", M::Now, later("get_all_markups")},
      {"export_pdf", M::Task, cmd_export_pdf},
      {"generate_typst_estimate", M::TaskBlocking, later("generate_typst_estimate")},
      {"load_project_file", M::Task, later("load_project_file")},
      {"save_project_file", M::Task, later("save_project_file")},
      {"load_project_bundle", M::Task, later("load_project_bundle")},
      {"save_project_bundle", M::Task, later("save_project_bundle")},
      {"load_user_templates", M::Now, later("load_user_templates")},
      {"save_user_templates", M::Now, later("save_user_templates")},
      {"get_setting", M::Now, later("get_setting")},
      {"set_setting", M::Now, later("set_setting")},
      {"delete_setting", M::Now, later("delete_setting")},
      {"get_all_settings", M::Now, later("get_all_settings")},
      {"import_company_logo", M::Now, later("import_company_logo")},
      {"delete_company_logo", M::Now, later("delete_company_logo")},
      {"take_pending_open_path", M::Now, cmd_take_pending_open_path},
      {"diagnostic_log", M::Now, cmd_diagnostic_log},
  };
}

}  // namespace kv
