// Recording the frontmost application and handing the focus back to it.
#include <gmock/gmock.h>

#include <functional>

#include "behaviour_fixture.h"

namespace qlet::testing {
namespace {

using ::testing::ElementsAreArray;

constexpr int32_t kSelf = fake::FakeWorkspace::kOwnPid;

struct FocusCase {
  const char* name;
  // Alternating changes to the world and focus operations, in order.
  std::vector<std::function<void(World&)>> steps;
  std::vector<std::string> log;
  std::vector<std::string> activations;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

void front(World& w, int32_t pid) { w.shell.workspace_impl.frontmost = pid; }
auto frontmost(int32_t pid) {
  return [pid](World& w) { front(w, pid); };
}
void remember(World& w) { focus::remember(w.app); }
void restore(World& w) { focus::restore(w.app); }

const FocusCase kCases[] = {
    {"HandsBackToTheRecordedApplication",
     {frontmost(17), remember, frontmost(kSelf), restore},
     {"[focus] remember: Editor (pid 17)", "[focus] restore: Editor activate ok=true"},
     {"workspace.activate 17"}},
    {"OwnProcessIsSkippedAndNothingIsHandedBack",
     {frontmost(kSelf), remember, restore},
     {"[focus] skip self (pid 4242)"},
     {}},
    {"NoFrontmostKeepsTheEarlierRecord",
     {frontmost(17), remember, [](World& w) { w.shell.workspace_impl.frontmost.reset(); }, remember, restore},
     {"[focus] remember: Editor (pid 17)", "[focus] remember: no frontmost application",
      "[focus] restore: Editor activate ok=true"},
     {"workspace.activate 17"}},
    {"SelfFrontmostKeepsTheEarlierRecord",
     {frontmost(17), remember, frontmost(kSelf), remember, restore},
     {"[focus] remember: Editor (pid 17)", "[focus] skip self (pid 4242)",
      "[focus] restore: Editor activate ok=true"},
     {"workspace.activate 17"}},
    {"LaterRecordReplacesTheEarlier",
     {frontmost(17), remember, frontmost(23), remember, restore},
     {"[focus] remember: Editor (pid 17)", "[focus] remember:  (pid 23)", "[focus] restore:  activate ok=true"},
     {"workspace.activate 23"}},
    {"RecordIsUsedOnce",
     {frontmost(17), remember, restore, restore},
     {"[focus] remember: Editor (pid 17)", "[focus] restore: Editor activate ok=true"},
     {"workspace.activate 17"}},
    {"GoneApplicationIsNotActivated",
     {frontmost(17), remember, [](World& w) { w.shell.workspace_impl.apps.erase(17); }, restore, restore},
     {"[focus] remember: Editor (pid 17)", "[focus] restore: Editor (pid 17) already gone"},
     {}},
    {"RefusedActivationIsReported",
     {frontmost(17), remember, [](World& w) { w.shell.workspace_impl.refuse_activation = true; }, restore},
     {"[focus] remember: Editor (pid 17)", "[focus] restore: Editor activate ok=false"},
     {"workspace.activate 17"}},
};

class Focus : public HostTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(Focus, RemembersAndRestores) {
  const FocusCase& c = GetParam();
  shell().workspace_impl.apps = {{17, "Editor"}, {23, ""}};
  for (const auto& step : c.steps) step(world());

  std::vector<std::string> activations;
  for (const auto& call : shell().calls) {
    if (call.starts_with("workspace.activate")) activations.push_back(call);
  }
  EXPECT_THAT(log(), ElementsAreArray(c.log));
  EXPECT_THAT(activations, ElementsAreArray(c.activations));
}

INSTANTIATE_TEST_SUITE_P(Focus, Focus, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, SelfFrontmostFollowsTheLastRememberThatFoundAnApplication) {
  shell().workspace_impl.apps = {{17, "Editor"}};
  front(world(), kSelf);
  focus::remember(app());
  EXPECT_TRUE(focus::self_frontmost());
  shell().workspace_impl.frontmost.reset();
  focus::remember(app());
  EXPECT_TRUE(focus::self_frontmost());
  front(world(), 17);
  focus::remember(app());
  EXPECT_FALSE(focus::self_frontmost());
}

}  // namespace
}  // namespace qlet::testing
