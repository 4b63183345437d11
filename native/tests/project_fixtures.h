// Project JSON and files for the project container tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "test_support.h"

namespace kv::test {

inline Json pdf_entry(const std::string& id, const std::string& path) {
  return {{"id", id}, {"name", "plan.pdf"}, {"pageCount", 1}, {"fileSize", 0}, {"path", path}, {"url", path}};
}

inline Json project_file(const std::vector<Json>& pdfs) {
  return {{"version", "1.0"},
          {"project", {{"id", "p1"}, {"name", "Job"}, {"pdfs", pdfs}, {"markups", {{"default", Json::array()}}}}}};
}

// The id of a process that has ended (a run that is over), or -1 when none could be started.
inline pid_t ended_process_id() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return child;
}

// A folder holding two small PDFs copied from the fixtures, and a harness to call commands.
struct ProjectScene {
  TempDir tmp;
  Harness h{tmp.path() / "data"};
  std::filesystem::path a = tmp.path() / "a.pdf";
  std::filesystem::path b = tmp.path() / "b.pdf";
  std::vector<std::filesystem::path> extracted;  // removed at the end

  ProjectScene() {
    std::filesystem::copy_file(fixture("letter.pdf"), a);
    std::filesystem::copy_file(fixture("many_pages.pdf"), b);
  }
  ~ProjectScene() {
    std::error_code ec;
    for (const auto& p : extracted) std::filesystem::remove(p, ec);
  }
  Json two_pdfs() const { return project_file({pdf_entry("doc-a", a.string()), pdf_entry("doc-b", b.string())}); }

  Answer save(const char* command, const std::filesystem::path& path, const Json& project) {
    return h.call(command, Json{{"path", path.string()}, {"data", project.dump()}}.dump());
  }
  // The loaded project JSON (parsed), remembering its extracted files; or the error as a string.
  Json load(const char* command, const std::filesystem::path& path) {
    Answer a = h.call(command, Json{{"path", path.string()}}.dump());
    Json text = Json::parse(a.json);
    if (!a.ok) return text;
    Json value = Json::parse(text.get<std::string>());
    for (auto& e : value["project"]["pdfs"])
      for (const char* key : {"url", "path"})
        if (e.contains(key) && e[key].get<std::string>().find("/korvanel_") != std::string::npos)
          extracted.emplace_back(e[key].get<std::string>());
    return value;
  }
};

}  // namespace kv::test
