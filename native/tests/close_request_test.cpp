// The main window's close requests: a live page that takes one keeps the window; a page that is
// not ready, does not take it, fails or never answers cannot keep it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/close_request.h"

namespace {

using kv::CloseRequests;
using kv::CloseStep;

// One step of a run: a request (with the page's readiness), an answer to the latest delivery or
// to an older one, or a new page.
struct Step {
  enum Kind { Request, Answer, StaleAnswer, NewPage } kind;
  bool flag = false;  // Request: page ready; Answer: taken
  CloseStep expected = CloseStep::Keep;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

TEST(CloseRequests, FollowsThePagesAnswers) {
  using S = Step;
  const std::vector<Case> cases = {
      {"a page not ready yet (or crashed) closes at once", {{S::Request, false, CloseStep::CloseNow}}},
      {"a page that takes the request keeps the window",
       {{S::Request, true, CloseStep::AskPage}, {S::Answer, true, CloseStep::Keep}}},
      {"after Cancel the next request asks again",
       {{S::Request, true, CloseStep::AskPage}, {S::Answer, true, CloseStep::Keep},
        {S::Request, true, CloseStep::AskPage}, {S::Answer, true, CloseStep::Keep}}},
      {"no listener (or a failing one, or a failed delivery) closes",
       {{S::Request, true, CloseStep::AskPage}, {S::Answer, false, CloseStep::CloseNow}}},
      {"a second request while the page has not answered closes",
       {{S::Request, true, CloseStep::AskPage}, {S::Request, true, CloseStep::CloseNow}}},
      {"an answer of the page before a reload is ignored, the new page is asked",
       {{S::Request, true, CloseStep::AskPage}, {S::NewPage}, {S::StaleAnswer, false, CloseStep::Keep},
        {S::Request, true, CloseStep::AskPage}, {S::Answer, true, CloseStep::Keep}}},
      {"an answer nobody waits for changes nothing",
       {{S::Answer, false, CloseStep::Keep}, {S::Request, true, CloseStep::AskPage}}},
  };
  for (const auto& c : cases) {
    CloseRequests requests;
    std::uint64_t previous = requests.serial();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      CloseStep got = CloseStep::Keep;
      switch (s.kind) {
        case Step::Request:
          previous = requests.serial();
          got = requests.on_request(s.flag);
          break;
        case Step::Answer: got = requests.on_answer(requests.serial(), s.flag); break;
        case Step::StaleAnswer: got = requests.on_answer(previous + 1, s.flag); break;
        case Step::NewPage: requests.forget(); continue;
      }
      EXPECT_EQ(got, s.expected) << c.name << ", step " << i;
    }
  }
}

}  // namespace
