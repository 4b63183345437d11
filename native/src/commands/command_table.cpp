/*
 * Ties each command name to the way it is run and to its body. A Dispatcher built from this table
 * finds an entry by exact name, in table order, so the first of two equal names would win. The
 * mode then picks the path: Now runs the body on the calling thread under one mutex, Task on the
 * workers pool, TaskBlocking on the separate blocking pool.
 */
#include "autocount/autocount_command.h"
#include "commands/core_commands.h"
#include "commands/dispatcher.h"
#include "estimate/estimate_command.h"
#include "export/export_pdf.h"
#include "ingest/ingest_commands.h"
#include "markup/markup_commands.h"
#include "pdf/doc_state.h"
#include "pdf/page_commands.h"
#include "pdf/text_commands.h"
#include "project/project_commands.h"
#include "settings/settings_commands.h"

namespace kv {

// Each call builds a new vector. The names are views of string literals, so they stay valid for
// the whole run.
std::vector<CommandSpec> command_table() {
  using M = CommandMode;
  // The mode is also a locking choice. Two set_setting calls from different threads run one after
  // the other because both are Now; as Task entries they could overlap. Task bodies may run beside
  // each other and beside a Now body, so they cannot count on that mutex. cancel_ingestion is Now
  // and so needs no free worker while ingest_file occupies one.
  return {
      {"open_file", M::Task, cmd_open_file},
      {"close_documents", M::Task, cmd_close_documents},
      {"get_page_image_bytes", M::Task, cmd_get_page_image_bytes},
      {"prefetch_pages", M::Task, cmd_prefetch_pages},
      {"prefetch_thumbnails", M::Task, cmd_prefetch_thumbnails},
      {"invalidate_pdf_cache", M::Task, cmd_invalidate_pdf_cache},
      {"get_page_dimensions", M::Task, cmd_get_page_dimensions},
      {"has_ocr_support", M::Now, cmd_has_ocr_support},
      {"get_pdf_outline", M::Task, cmd_get_pdf_outline},
      {"extract_page_text", M::Task, cmd_extract_page_text},
      {"extract_region_text", M::Task, cmd_extract_region_text},
      {"search_page", M::Task, cmd_search_page},
      {"search_document", M::Task, cmd_search_document},
      {"ingest_file", M::Task, cmd_ingest_file},
      {"cancel_ingestion", M::Now, cmd_cancel_ingestion},
      {"ingestion_interrupted", M::Task, cmd_ingestion_interrupted},
      {"index_outdated", M::Task, cmd_index_outdated},
      {"search_index", M::Task, cmd_search_index},
      {"detect_count_candidates", M::TaskBlocking, cmd_detect_count_candidates},
      {"markup_add", M::Now, cmd_markup_add},
      {"markup_update", M::Now, cmd_markup_update},
      {"markup_delete", M::Now, cmd_markup_delete},
      {"markup_clear", M::Now, cmd_markup_clear},
      {"markup_bulk_load", M::Now, cmd_markup_bulk_load},
      {"get_visible_markups", M::Now, cmd_get_visible_markups},
      {"get_markup_candidates", M::Now, cmd_get_markup_candidates},
      {"get_all_markups", M::Now, cmd_get_all_markups},
      {"export_pdf", M::Task, cmd_export_pdf},
      {"generate_typst_estimate", M::TaskBlocking, cmd_generate_typst_estimate},
      {"load_project_file", M::Task, cmd_load_project_file},
      {"save_project_file", M::Task, cmd_save_project_file},
      {"load_project_bundle", M::Task, cmd_load_project_bundle},
      {"save_project_bundle", M::Task, cmd_save_project_bundle},
      {"load_user_templates", M::Now, cmd_load_user_templates},
      {"save_user_templates", M::Now, cmd_save_user_templates},
      {"get_setting", M::Now, cmd_get_setting},
      {"set_setting", M::Now, cmd_set_setting},
      {"delete_setting", M::Now, cmd_delete_setting},
      {"get_all_settings", M::Now, cmd_get_all_settings},
      {"import_company_logo", M::TaskBlocking, cmd_import_company_logo},
      {"delete_company_logo", M::Now, cmd_delete_company_logo},
      {"take_pending_open_path", M::Now, cmd_take_pending_open_path},
      {"diagnostic_log", M::Now, cmd_diagnostic_log},
  };
}

}  // namespace kv
