#include <gtest/gtest.h>
#include <sys/stat.h>

#include "project/project_archive.h"
#include "project/project_paths.h"
#include "full_disk.h"
#include "project_fixtures.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;

uint32_t le32(const std::string& s, std::size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// The archive's local entries, read straight from the bytes: name, method, time, date, data.
struct LocalEntry {
  std::string name;
  uint16_t method, time, date, extra;
  std::string data;
};
std::vector<LocalEntry> local_entries(const std::string& zip) {
  std::vector<LocalEntry> out;
  std::size_t at = 0;
  while (at + 30 <= zip.size() && le32(zip, at) == 0x04034b50) {
    uint32_t size = le32(zip, at + 18);
    uint16_t name_len = le16(zip, at + 26), extra = le16(zip, at + 28);
    LocalEntry e{zip.substr(at + 30, name_len), le16(zip, at + 8), le16(zip, at + 10), le16(zip, at + 12), extra,
                 zip.substr(at + 30 + name_len + extra, size)};
    out.push_back(e);
    at += 30 + name_len + extra + size;
  }
  return out;
}

TEST(ProjectArchive, SavesStoredEntriesInOrderAndLoadsPrivateCopies) {
  test::ProjectScene s;
  fs::path target = s.tmp.path() / "out" / "job.kvn";
  Json project = s.two_pdfs();
  project["project"]["pdfs"].push_back(test::pdf_entry("blob-only", "blob:http://x/1"));
  testing::internal::CaptureStdout();
  ASSERT_EQ(s.save("save_project_bundle", target, project).json, "null");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log, "[ProjectIO] Added PDF doc-a to .kvn archive\n[ProjectIO] Added PDF doc-b to .kvn archive\n"
                 "[ProjectIO] Saved .kvn archive to: " + target.string() + "\n");

  auto entries = local_entries(read_bytes(target));
  ASSERT_EQ(entries.size(), 3u);
  std::vector<std::string> names = {"project.json", "pdfs/doc-a.pdf", "pdfs/doc-b.pdf"};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ(entries[i].method, 0);
    EXPECT_EQ(entries[i].time, 0x0000);
    EXPECT_EQ(entries[i].date, 0x0021);
    EXPECT_EQ(entries[i].extra, 0);
  }
  EXPECT_EQ(entries[0].data, project.dump(2)) << "the stored JSON keeps the source paths";
  EXPECT_EQ(entries[1].data, read_bytes(s.a));
  EXPECT_EQ(entries[2].data, read_bytes(s.b));

  Json loaded = s.load("load_project_bundle", target);
  const Json& pdfs = loaded["project"]["pdfs"];
  for (int i = 0; i < 2; ++i) {
    std::string path = pdfs[i]["path"];
    EXPECT_EQ(pdfs[i]["url"], path);
    EXPECT_EQ(fs::path(path).parent_path(), fs::temp_directory_path());
    EXPECT_EQ(fs::path(path).filename().string().rfind("korvanel_" + pdfs[i]["id"].get<std::string>() + "_", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_bytes(path), read_bytes(i == 0 ? s.a : s.b));
  }
  EXPECT_EQ(pdfs[2]["path"], "blob:http://x/1") << "an entry without a copy keeps its paths";
}

// A project opened from a file is kept in the in-app store with the paths of its extracted PDFs:
// a later run that opens another file must leave the earlier run's copies where they are.
TEST(ProjectArchive, LoadingLeavesThePdfsAnEarlierRunExtracted) {
  test::ProjectScene s;
  const pid_t earlier_run = test::ended_process_id();
  ASSERT_GT(earlier_run, 0);
  const fs::path earlier = fs::temp_directory_path() / ("korvanel_doc-a_kvtmp-" + std::to_string(earlier_run) +
                                                        "-5b0c1e2a-7d4f-4c61-9a8e-2f3b4c5d6e7f.pdf");
  fs::copy_file(s.a, earlier, fs::copy_options::overwrite_existing);
  s.extracted.push_back(earlier);
  const fs::path target = s.tmp.path() / "job.kvn";
  ASSERT_TRUE(s.save("save_project_bundle", target, s.two_pdfs()).ok);
  ASSERT_TRUE(s.load("load_project_bundle", target).is_object());
  EXPECT_TRUE(fs::exists(earlier)) << "the earlier run's copy is what its project in the store opens";
  EXPECT_EQ(read_bytes(earlier), read_bytes(s.a));
}

