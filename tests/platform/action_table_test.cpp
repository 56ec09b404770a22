/*
 * Checks how a named action reaches a component's method and when it is refused. Components
 * register their methods under string names in their constructors, a scene object looks a name up
 * across its components, and the handler it returns takes a vector of ActionValue and tells by its
 * bool whether the method ran. Two small components write a line per call into the fixture's
 * vector, so the tests can compare the returned bool with what really happened.
 */
#include "platform/action_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

// Writes into the caller's vector through a reference, so calls show up there at once; who_ tells
// apart the lines of two instances that share one vector.
class Handlers : public Component {
 public:
  explicit Handlers(std::vector<std::string>& calls, std::string who = "h")
      : calls_(calls), who_(std::move(who)) {
    RegisterAction("RPC_Visit", &Handlers::RPC_Visit);
    RegisterAction("RPC_Name", &Handlers::RPC_Name);
    RegisterAction("RPC_Ping", &Handlers::RPC_Ping);
  }

  // The string is a const reference here and a plain value in RPC_Name; a std::string argument
  // matches both forms.
  void RPC_Visit(int32_t city, const std::string& by) {
    calls_.push_back(who_ + " visit " + std::to_string(city) + " " + by);
  }
  void RPC_Name(std::string name) { calls_.push_back(who_ + " name " + name); }
  void RPC_Ping() { calls_.push_back(who_ + " ping"); }

 private:
  std::vector<std::string>& calls_;
  std::string who_;
};

// Registers RPC_Name just as Handlers does, so an object that carries both has two candidates for
// that name.
class Other : public Component {
 public:
  explicit Other(std::vector<std::string>& calls) : calls_(calls) {
    RegisterAction("RPC_Name", &Other::RPC_Name);
    RegisterAction("RPC_Other", &Other::RPC_Other);
  }
  void RPC_Name(std::string) { calls_.push_back("other name"); }
  void RPC_Other(int32_t n) { calls_.push_back("other " + std::to_string(n)); }

 private:
  std::vector<std::string>& calls_;
};

class ActionDispatch : public ::testing::Test {
 protected:
  App app{1};
  std::vector<std::string> calls;
};

TEST_F(ActionDispatch, HandlerRunsOnlyWhenCountAndTypesMatch) {
  SceneObject& object = app.GetScene().CreateObject("panel");
  object.AddComponent<Handlers>(calls);
  struct Case {
    const char* name;
    std::vector<ActionValue> args;
    const char* call;  // what the handler records; null: the action must be refused
  };
  // RPC_Visit takes an int32_t and then a string: {4, "P1"} records "h visit 4 P1", while one
  // argument, three arguments, swapped types and a second int32_t in place of the string are
  // refused.
  const Case cases[] = {
      {"RPC_Visit", {int32_t{4}, std::string("P1")}, "h visit 4 P1"},
      {"RPC_Visit", {int32_t{4}}, nullptr},
      {"RPC_Visit", {int32_t{4}, std::string("P1"), int32_t{0}}, nullptr},
      {"RPC_Visit", {std::string("P1"), int32_t{4}}, nullptr},
      {"RPC_Visit", {int32_t{4}, int32_t{5}}, nullptr},
      {"RPC_Name", {std::string("Ana")}, "h name Ana"},
      {"RPC_Name", {int32_t{1}}, nullptr},
      {"RPC_Ping", {}, "h ping"},
      {"RPC_Ping", {int32_t{1}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" with ") + std::to_string(c.args.size()) + " arguments");
    calls.clear();
    ActionHandler handler = object.FindAction(c.name);
    // A registered name yields a usable handler whatever the arguments will be; the refusal shows
    // later, as false from the call.
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler(c.args), c.call != nullptr);
    if (c.call) {
      EXPECT_THAT(calls, ElementsAre(c.call));
    } else {
      EXPECT_THAT(calls, ElementsAre());
    }
  }
}

TEST_F(ActionDispatch, UnknownNameFindsNothingAndCallsNothing) {
  SceneObject& object = app.GetScene().CreateObject("panel");
  object.AddComponent<Handlers>(calls);
  // Differs from the registered RPC_Visit in the case of one letter, so the lookup must be
  // case-sensitive.
  ActionHandler handler = object.FindAction("RPC_visit");
  EXPECT_FALSE(handler);
  // An empty handler may still be called and returns false, unlike an empty std::function, which
  // throws.
  EXPECT_FALSE(handler(std::vector<ActionValue>{int32_t{1}, std::string("x")}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(ActionDispatch, SameNameOnTwoObjectsReachesEachObjectsOwnHandler) {
  SceneObject& first = app.GetScene().CreateObject("first");
  first.AddComponent<Handlers>(calls, "first");
  SceneObject& second = app.GetScene().CreateObject("second");
  second.AddComponent<Handlers>(calls, "second");

  std::vector<ActionValue> args{std::string("x")};
  // Calling the second object first shows that each handler is bound to its own component, not to
  // the first one registered under the name.
  EXPECT_TRUE(second.FindAction("RPC_Name")(args));
  EXPECT_TRUE(first.FindAction("RPC_Name")(args));
  EXPECT_THAT(calls, ElementsAre("second name x", "first name x"));
}

TEST_F(ActionDispatch, ObjectSearchesItsComponentsInAttachmentOrder) {
  SceneObject& object = app.GetScene().CreateObject("panel");
  // Other is attached first, so its RPC_Name wins and the one in Handlers does not run; names that
  // one component alone has are found in either position.
  object.AddComponent<Other>(calls);
  object.AddComponent<Handlers>(calls);

  EXPECT_TRUE(object.FindAction("RPC_Name")(std::vector<ActionValue>{std::string("x")}));
  EXPECT_TRUE(object.FindAction("RPC_Ping")(std::vector<ActionValue>{}));
  EXPECT_TRUE(object.FindAction("RPC_Other")(std::vector<ActionValue>{int32_t{7}}));
  EXPECT_THAT(calls, ElementsAre("other name", "h ping", "other 7"));
}

}  // namespace
}  // namespace wabah::platform
