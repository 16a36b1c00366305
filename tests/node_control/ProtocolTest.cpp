// The IS-12 messages themselves: what a malformed message gets back, how a message's
// answers travel, and which changes reach a controller as notifications.

#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "WireFormat.h"

namespace velkor::node::testing {
namespace {

using nlohmann::json;

// Each case pairs a malformed text with the reply it must get: with messageType 5 the status sits
// at the top of the reply, with 1 it sits in the result of the first response, which is where the
// test below reads it.
struct BadMessage {
  const char* what;
  std::string text;
  int messageType;  // 5: an error message; 1: a command response
  int status;
};

// Takes handle, oid and methodId as arbitrary JSON so a case can give text, zero or integers past
// 32 or 64 bits in any one of them, while the rest of the command stays well formed.
std::string command(const json& handle, const json& oid, const json& methodId) {
  return json{{"messageType", 0},
              {"commands", json::array({{{"handle", handle}, {"oid", oid}, {"methodId", methodId},
                                         {"arguments", {{"id", {{"level", 1}, {"index", 1}}}}}}})}}
      .dump();
}

// Handles run from 1 to `count`, each one valid and distinct, so `kMaxCommandsPerMessage + 1` of
// them fails only on the count (413) and not on a handle.
std::string manyCommands(std::size_t count) {
  json commands = json::array();
  for (std::size_t i = 1; i <= count; ++i)
    commands.push_back({{"handle", i}, {"oid", 1}, {"methodId", {{"level", 1}, {"index", 1}}},
                        {"arguments", {{"id", {{"level", 1}, {"index", 1}}}}}});
  return json{{"messageType", 0}, {"commands", commands}}.dump();
}

const json kGet = {{"level", 1}, {"index", 1}};

// In this table a bad handle refuses the whole message (5), while a bad oid or method under the
// valid handle 7 is answered as a command response (1). The wrapping values are 2^32 (0 after
// 32-bit truncation, a command), 2^32 + 3 (3, a subscription), 2^32 + 1 (1) and 2^64 - 1; each
// must fail rather than pass as the small number.
const BadMessage kBadMessages[] = {
    {"not JSON", "{\"messageType\": 0,", 5, 400},
    {"not an object", "[0]", 5, 400},
    {"no message type", "{\"not_a\": \"valid_command\"}", 5, 400},
    {"unknown message type", "{\"messageType\": 7}", 5, 400},
    // Integers past int must not pass for the small ones they wrap to.
    {"message type wrapping to a command",
     R"({"messageType":4294967296,"commands":[{"handle":1,"oid":1,"methodId":{"level":1,"index":1},)"
     R"("arguments":{"id":{"level":1,"index":1}}}]})",
     5, 400},
    {"message type wrapping to a subscription", R"({"messageType":4294967299,"subscriptions":[1]})", 5, 400},
    {"handle wrapping to 1", command(4294967297, 1, kGet), 5, 400},
    {"method level wrapping to 1", command(7, 1, {{"level", 4294967297}, {"index", 1}}), 1, 400},
    {"method index wrapping to 1", command(7, 1, {{"level", 1}, {"index", 18446744073709551615u}}), 1, 400},
    {"a type only the device sends", "{\"messageType\": 2, \"notifications\": []}", 5, 400},
    {"commands not a list", "{\"messageType\": 0, \"commands\": {}}", 5, 400},
    {"handle 0", command(0, 1, kGet), 5, 400},
    {"handle past 65535", command(65536, 1, kGet), 5, 400},
    {"handle as text", command("1", 1, kGet), 5, 400},
    {"too many commands", manyCommands(control::kMaxCommandsPerMessage + 1), 5, 413},
    {"subscriptions not a list", "{\"messageType\": 3, \"subscriptions\": 1}", 5, 400},
    {"subscription not an oid", "{\"messageType\": 3, \"subscriptions\": [\"1\"]}", 5, 400},
    {"oid as text", command(7, "1", kGet), 1, 400},
    {"method id not an element id", command(7, 1, "1m1"), 1, 400},
    {"unknown oid", command(7, 4000000000, kGet), 1, 404},
    {"unknown method", command(7, 1, {{"level", 1}, {"index", 99}}), 1, 501},
    {"arguments not an object",
     R"({"messageType":0,"commands":[{"handle":7,"oid":1,"methodId":{"level":1,"index":1},"arguments":[1]}]})", 1, 400},
    {"property id malformed",
     R"({"messageType":0,"commands":[{"handle":7,"oid":1,"methodId":{"level":1,"index":1},"arguments":{"id":{"level":"x"}}}]})",
     1, 417},
};

// A new fixture for every case, so `sent` holds only the reply to this one text.
TEST(Protocol, EveryBadMessageGetsItsStatusAndAMessage) {
  for (const BadMessage& c : kBadMessages) {
    SCOPED_TRACE(c.what);
    SessionFixture f(kVersionModelA);
    f.session.receive(c.text);
    // Asserted so that `front()` below is never read on an empty list.
    ASSERT_EQ(f.sent.size(), 1u);
    const json& reply = f.sent.front();
    EXPECT_EQ(reply["messageType"], c.messageType);
    // Picks the top-level reply for an error message and the first response's result for a command
    // response, following the field comment in BadMessage.
    const json& status = c.messageType == 5 ? reply : reply["responses"][0]["result"];
    EXPECT_EQ(status["status"], c.status);
    // An empty or missing errorMessage fails the case.
    EXPECT_FALSE(status.value("errorMessage", "").empty());
  }
}

// The answers a message's commands have at once go back in one message, in the order of
// the commands; an answer the converter gives later follows on its own.
// A sequence method on a property that is no sequence parses well: its argument is what
// is wrong (417, naming the property), not the command's format.
TEST(Protocol, ASequenceMethodOnNoSequenceIsAParameterErrorNamingTheProperty) {
  SessionFixture f(kVersionModelA);
  const int output = f.oidOf("output");
  // Both properties are tried on objects where they are no sequence: classId on the root and
  // userLabel on output.
  const json classId = {{"level", 1}, {"index", 1}};
  const json userLabel = {{"level", 1}, {"index", 6}};
  const struct {
    const char* method;
    int index;
    int oid;
    json arguments;
    const char* property;
  } cases[] = {
      {"GetSequenceItem", 3, control::kRootOid, {{"id", classId}, {"index", 0}}, "classId"},
      {"SetSequenceItem", 4, output, {{"id", userLabel}, {"index", 0}, {"value", "x"}}, "userLabel"},
      {"AddSequenceItem", 5, control::kRootOid, {{"id", classId}, {"value", 1}}, "classId"},
      {"RemoveSequenceItem", 6, output, {{"id", userLabel}, {"index", 0}}, "userLabel"},
      {"GetSequenceLength", 7, output, {{"id", userLabel}}, "userLabel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // Method ids at level 1 with indices 3 to 7; the case passes only on 417 with the property's
    // name somewhere in the errorMessage.
    const json result = f.call(c.oid, {1, c.index}, c.arguments);
    EXPECT_EQ(result["status"], 417);
    EXPECT_NE(result.value("errorMessage", "").find(c.property), std::string::npos) << result;
  }
}

TEST(Protocol, AnswersReadyTogetherTravelInOneMessage) {
  const json getRole = {{"methodId", {{"level", 1}, {"index", 1}}}, {"arguments", {{"id", {{"level", 1}, {"index", 5}}}}}};
  const json setFormat = {{"methodId", {{"level", 1}, {"index", 2}}},
                          {"arguments", {{"id", {{"level", 3}, {"index", 1}}}, {"value", 3}}}};
  const json unknownMethod = {{"methodId", {{"level", 1}, {"index", 99}}}, {"arguments", json::object()}};
  const struct {
    const char* what;
    std::vector<std::pair<int, json>> commands;  // handle, command without handle and oid
    // `atOnce` lists handles in command order, not handle order, as the first message must carry
    // them; `later` lists those of a second message sent after the converter answers.
    std::vector<int> atOnce;
    std::vector<int> later;
  } cases[] = {
      {"two Gets", {{1, getRole}, {2, getRole}}, {1, 2}, {}},
      {"eight Gets, handles out of order", {{8, getRole}, {3, getRole}, {5, getRole}, {1, getRole},
                                            {2, getRole}, {9, getRole}, {4, getRole}, {7, getRole}},
       {8, 3, 5, 1, 2, 9, 4, 7}, {}},
      {"a failure among them", {{1, getRole}, {2, unknownMethod}, {3, getRole}}, {1, 2, 3}, {}},
      {"a Set the converter answers later", {{1, getRole}, {2, setFormat}, {3, getRole}}, {1, 3}, {2}},
  };
  const auto handlesOf = [](const json& message) {
    std::vector<int> handles;
    for (const json& response : message["responses"]) handles.push_back(response["handle"]);
    return handles;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionFixture f(kVersionModelA);
    const int output = f.oidOf("output");
    // Empties `sent` so that index 0 is the immediate reply to this message and index 1 the late
    // one.
    f.sent.clear();
    json commands = json::array();
    for (const auto& [handle, command] : c.commands) {
      json full = command;
      full["handle"] = handle;
      // Only the Set goes to output, where property {3, 1} is the output format; every other
      // command targets the root.
      full["oid"] = command == setFormat ? output : control::kRootOid;
      commands.push_back(std::move(full));
    }
    // The converter expects the output-format command writing 3, the value in `setFormat`; a case
    // without a Set sets no expectation.
    if (!c.later.empty())
      f.converter.expectSetting(wire::kCmdOutputFormatA, offsetof(StatusBlockA, outputFormat), 3);
    f.session.receive(json{{"messageType", 0}, {"commands", commands}}.dump());
    // Exactly one immediate message, even when a command in it fails (the unknown-method case
    // answers 2 alongside 1 and 3).
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0]["messageType"], 1);
    EXPECT_EQ(handlesOf(f.sent[0]), c.atOnce);
    // Releases the pending converter answers, so the Set's response arrives alone as a second
    // message.
    f.converter.answerAll();
    ASSERT_EQ(f.sent.size(), c.later.empty() ? 1u : 2u);
    if (!c.later.empty()) {
      EXPECT_EQ(handlesOf(f.sent[1]), c.later);
    }
  }
}

TEST(Protocol, SubscriptionsKeepOnlyObjectsThatExist) {
  SessionFixture f(kVersionModelA);
  // The duplicate 4 is kept once; 999, -1 and 4294967297 (1 after 32-bit truncation) are dropped,
  // leaving 1 and 4 in the echo.
  f.session.receive(R"({"messageType": 3, "subscriptions": [1, 4, 4, 999, -1, 4294967297]})");
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0]["messageType"], 4);
  EXPECT_EQ(f.sent[0]["subscriptions"], json::array({1, 4}));
  // A new subscription message replaces the set.
  f.session.receive(R"({"messageType": 3, "subscriptions": []})");
  EXPECT_TRUE(f.session.subscriptions().empty());
}

