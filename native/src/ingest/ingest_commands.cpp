#include "ingest/ingest_commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ingest/extraction_journal.h"
#include "ingest/index_file.h"
#include "ingest/index_search.h"
#include "ingest/index_source.h"
#include "ingest/ingestion_runs.h"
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

std::string cancelled_message() { return IngestionError{IngestionErrorKind::ExtractionFailed, kExtractionCancelled}.message(); }

// Extracts the document and writes its index; nothing when the request is superseded meanwhile.
std::optional<CommandResult> lead_ingestion(IngestionRuns::Request& request,
                                            const Expected<PreparedIngestion, IngestionError>& prepared,
                                            const std::filesystem::path& file) {
  // Gone before the lead ends, so that the next lead finds the journal as this one left it.
  JournalRemoval journal_goes(file);
  if (!prepared) return internal(prepared.error().message());
  auto result = IngestionService::finish(*prepared, DocumentExtractor::shared(), extraction_journal_path(file),
                                         request.stop_token());
  if (!result) {
    if (request.cancelled()) {
      journal_goes.keep();
      return internal(result.error().message());
    }
    // What it read is of content no longer on disk.
    if (request.superseded()) return std::nullopt;
    return internal(result.error().message());
  }
  if (!request.settle()) return std::nullopt;
  Json json = to_json(*result);
  std::string bytes = dump_json(json);
  auto written = write_index_file(file, bytes);
  if (!written) return internal(written.error());
  std::printf("[Ingestion] Saved index to %s\n", debug_quoted(file.string()).c_str());
  std::fflush(stdout);
  return CommandResult(std::move(json));
}

CommandResult answer_of_another(IngestionRuns::Request& request) {
  auto answer = request.answer();
  if (!answer) return internal(cancelled_message());
  return *answer;
}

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
  IngestionRuns::Request request(IngestionRuns::shared(), id);
  const auto prepared = IngestionService::prepare(id, path, DocumentExtractor::shared());
  // A file that cannot be examined or read has no content: it differs from any that can.
  switch (request.admit(prepared ? prepared->file.key : std::string())) {
    case IngestionRuns::Request::Turn::Cancelled:
      return internal(cancelled_message());
    case IngestionRuns::Request::Turn::Follow:
      return answer_of_another(request);
    case IngestionRuns::Request::Turn::Lead:
      break;
  }
  auto answer = lead_ingestion(request, prepared, file);
  request.end_lead(answer);
  return answer ? *answer : answer_of_another(request);
}

CommandResult cmd_cancel_ingestion(ArgReader& args, CommandEnv&) {
  auto id = args.text("id");
  if (args.failed()) return Json();
  return Json(IngestionRuns::shared().cancel(id));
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
