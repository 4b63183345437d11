#include "ingest/document_extractor.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "core/file_checks.h"
#include "ingest/extraction_journal.h"
#include "ingest/content_hash.h"
#include "ingest/file_bytes.h"
#include "ingest/page_cleanup.h"
#include "ocr/image_decode.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_workers.h"
#include "ocr/page_ocr.h"
#include "pdf/mupdf_bridge_text.h"
#include "pdf/mupdf_doc.h"
#include "text/utf8_text.h"

namespace kv {

namespace {

enum class FileKind { Pdf, Image, Other };

struct Sniffed {
  FileKind kind = FileKind::Other;
  const char* mime = "";
};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// What sniff looks at: MuPDF, like other readers, accepts a PDF header some way into the file.
constexpr std::size_t kSniffBytes = 1024;

Sniffed sniff(std::string_view bytes) {
  if (bytes.substr(0, kSniffBytes).find("%PDF-") != std::string_view::npos) return {FileKind::Pdf, "application/pdf"};
  const struct {
    std::string_view magic;
    const char* mime;
  } images[] = {{"\x89PNG\r\n\x1a\n", "image/png"}, {"\xFF\xD8\xFF", "image/jpeg"}, {"II*\0", "image/tiff"},
                {"MM\0*", "image/tiff"},         {"GIF87a", "image/gif"},      {"GIF89a", "image/gif"},
                {"BM", "image/bmp"}};
  for (const auto& i : images)
    if (starts_with(bytes, i.magic)) return {FileKind::Image, i.mime};
  if (starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return {FileKind::Image, "image/webp"};
  return {};
}

std::string settings_key(const ExtractionSettings& s) {
  return std::to_string(s.ocr_dpi);
}

struct LayerText {
  std::string text;
  int chars = -1;
};

LayerText text_layer(MuPdfDoc& doc, int32_t page) {
  auto r = doc.with_bridge([&](bridge_context* ctx, bridge_document* d) -> AppResult<LayerText> {
    LayerText out;
    int length = 0;
    char* text = mupdf_extract_page_text_counted(ctx, d, page, &length, &out.chars);
    if (text && length > 0) out.text = utf8_lossy(std::string_view(text, static_cast<size_t>(length)));
    mupdf_free_text(text);
    return out;
  });
  return r ? std::move(*r) : LayerText{};
}

std::optional<std::string> ocr_page(MuPdfDoc& doc, int32_t page, int dpi) {
  auto bounds = doc.get_page_bounds(page);
  if (!bounds) return std::nullopt;
  const PageRect rect{(*bounds)[0], (*bounds)[1], (*bounds)[2], (*bounds)[3]};
  const float scale = fit_scale(rect, static_cast<float>(dpi) / 72.0f);
  auto image = render_gray(doc, page, rect, scale);
  if (!image || !*image) return std::nullopt;
  return recognise_scan_text(**image, static_cast<int>(scale * 72.0f + 0.5f));
}

std::string page_content(MuPdfDoc& doc, int32_t page, const ExtractionSettings& s) {
  // A text layer, however short, is what the page says: OCR of a drawing around a sheet number
  // only adds noise. Only a page without one is read by OCR.
  LayerText layer = text_layer(doc, page);
  if (layer.chars != 0) return clean_page_text(layer.text);
  auto ocr = ocr_page(doc, page, s.ocr_dpi);
  if (ocr && !trim_unicode_whitespace(*ocr).empty()) return clean_page_text(*ocr);
  return clean_page_text(layer.text);
}

Json pdf_metadata(MuPdfDoc& doc, int32_t page_count) {
  Json out = Json::object();
  out["mime_type"] = "application/pdf";
  const struct {
    const char* key;
    const char* name;
  } keys[] = {{"format", "format"},           {"encryption", "encryption"},
              {"info:Title", "title"},         {"info:Author", "author"},
              {"info:Subject", "subject"},     {"info:Keywords", "keywords"},
              {"info:Creator", "creator"},     {"info:Producer", "producer"},
              {"info:CreationDate", "creation_date"}, {"info:ModDate", "modification_date"}};
  (void)doc.with_bridge([&](bridge_context* ctx, bridge_document* d) -> AppResult<Unit> {
    for (const auto& k : keys) {
      char* value = mupdf_lookup_metadata(ctx, d, k.key);
      if (value && *value) out[k.name] = utf8_lossy(value);
      mupdf_free_text(value);
    }
    return Unit{};
  });
  out["pages"] = Json{{"total_count", page_count}};
  return out;
}

Extraction assemble(std::vector<std::string> contents, Json metadata) {
  Extraction out;
  out.pages.emplace();
  for (size_t i = 0; i < contents.size(); ++i) {
    out.content += contents[i];
    out.content += '\n';
    out.pages->push_back(ExtractedPage{static_cast<int32_t>(i + 1), std::move(contents[i])});
  }
  out.metadata = std::move(metadata);
  return out;
}

Expected<Extraction, std::string> extract_pdf(const std::filesystem::path& path, const ExtractionSettings& s,
                                              ExtractionJournal* journal, const std::function<bool()>& stopped,
                                              std::atomic<uint64_t>& pages_read) {
  auto first = MuPdfDoc::open(path.string());
  if (!first) return unexpected(first.error().message());
  const int32_t count = (*first)->page_count();
  Json metadata = pdf_metadata(**first, count);
  std::vector<std::string> contents(static_cast<size_t>(std::max(count, 0)));

  // One handle per worker: a MuPDF context may be used by one thread at a time.
  OcrWorkers& workers = OcrWorkers::shared();
  std::vector<std::unique_ptr<MuPdfDoc>> handles(static_cast<size_t>(workers.size()));
  if (journal && journal->done_count() > 0) {
    std::printf("Ingestion: Resuming an unfinished extraction: %zu pages read before\n", journal->done_count());
    std::fflush(stdout);
  }
  workers.for_each(count, OcrWorkers::Priority::Background, [&](int worker, int page) {
    if (stopped()) return;  // the pages left go by at once, so work queued behind them starts
    if (journal) {
      if (auto done = journal->done(page)) {
        contents[static_cast<size_t>(page)] = std::move(*done);
        return;
      }
      if (journal->given_up(page)) {
        std::printf("Ingestion: Page %d left without text: extraction stopped on it twice\n", page + 1);
        std::fflush(stdout);
        journal->record(page, "");
        return;
      }
      journal->reading(page);
    }
    auto& handle = handles[static_cast<size_t>(worker)];
    if (!handle) {
      auto opened = MuPdfDoc::open(path.string());
      if (!opened) return;  // its pages stay empty
      handle = std::move(*opened);
    }
    contents[static_cast<size_t>(page)] = page_content(*handle, page, s);
    ++pages_read;
    if (journal) journal->record(page, contents[static_cast<size_t>(page)]);
  });
  if (stopped()) return unexpected(std::string(kExtractionCancelled));
  return assemble(std::move(contents), std::move(metadata));
}

Expected<Extraction, std::string> extract_image(const std::string& bytes, const char* mime,
                                                std::atomic<uint64_t>& pages_read) {
  auto decoded = decode_gray_image(bytes);
  if (!decoded) return unexpected(decoded.error());
  std::optional<std::string> text;
  OcrWorkers::shared().for_each(1, OcrWorkers::Priority::Background, [&](int, int) {
    text = recognise_scan_text(decoded->image, decoded->dpi > 0 ? decoded->dpi : 300);
  });
  ++pages_read;
  Json metadata = Json::object();
  metadata["mime_type"] = mime;
  metadata["width"] = decoded->image.width;
  metadata["height"] = decoded->image.height;
  metadata["pages"] = Json{{"total_count", 1}};
  return assemble({clean_page_text(text.value_or(""))}, std::move(metadata));
}

}  // namespace

std::optional<int32_t> total_page_count(const Json& metadata) {
  if (!metadata.is_object()) return std::nullopt;
  auto pages = metadata.find("pages");
  if (pages == metadata.end() || !pages->is_object()) return std::nullopt;
  auto total = pages->find("total_count");
  if (total == pages->end() || !total->is_number_integer()) return std::nullopt;
  // A count the index's 32-bit field cannot hold, or below zero, counts no pages: cut to 32 bits
  // it would turn into some other, wrong count (2^32 + 5 into 5).
  if (total->is_number_unsigned()) {
    const auto count = total->get<uint64_t>();
    if (count > static_cast<uint64_t>(INT32_MAX)) return std::nullopt;
    return static_cast<int32_t>(count);
  }
  const auto count = total->get<int64_t>();
  if (count < 0 || count > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(count);
}

DocumentExtractor::DocumentExtractor(ExtractionSettings settings, std::size_t cache_entries)
    : settings_(settings), cache_(cache_entries) {}

DocumentExtractor& DocumentExtractor::shared() {
  static DocumentExtractor extractor;
  return extractor;
}

Expected<IdentifiedFile, std::string> DocumentExtractor::identify(const std::filesystem::path& path) const {
  if (auto why = input_file_problem(path.string())) return unexpected("Failed to read file: " + *why);
  auto head = read_ingest_head(path, kSniffBytes);
  if (!head) return unexpected("Failed to read file: " + head.error());
  const Sniffed kind = sniff(*head);
  if (kind.kind == FileKind::Other) return unexpected(std::string("not a PDF or an image file"));
  IdentifiedFile out;
  out.path = path;
  out.pdf = kind.kind == FileKind::Pdf;
  out.mime = kind.mime;
  // A PDF is hashed as it is read and MuPDF reads it from disk, so a large plan set is never held
  // whole; an image is decoded whole anyway.
  if (!out.pdf) {
    auto bytes = read_ingest_file(path);
    if (!bytes) return unexpected("Failed to read file: " + bytes.error());
    out.image = std::move(*bytes);
    out.content_hash = content_hash(out.image);
  } else {
    auto hash = hash_ingest_file(path);
    if (!hash) return unexpected("Failed to read file: " + hash.error());
    out.content_hash = std::move(*hash);
  }
  out.key = out.content_hash + "/" + settings_key(settings_);
  return out;
}

Expected<Extraction, std::string> DocumentExtractor::run(const IdentifiedFile& file, const std::filesystem::path& journal_file,
                                                         const ExtractionFlights::Lead& lead) {
  if (!file.pdf) return extract_image(file.image, file.mime, pages_read_);
  std::optional<ExtractionJournal> journal;
  if (!journal_file.empty()) journal.emplace(journal_file, file.key);
  return extract_pdf(file.path, settings_, journal ? &*journal : nullptr, [&lead] { return lead.abandoned(); },
                     pages_read_);
}

Expected<ExtractOutcome, std::string> DocumentExtractor::extract(const IdentifiedFile& file,
                                                                  const std::filesystem::path& journal,
                                                                  std::stop_token stop) {
  const auto cached = [&]() -> std::optional<ExtractOutcome> {
    std::lock_guard<std::mutex> g(cache_mutex_);
    if (const auto* hit = cache_.get(file.key)) return ExtractOutcome{*hit, true, file.content_hash};
    return std::nullopt;
  };
  for (;;) {
    if (auto hit = cached()) return *hit;
    auto turn = flights_.lead_or_join(file.key, stop);
    if (auto* wait = std::get_if<ExtractionFlights::Wait>(&turn)) {
      std::printf("Ingestion: Joined the extraction of the same content under way\n");
      std::fflush(stdout);
      auto joined = wait->get(stop);
      if (stop.stop_requested()) return unexpected(std::string(kExtractionCancelled));
      if (!joined) continue;  // everyone else it waited with was cancelled: extract it afresh
      if (!*joined) return unexpected(joined->error());
      return ExtractOutcome{**joined, false, file.content_hash};
    }
    auto& lead = std::get<ExtractionFlights::Lead>(turn);
    // One that ended just before this lead began has put its result in the cache.
    if (auto hit = cached()) {
      lead.finish(hit->result);
      return *hit;
    }
    auto extraction = run(file, journal, lead);
    if (lead.abandoned()) {
      lead.finish(std::nullopt);
      return unexpected(std::string(kExtractionCancelled));
    }
    if (!extraction) {
      lead.finish(unexpected(extraction.error()));
      return unexpected(extraction.error());
    }
    auto result = std::make_shared<const Extraction>(std::move(*extraction));
    {
      std::lock_guard<std::mutex> g(cache_mutex_);
      cache_.put(file.key, result);
    }
    lead.finish(result);
    // Others kept the extraction going to its end: this request was still cancelled.
    if (stop.stop_requested()) return unexpected(std::string(kExtractionCancelled));
    return ExtractOutcome{result, false, file.content_hash};
  }
}

Expected<ExtractOutcome, std::string> DocumentExtractor::extract(const std::filesystem::path& path,
                                                                  const std::filesystem::path& journal,
                                                                  std::stop_token stop) {
  auto file = identify(path);
  if (!file) return unexpected(file.error());
  return extract(*file, journal, stop);
}

}  // namespace kv
