/*
 * Checks how the application starts: finding a project path among the arguments, the set-up step,
 * a second launch, and the hand-over from a second process instance to the first. Output goes to
 * temporary streams and is compared as whole text, so the order of the lines counts. Some tests
 * change state of the whole process, namely environment variables and the OCR data folder, and
 * reset or restore it at their end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>

#include "instance/single_instance.h"
#include "ocr/ocr_engine.h"
#include "startup/startup.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

TEST(Startup, ExtractKvnArg) {
  using Args = std::vector<std::string>;
  // The first match after the program name wins, and the ending is compared without regard to
  // case: the first row skips plan.pdf and yields /a/B.KVN, not the later /a/c.kvn. The ending
  // must come last and include the dot, so "p.kvn.bak" and "kvn" do not count, while a bare ".kvn"
  // does.
  const std::pair<Args, std::optional<std::string>> cases[] = {
      {{"korvanel", "plan.pdf", "/a/B.KVN", "/a/c.kvn"}, "/a/B.KVN"},
      {{"korvanel"}, std::nullopt},
      {{}, std::nullopt},
      {{"korvanel", "a.pdf", "kvn"}, std::nullopt},
      {{"korvanel", ".kvn"}, ".kvn"},
      {{"x.kvn"}, std::nullopt},  // the program name is never a project
      {{"korvanel", "p.kvn.bak", "q.Kvn"}, "q.Kvn"},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(extract_kvn_arg(args), expected);
  // A relative project path is resolved against the given folder, with "sub/.." folded away; other
  // arguments stay as they are.
  EXPECT_EQ(with_absolute_kvn_arg({"korvanel", "-v", "sub/../p.kvn"}, "/home/u"),
            (std::vector<std::string>{"korvanel", "-v", "/home/u/p.kvn"}));
  EXPECT_EQ(with_absolute_kvn_arg({"korvanel", "/abs/p.kvn"}, "/home/u"), (std::vector<std::string>{"korvanel", "/abs/p.kvn"}));
}

// Reads what a stream received.
struct Capture {
  Capture() : f(std::tmpfile()) {}
  ~Capture() { std::fclose(f); }
  // Returns all that was written so far. The flush and rewind are needed because a C stream may
  // not go straight from writing to reading.
  std::string text() {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    // An int keeps the byte 0xff distinct from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
  }
  std::FILE* f;
};

// Answers resource_dir() from its own field; the recorded events and the window named "main" still
// come from the base.
class ResourceHandle : public test::RecordingAppHandle {
 public:
  explicit ResourceHandle(std::optional<fs::path> res) : res_(std::move(res)) {}
  std::optional<fs::path> resource_dir() const override { return res_; }

 private:
  std::optional<fs::path> res_;
};

TEST(Startup, SetupStepLinesPendingPathAndTessdata) {
  test::TempDir tmp;
  // A folder of language data: only the English model's presence matters here.
  auto data_folder = [](const fs::path& dir) {
    fs::create_directories(dir);
    std::FILE* model = std::fopen((dir / "eng.traineddata").c_str(), "w");
    if (model) std::fclose(model);
  };
  data_folder(tmp.path() / "with" / "tessdata");
  fs::create_directories(tmp.path() / "without");
  struct Case {
    std::vector<std::string> args;
    std::optional<fs::path> resources;
    std::string out, err;
    std::optional<std::string> pending;
    // In the first case the bundled folder wins over the inherited one. In the second there is no
    // bundled folder, so a warning is printed and OCR stays with the folder from TESSDATA_PREFIX.
    fs::path ocr_data;  // the folder OCR uses afterwards
  };
  std::string with = (tmp.path() / "with").string(), without = (tmp.path() / "without").string();
  const fs::path inherited = tmp.path() / "inherited";
  data_folder(inherited);
  const Case cases[] = {
      {{"korvanel", "/p/A.KVN"},
       tmp.path() / "with",
       "korvanel: Application SETUP complete\nkorvanel: Cold start with .kvn file: /p/A.KVN\n"
       "korvanel: Main window found during setup\nkorvanel: Using OCR language data at " + with + "/tessdata\n",
       "",
       "/p/A.KVN",
       tmp.path() / "with" / "tessdata"},
      {{"korvanel", "plan.pdf"},
       tmp.path() / "without",
       "korvanel: Application SETUP complete\nkorvanel: Main window found during setup\n",
       "korvanel: Warning - Tessdata path not found at \"" + without + "/tessdata\"\n",
       std::nullopt,
       inherited},
  };
  for (const auto& c : cases) {
    // The bundled folder outlives a single case, so it is cleared before each; otherwise the first
    // case's folder could hide the fallback that the second expects.
    use_bundled_tessdata({});
    // Other threads may read the environment at any time: the set-up step must never write it.
    setenv("TESSDATA_PREFIX", inherited.c_str(), 1);
    AppState state;
    ResourceHandle app(c.resources);
    Capture out, err;
    run_setup_step(app, state, c.args, {out.f, err.f});
    EXPECT_EQ(out.text(), c.out);
    EXPECT_EQ(err.text(), c.err);
    EXPECT_EQ(*state.pending_open_path.lock(), c.pending);
    const char* tess = std::getenv("TESSDATA_PREFIX");
    EXPECT_EQ(std::string(tess ? tess : ""), inherited.string());
    EXPECT_EQ(tessdata_dir(), c.ocr_data);
  }
  // Both settings point into tmp, which is deleted when this test ends, so later tests in the
  // process must not see them.
  use_bundled_tessdata({});
  unsetenv("TESSDATA_PREFIX");
}

// Both launches focus the window, but only the one with a project path emits an event and prints a
// line. The function is given no AppState, so the pending path is out of its reach.
TEST(Startup, SecondLaunchFocusesAndBroadcastsWithoutTouchingThePendingPath) {
  test::RecordingAppHandle app;
  int focused = 0;
  Capture out, err;
  on_second_launch(app, [&] { ++focused; }, {"korvanel", "/x/p.kvn"}, {out.f, err.f});
  on_second_launch(app, [&] { ++focused; }, {"korvanel"}, {out.f, err.f});
  EXPECT_EQ(focused, 2);
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].first, "open-project-file");
  EXPECT_EQ(app.events()[0].second, Json("/x/p.kvn"));
  EXPECT_EQ(out.text(), "korvanel: Second-instance launched with .kvn file: /x/p.kvn\n");
}

TEST(SingleInstance, SecondLaunchForwardsToThePrimaryWhichKeepsTheLock) {
  test::TempDir tmp;
  // Carries the message from the primary's callback to the waiting test. A promise takes one
  // value, so a second message would make set_value throw.
  std::promise<LaunchMessage> got;
  auto first = SingleInstance::acquire(tmp.path(), "kvtest", {{"korvanel"}, "/"},
                                       [&](const LaunchMessage& m) { got.set_value(m); });
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->role, SingleInstance::Role::Primary);
  // The mask leaves the permission bits alone: the socket must be readable and writable by its
  // owner and nobody else (0600).
  EXPECT_EQ(fs::status(tmp.path() / "kvtest.sock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  auto second = SingleInstance::acquire(tmp.path(), "kvtest", {{"korvanel", "/p/q.kvn"}, "/home/u"},
                                        [](const LaunchMessage&) { ADD_FAILURE() << "second became primary"; });
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->role, SingleInstance::Role::Forwarded);
  auto m = got.get_future().get();
  EXPECT_EQ(m.args, (std::vector<std::string>{"korvanel", "/p/q.kvn"}));
  EXPECT_EQ(m.cwd, "/home/u");

  // Without this reset the third launch would find a primary and be forwarded instead of taking
  // the role.
  first->primary.reset();  // the lock goes with the primary
  auto third = SingleInstance::acquire(tmp.path(), "kvtest", {{"korvanel"}, "/"}, [](const LaunchMessage&) {});
  ASSERT_TRUE(third);
  EXPECT_EQ(third->role, SingleInstance::Role::Primary);
}

TEST(SingleInstance, RuntimeFolderMustBePrivate) {
  test::TempDir tmp;
  fs::path open_dir = tmp.path() / "open";
  fs::create_directory(open_dir);
  // Set explicitly because the umask limits the mode that create_directory gives. A folder open to
  // everyone (0777) is refused, and the same folder at 0700 is accepted.
  fs::permissions(open_dir, fs::perms::all);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the pointer from getenv may no longer be valid after setenv. The pointer itself
  // is later tested only for null, so that an unset variable ends up unset again, not empty.
  std::string restore = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", open_dir.c_str(), 1);
  EXPECT_FALSE(runtime_folder());
  fs::permissions(open_dir, fs::perms::owner_all);
  EXPECT_TRUE(runtime_folder());
  if (saved) setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kv