TEST(ProjectArchive, EmptyProjectHoldsOnlyProjectJson) {
  test::ProjectScene s;
  fs::path target = s.tmp.path() / "empty.kvn";
  ASSERT_TRUE(s.save("save_project_bundle", target, test::project_file({})).ok);
  auto entries = local_entries(read_bytes(target));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "project.json");
}

// Temporaries of a save carry the target's name, a marker and the process id.
bool is_temp_of(const fs::path& p, const fs::path& target) {
  return p.parent_path() == target.parent_path() &&
         p.filename().string().rfind(target.filename().string() + ".kvtmp-", 0) == 0;
}

std::size_t temps_of(const fs::path& target) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(target.parent_path())) n += is_temp_of(e.path(), target);
  return n;
}

// A project opened from its archive keeps working after its PDFs' files went away (moved by the
// user, or temporary copies swept): saving over the same archive carries the copies the archive
// holds into the new one, and a PDF whose file is there again is taken from that file.
TEST(ProjectArchive, SavingOverTheArchiveKeepsPdfsWhoseFilesAreGone) {
  test::ProjectScene s;
  const fs::path target = s.tmp.path() / "job.kvn";
  ASSERT_TRUE(s.save("save_project_bundle", target, s.two_pdfs()).ok);
  const std::string a_bytes = read_bytes(s.a), b_bytes = read_bytes(s.b);
  const std::string before = read_bytes(target);
  fs::rename(s.a, s.tmp.path() / "moved.pdf");
  fs::remove(s.b);

  // The disk fills while the kept copies are written: the archive read from is left as it was.
  Answer full_disk;
  {
    test::FullDisk full(1500);  // room for the project's JSON, not for the first PDF (1967 bytes)
    full_disk = s.save("save_project_bundle", target, s.two_pdfs());
  }
  EXPECT_EQ(Json::parse(full_disk.json).get<std::string>().rfind("Failed to copy pdfs/doc-a.pdf from " + target.string() + ": File too large", 0), 0u)
      << full_disk.json;
  EXPECT_EQ(read_bytes(target), before);
  EXPECT_EQ(temps_of(target), 0u);

  testing::internal::CaptureStdout();
  ASSERT_TRUE(s.save("save_project_bundle", target, s.two_pdfs()).ok);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Kept PDF doc-a from " + target.string()), std::string::npos) << log;
  auto entries = local_entries(read_bytes(target));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].name, "pdfs/doc-a.pdf");
  EXPECT_EQ(entries[1].data, a_bytes);
  EXPECT_EQ(entries[2].name, "pdfs/doc-b.pdf");
  EXPECT_EQ(entries[2].data, b_bytes);
  EXPECT_EQ(read_bytes(s.tmp.path() / "job.kvn.bak"), before) << "the archive read from stays whole beside the new one";

  Json loaded = s.load("load_project_bundle", target);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(read_bytes(loaded["project"]["pdfs"][i]["path"].get<std::string>()), i ? b_bytes : a_bytes);

  // A file at the entry's path again is the PDF's source: a new revision replaces the kept copy.
  fs::copy_file(test::fixture("rotated.pdf"), s.a);
  ASSERT_TRUE(s.save("save_project_bundle", target, s.two_pdfs()).ok);
  entries = local_entries(read_bytes(target));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].data, read_bytes(s.a));
  EXPECT_EQ(entries[2].data, b_bytes) << "kept again from the archive before";
}

