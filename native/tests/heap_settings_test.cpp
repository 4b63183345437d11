#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <thread>
#include <vector>

#include "core/heap_settings.h"
#include "pdf/doc_state.h"
#include "protocol/page_image_protocol.h"
#include "test_support.h"

namespace kv {
namespace {

// The bytes freed but still held by the allocator, over all its heaps.
std::size_t held_free_bytes() { return mallinfo2().fordblks; }

// Page images of a few megabytes drawn on four threads at once, each thread a heap of its own, and
// then let go with the caches: the space they took goes back to the system rather than staying,
// free, in the threads' heaps.
TEST(HeapSettings, FreedPageImagesLeaveNoHeldSpace) {
  ASSERT_TRUE(give_large_blocks_own_pages());
  const std::size_t before = held_free_bytes();
  {
    AppState state;
    auto app = std::make_shared<test::RecordingAppHandle>();
    ASSERT_EQ(open_file(state, app, "ID", test::fixture("letter.pdf")).value().page_count, 5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
      threads.emplace_back([&state, t] {
        for (int i = 0; i < 12; i++) {
          // A zoom of its own for each image: every one is drawn, the cache evicts the oldest.
          const std::string zoom = std::to_string(1.2 + 0.05 * (t * 12 + i)).substr(0, 4);
          auto r = handle_page_image_request(state, "korvanel://localhost/rgba/page/ID/" + std::to_string(i % 5) + ".png?zoom=" + zoom);
          EXPECT_EQ(r.status, 200) << zoom;
          EXPECT_GT(r.body->size(), kOwnPagesFrom) << zoom;
        }
      });
    }
    for (auto& t : threads) t.join();
  }
  const std::size_t after = held_free_bytes();
  EXPECT_LT(after, before + (std::size_t{16} << 20)) << "held free before " << before << ", after " << after;
}

}  // namespace
}  // namespace kv