TEST(Protocol, ChangesSeenByThePollReachSubscribersOnly) {
  SessionFixture f(kVersionModelA);
  const int output = f.oidOf("output");
  f.session.receive(json{{"messageType", 3}, {"subscriptions", {output}}}.dump());
  // Only output is subscribed, so the vertical-margin change seen on the next line must produce no
  // notification.
  f.converter.pollSees(offsetof(StatusBlockA, outputFormat), 5);  // velkorctl set 1080p24
  f.converter.pollSees(offsetof(StatusBlockA, verticalMargin), 30);  // overlay: not subscribed
  const auto notifications = f.notifications();
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0]["oid"], output);
  EXPECT_EQ(notifications[0]["eventId"], json({{"level", 1}, {"index", 1}}));
  EXPECT_EQ(notifications[0]["eventData"]["propertyId"], json({{"level", 3}, {"index", 1}}));
  EXPECT_EQ(notifications[0]["eventData"]["value"], 5);
  // Each notification names the object, the event, the property changed, the new value and
  // changeType 0.
  EXPECT_EQ(notifications[0]["eventData"]["changeType"], 0);
}

TEST(Protocol, AnAppliedSetIsNotifiedAndAFailedOneIsNot) {
  SessionFixture f(kVersionModelA);
  const int output = f.oidOf("output");
  f.session.receive(json{{"messageType", 3}, {"subscriptions", {output}}}.dump());
  // A refused Set leaves the value as it was, so no notification may follow it; the same Set
  // accepted next is notified once.
  f.converter.expectSetting(wire::kCmdOutputFormatA, offsetof(StatusBlockA, outputFormat), 2, ExchangeResult::Refused);
  f.set(output, {3, 1}, 2);
  EXPECT_TRUE(f.notifications().empty());
  f.converter.expectSetting(wire::kCmdOutputFormatA, offsetof(StatusBlockA, outputFormat), 2);
  f.set(output, {3, 1}, 2);
  ASSERT_EQ(f.notifications().size(), 1u);
  EXPECT_EQ(f.notifications()[0]["eventData"]["value"], 2);
  // A label is held by the node: its change is notified too.
  f.set(output, {1, 6}, "Stage left");
  ASSERT_EQ(f.notifications().size(), 2u);
  EXPECT_EQ(f.notifications()[1]["eventData"]["value"], "Stage left");
}