// A project opened from its archive whose PDFs' files then went away (temporary copies swept),
// saved as a new archive or into a folder: the PDFs come from the file the project was opened
// from (archive or folder). Where no file holds them the save fails naming them, and writes
// nothing: the new file would lack the plans.
TEST(ProjectArchive, SavingAsANewFileKeepsPdfsFromTheFileTheProjectCameFrom) {
  test::ProjectScene s;
  const fs::path job = s.tmp.path() / "job.kvn";
  ASSERT_TRUE(s.save("save_project_bundle", job, s.two_pdfs()).ok);
  const fs::path job_folder = s.tmp.path() / "job-folder";
  fs::create_directory(job_folder);
  ASSERT_TRUE(s.save("save_project_bundle", job_folder, s.two_pdfs()).ok);
  const std::string a_bytes = read_bytes(s.a), b_bytes = read_bytes(s.b);
  const Json opened = s.load("load_project_bundle", job);
  std::vector<std::string> gone;
  for (const auto& pdf : opened["project"]["pdfs"]) gone.push_back(pdf["path"].get<std::string>());
  for (const auto& file : gone) fs::remove(file);
  const fs::path other = s.tmp.path() / "other.kvn";  // another project's archive, without these PDFs
  ASSERT_TRUE(s.save("save_project_bundle", other, test::project_file({})).ok);
  const fs::path fifo = s.tmp.path() / "fifo.kvn";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = "Cannot save the project: the files of these PDFs are gone and no project file holds a copy: \"plan.pdf\" (" +
                              gone[0] + "), \"plan.pdf\" (" + gone[1] + ")";

  struct Case {
    const char* name;
    fs::path previous;
    bool kept;
  };
  for (const bool into_folder : {false, true}) {
    for (const Case& c : {Case{"opened-from", job, true}, Case{"opened-from-folder", job_folder, true},
                          Case{"lacking", other, false}, Case{"fifo", fifo, false}, Case{"none", {}, false}}) {
      const std::string name = std::string(c.name) + (into_folder ? " into a folder" : " into an archive");
      const fs::path target = s.tmp.path() / (std::string("copy-") + c.name + (into_folder ? "-folder" : ".kvn"));
      if (into_folder) fs::create_directory(target);
      Json args{{"path", target.string()}, {"data", opened.dump()}};
      if (!c.previous.empty()) args["previousPath"] = c.previous.string();
      Answer saved = s.h.call("save_project_bundle", args.dump());
      if (!c.kept) {
        EXPECT_FALSE(saved.ok) << name;
        EXPECT_EQ(Json::parse(saved.json).get<std::string>(), missing) << name;
        EXPECT_FALSE(fs::exists(into_folder ? target / "project.json" : target)) << name;
        EXPECT_EQ(into_folder ? 0u : temps_of(target), 0u) << name;
        if (into_folder) {
          EXPECT_FALSE(fs::exists(target / "pdfs")) << name;
        }
      } else if (into_folder) {
        ASSERT_TRUE(saved.ok) << name << ": " << saved.json;
        EXPECT_EQ(read_bytes(pdf_sidecar_path(target / "pdfs", "doc-a")), a_bytes) << name;
        EXPECT_EQ(read_bytes(pdf_sidecar_path(target / "pdfs", "doc-b")), b_bytes) << name;
        const Json reopened = s.load("load_project_bundle", target);
        EXPECT_EQ(reopened["project"]["pdfs"][1]["path"], pdf_sidecar_path(target / "pdfs", "doc-b").string()) << name;
      } else {
        ASSERT_TRUE(saved.ok) << name << ": " << saved.json;
        auto entries = local_entries(read_bytes(target));
        ASSERT_EQ(entries.size(), 3u) << name;
        EXPECT_EQ(entries[1].data, a_bytes) << name;
        EXPECT_EQ(entries[2].data, b_bytes) << name;
      }
    }
  }
  // Saved again into a folder that holds them, with nothing to take them from: they stay.
  const fs::path kept_folder = s.tmp.path() / "copy-opened-from-folder";
  ASSERT_TRUE(s.h.call("save_project_bundle", Json{{"path", kept_folder.string()}, {"data", opened.dump()}}.dump()).ok);
  EXPECT_EQ(read_bytes(pdf_sidecar_path(kept_folder / "pdfs", "doc-a")), a_bytes);
}

