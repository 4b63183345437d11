#include "ingest/ingest_commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ingest/extraction_journal.h"
#include "ingest/index_file.h"
#include "ingest/index_search.h"
#include "ingest/index_source.h"
#include "ingest/ingestion_cancels.h"
#include "ingest/ingestion_service.h"
#include "ingest/log_text.h"

namespace kv {

namespace {

CommandResult internal(const std::string& detail) { return app_error(AppError::internal(detail)); }

// The journal of an ingestion goes however the command ends, written index or failure: one left
// behind means an extraction the process did not live through, and only that is resumed. A
// failed extraction's journal would otherwise be taken for one cut short, and its pages begun
// and never read for pages the reader died on.
class JournalRemoval {
 public:
  explicit JournalRemoval(std::filesystem::path index_file) : index_file_(std::move(index_file)) {}
  JournalRemoval(const JournalRemoval&) = delete;
  JournalRemoval& operator=(const JournalRemoval&) = delete;
  ~JournalRemoval() {
    if (!index_file_.empty()) remove_extraction_journal(index_file_);
  }
  // A cancelled extraction is one cut short: what it read stays for the next one to go on from.
  void keep() { index_file_.clear(); }

 private:
  std::filesystem::path index_file_;
};

}  // namespace

CommandResult cmd_ingest_file(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  auto path = args.text("path");
  if (args.failed()) return Json();
  // The id names a file: refuse anything that could lead out of the index folder.
  if (!is_safe_index_id(id)) return internal("Invalid document id for an index file: " + debug_quoted(id));
  // Pages are recorded beside the index as they are read, so that an extraction cut short by a
  // quit or a crash resumes where it stopped on the next ingestion of the document.
  const auto file = index_file_path(env.app->app_data_dir(), id);
  JournalRemoval journal_goes(file);
  const IngestionRun run(id);
  auto result = IngestionService::ingest_document(id, path, DocumentExtractor::shared(), extraction_journal_path(file),
                                                  &run.cancelled());
  if (!result) {
    if (run.cancelled()) journal_goes.keep();
    return internal(result.error().message());
  }
  Json json = to_json(*result);
  std::string bytes = dump_json(json);
  auto written = write_index_file(file, bytes);
  if (!written) return internal(written.error());
  std::printf("[Ingestion] Saved index to %s\n", debug_quoted(file.string()).c_str());
  std::fflush(stdout);
  return json;
}

CommandResult cmd_cancel_ingestion(ArgReader& args, CommandEnv&) {
  auto id = args.text("id");
  if (args.failed()) return Json();
  return Json(IngestionCancels::shared().cancel(id));
}

CommandResult cmd_ingestion_interrupted(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  if (args.failed()) return Json();
  if (!is_safe_index_id(id)) return Json(false);
  const auto journal = extraction_journal_path(index_file_path(env.app->app_data_dir(), id));
  std::error_code ec;
  return Json(std::filesystem::is_regular_file(std::filesystem::symlink_status(journal, ec)));
}

CommandResult cmd_index_outdated(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  auto path = args.text("path");
  if (args.failed()) return Json();
  if (!is_safe_index_id(id)) return Json(false);
  auto index = read_index_file(index_file_path(env.app->app_data_dir(), id));
  // An index that no longer reads is of no use to search: build it again.
  if (!index) return Json(true);
  // No index at all (a project from another machine, a cleared data folder): search needs one
  // built, as for a file just added, when there is a file to build it from.
  if (!*index) return Json(stat_index_source(path).has_value());
  return Json(index_outdated(**index, path));
}

CommandResult cmd_search_index(ArgReader& args, CommandEnv& env) {
  auto doc_id = args.text("docId");
  auto page = args.i32("pageIdx");
  auto query = args.text("query");
  if (args.failed()) return Json();
  IndexSearchResult out{doc_id, {}};
  if (!is_safe_index_id(doc_id)) return to_json(out);
  auto index = read_index_file(index_file_path(env.app->app_data_dir(), doc_id));
  if (!index) return unexpected(index.error());
  if (*index) out.matches = search_ingested(**index, page, query);
  return to_json(out);
}

}  // namespace kv