TEST(Protocol, StatusMonitorFollowsSignalAndAnswers) {
  SessionFixture f(kVersionModelA);
  const int status = f.oidOf("status");
  f.session.receive(json{{"messageType", 3}, {"subscriptions", {status}}}.dump());
  // Reads property {3, 1} of the status object, the overall status whose values 0, 1 and 3 the
  // comments below name.
  const auto overall = [&] { return f.get(status, {3, 1})["value"].get<int>(); };
  EXPECT_EQ(overall(), 0);  // inactive: no input signal
  EXPECT_EQ(f.get(status, {4, 1})["value"], false);
  // The input format is set through the poll alone, with no Set, and the status follows it.
  f.converter.pollSees(offsetof(StatusBlockA, inputFormat), 31);
  EXPECT_EQ(overall(), 1);  // healthy
  EXPECT_EQ(f.get(status, {4, 2})["value"], "1080p60");
  // From here the converter answers nothing, which turns the overall status unhealthy and gives a
  // non-empty message in {3, 2}.
  f.converter.setAnswering(false);
  EXPECT_EQ(overall(), 3);  // unhealthy
  EXPECT_FALSE(f.get(status, {3, 2})["value"].get<std::string>().empty());
  // Other notifications may come first, so all of them are searched for the overall status
  // becoming 3.
  bool toldUnhealthy = false;
  for (const json& n : f.notifications())
    toldUnhealthy = toldUnhealthy || (n["eventData"]["propertyId"] == json({{"level", 3}, {"index", 1}}) &&
                                      n["eventData"]["value"] == 3);
  EXPECT_TRUE(toldUnhealthy);
  // A converter that does not answer fails its Sets with its own status.
  f.converter.expectSetting(wire::kCmdOutputFormatA, offsetof(StatusBlockA, outputFormat), 1, ExchangeResult::NoAnswer);
  // With no answer from the converter, the Set's result carries 504.
  EXPECT_EQ(f.set(f.oidOf("output"), {3, 1}, 1)["status"], 504);
}

}  // namespace
}  // namespace velkor::node::testing