// A folder written before copies' names carried a hash holds them under the plain stem: a save
// whose plan's file has gone takes it from there, as opening that folder finds it.
TEST(ProjectArchive, SavingKeepsPdfsFromAFolderOfTheOldestLayout) {
  test::ProjectScene s;
  const fs::path old_folder = s.tmp.path() / "old-job";
  fs::create_directories(old_folder / "pdfs");
  const std::string id = "plan 1";  // kept as "plan_1.pdf" then, "plan_1-<hash>.pdf" now
  const Json project = test::project_file({test::pdf_entry(id, (s.tmp.path() / "swept.pdf").string())});
  test::write_bytes(old_folder / "project.json", project.dump());
  fs::copy_file(s.a, old_folder / "pdfs" / "plan_1.pdf");
  const std::string bytes = read_bytes(s.a);
  ASSERT_EQ(s.load("load_project_bundle", old_folder)["project"]["pdfs"][0]["path"], (old_folder / "pdfs" / "plan_1.pdf").string());

  for (const bool into_folder : {false, true}) {
    const fs::path target = s.tmp.path() / (into_folder ? "new-job" : "new-job.kvn");
    if (into_folder) fs::create_directory(target);
    Answer saved = s.h.call("save_project_bundle",
                            Json{{"path", target.string()}, {"data", project.dump()}, {"previousPath", old_folder.string()}}.dump());
    ASSERT_TRUE(saved.ok) << into_folder << ": " << saved.json;
    if (into_folder) {
      EXPECT_EQ(read_bytes(pdf_sidecar_path(target / "pdfs", id)), bytes);
    } else {
      auto entries = local_entries(read_bytes(target));
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_EQ(entries[1].data, bytes);
    }
  }
}

TEST(ProjectArchive, ReplacingKeepsABackupAndAFailedFinalMoveRestoresIt) {
  test::ProjectScene s;
  fs::path target = s.tmp.path() / "job.kvn";
  fs::path backup = s.tmp.path() / "job.kvn.bak";
  ASSERT_TRUE(s.save("save_project_bundle", target, test::project_file({})).ok);
  std::string first = read_bytes(target);
  ASSERT_TRUE(s.save("save_project_bundle", target, s.two_pdfs()).ok);
  std::string second = read_bytes(target);
  EXPECT_EQ(read_bytes(backup), first);
  ASSERT_TRUE(s.save("save_project_bundle", target, test::project_file({test::pdf_entry("doc-a", s.a.string())})).ok);
  EXPECT_EQ(read_bytes(backup), second) << "each save replaces the backup";
  std::string third = read_bytes(target);

  FileRenamer failing_final_move = [&](const fs::path& from, const fs::path& to) -> DoneResult {
    if (is_temp_of(from, target)) return unexpected(std::string("Input/output error (os error 5)"));
    return rename_file(from, to);
  };
  auto r = save_project_archive(target, s.two_pdfs().dump(), failing_final_move);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to finalize project file: Input/output error (os error 5)");
  EXPECT_EQ(read_bytes(target), third) << "the previous version is back in place";
  EXPECT_EQ(temps_of(target), 1u) << "the new archive stays beside it";
  ASSERT_TRUE(s.save("save_project_bundle", target, s.two_pdfs()).ok) << "the next save removes the stale temporary";
  EXPECT_EQ(temps_of(target), 0u);
}

TEST(ProjectArchive, TargetThatIsAFolderFailsAfterWritingTheTemporary) {
  test::ProjectScene s;
  fs::path folder = s.tmp.path() / "folder.kvn";
  fs::create_directory(folder);
  auto r = save_project_archive(folder, test::project_file({}).dump());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Cannot replace directory with project file: " + folder.string());
  EXPECT_EQ(temps_of(folder), 1u);
}

}  // namespace
}  // namespace kv
