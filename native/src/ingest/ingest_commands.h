// The ingestion and index-search commands.
#pragma once

#include "commands/dispatcher.h"

namespace kv {

// ingest_file {"id", "path"}: extracts the document, writes indices/<id>.json, answers the
// IngestionResult. Every failure is an AppError::Internal text.
CommandResult cmd_ingest_file(ArgReader& args, CommandEnv& env);

// search_index {"docId", "pageIdx", "query"}: snippets of the matches on one page; a document
// without an index file answers no matches. Failures are plain texts.
CommandResult cmd_search_index(ArgReader& args, CommandEnv& env);

}  // namespace kv
