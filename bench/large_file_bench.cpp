// Peak resident memory while a 1 GB PDF goes through the steps that read a whole file: opening
// it, ingesting it (its text, with the content hash of the extraction cache), and saving and
// loading a project archive that holds it. Each step runs in a process of its own and prints
// the process's peak beside its resident memory before the step, so the step's own growth shows;
// it should not follow the file's size. The file is sparse (a 1 GB stream of zeros the page never
// uses), written once into a private folder under /tmp and removed afterwards.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ingest/document_extractor.h"
#include "json/json.h"
#include "pdf/mupdf_doc.h"
#include "project/project_archive.h"
#include "proc_status.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kv::bench::status_mb;

constexpr long long kFileBytes = 1LL << 30;

// A one-page PDF with an unused stream object that makes the file `total` bytes long, most of it
// a hole. False when it cannot be written.
bool write_sparse_pdf(const fs::path& path, long long total) {
  std::string head = "%PDF-1.7\n";
  std::vector<long long> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(static_cast<long long>(head.size()));
    head += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::string content = "BT /F1 24 Tf 72 700 Td (A large file) Tj ET";
  object("<</Type/Catalog/Pages 2 0 R>>");
  object("<</Type/Pages/Kids[3 0 R]/Count 1>>");
  object("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>");
  object("<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream");
  object("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  offsets.push_back(static_cast<long long>(head.size()));
  const long long padding = total - static_cast<long long>(head.size()) - 1024;
  head += "6 0 obj\n<</Length " + std::to_string(padding) + ">>\nstream\n";
  const long long hole_at = static_cast<long long>(head.size());
  std::string tail = "\nendstream\nendobj\n";
  const long long xref_at = hole_at + padding + static_cast<long long>(tail.size());
  tail += "xref\n0 7\n0000000000 65535 f \n";
  for (long long o : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", o);
    tail += line;
  }
  tail += "trailer\n<</Size 7/Root 1 0 R>>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  bool ok = ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
            ::pwrite(fd, tail.data(), tail.size(), hole_at + padding) == static_cast<ssize_t>(tail.size());
  return ::close(fd) == 0 && ok;
}

template <class Fn>
bool in_child(const char* label, Fn fn) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    const double before = status_mb("VmRSS:");
    auto t0 = Clock::now();
    std::string outcome = fn();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%s: peak RSS %.0f MB (%.0f MB before the step), %.2f s; %s\n", label, status_mb("VmHWM:"), before, s,
                outcome.c_str());
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  char dir_template[] = "/tmp/korvanel_large_file_XXXXXX";
  if (!::mkdtemp(dir_template)) return 1;
  const fs::path dir = dir_template;
  const fs::path pdf = dir / "large.pdf";
  if (!write_sparse_pdf(pdf, kFileBytes)) {
    std::fprintf(stderr, "large_file_bench: cannot write %s\n", pdf.c_str());
    return 1;
  }
  std::printf("a %.0f MB PDF (one text page and an unused stream):\n", kFileBytes / 1048576.0);
  bool ok = true;
  ok &= in_child("  open it and draw its page", [&] {
    auto doc = kv::MuPdfDoc::open(pdf.string());
    if (!doc) return "failed: " + doc.error().message();
    auto page = (*doc)->render_page_rgba(0, 1.0f);
    return page ? std::string("drawn") : "failed: " + page.error().message();
  });
  ok &= in_child("  ingest it (text, content hash)", [&] {
    kv::DocumentExtractor extractor;
    auto r = extractor.extract(pdf);
    if (!r) return "failed: " + r.error();
    return std::string("text \"") + r->result->content.substr(0, 12) + "\"";
  });
  const fs::path archive = dir / "project.kvn";
  ok &= in_child("  save a project archive holding it", [&] {
    kv::Json project = {{"version", "1.0"},
                        {"project", {{"pdfs", kv::Json::array({{{"id", "big"}, {"name", "large.pdf"}, {"path", pdf.string()}}})}}}};
    auto r = kv::save_project_archive(archive, project.dump());
    return r ? std::string("saved") : "failed: " + r.error();
  });
  ok &= in_child("  load that project archive", [&] {
    auto r = kv::load_project_archive(archive);
    if (!r) return "failed: " + r.error();
    auto value = kv::Json::parse(*r);
    for (const auto& entry : value["project"]["pdfs"]) fs::remove(entry.value("path", std::string()));
    return std::string("loaded");
  });
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
