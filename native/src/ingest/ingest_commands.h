// The ingestion and index-search commands.
#pragma once

#include "commands/dispatcher.h"

namespace kv {

// ingest_file {"id", "path"}: extracts the document, writes indices/<id>.json, answers the
// IngestionResult. Every failure is an AppError::Internal text.
CommandResult cmd_ingest_file(ArgReader& args, CommandEnv& env);

// cancel_ingestion {"id"}: stops the running extractions of the document (its project closed, the
// PDF removed): no further page is read, their ingest_file fails and writes no index, and what
// they read is kept for the next ingestion to go on from, as after an interrupted one. Answers
// how many were running.
CommandResult cmd_cancel_ingestion(ArgReader& args, CommandEnv& env);

// ingestion_interrupted {"id"}: true when an extraction of the document was cut short (the
// process ended while it ran) and left its pages for the next ingestion to go on from; false for
// one that finished, failed or never ran, and for an id that names no index file.
CommandResult cmd_ingestion_interrupted(ArgReader& args, CommandEnv& env);

// index_outdated {"id", "path"}: true when the document's index was built from other content
// than the file at "path" holds now (a plan revised under its id), no longer reads, or is not
// there at all; false when it matches and when the file cannot be examined.
CommandResult cmd_index_outdated(ArgReader& args, CommandEnv& env);

// search_index {"docId", "pageIdx", "query"}: snippets of the matches on one page; a document
// without an index file answers no matches. Failures are plain texts.
CommandResult cmd_search_index(ArgReader& args, CommandEnv& env);

}  // namespace kv
