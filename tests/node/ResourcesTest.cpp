// Ids, the resources built from converters, and the Node API's answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AcceptedDevices.h"
#include "DeviceId.h"
#include "FakeConverter.h"
#include "NodeApi.h"
#include "ResourceStore.h"
#include "StateFolder.h"

namespace velkor::node {
namespace {

namespace bhttp = boost::beast::http;
using testing::FakeConverter;

// The version is chosen by model, and the device id is derived from model and identity, so equal
// inputs give equal ids.
ConverterInfo infoOf(const std::string& model, const std::string& identity, const std::string& serial = {}) {
  ConverterInfo info;
  info.modelWord = model;
  info.identity = identity;
  info.serialNumber = serial;
  info.versionNumber = model == "TQ4410" ? kVersionModelA : kVersionModelB;
  info.deviceId = deviceIdOf(model, identity);
  return info;
}

NodeDescription nodeOf() {
  return {"0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a", "rack 4", "rack4", {{"10.0.0.4", 8080}}, {{"eth0", "02-00-00-00-00-04"}}};
}

TEST(DeviceIdTest, FollowsModelAndIdentityOnly) {
  const std::string id = deviceIdOf("TQ4410", "1-1.2:1.0/A4410137");
  EXPECT_TRUE(isResourceId(id));
  // In the 8-4-4-4-12 form, index 14 is the first digit of the third group, the UUID version.
  EXPECT_EQ(id[14], '5');  // name-based, SHA-1
  EXPECT_EQ(id, deviceIdOf("TQ4410", "1-1.2:1.0/A4410137"));
  // Only the identity's path part differs here (1-1.2 against 1-1.3), and that alone must change
  // the id.
  EXPECT_NE(id, deviceIdOf("TQ4410", "1-1.3:1.0/A4410137"));
  EXPECT_NE(id, deviceIdOf("TQ6630", "1-1.2:1.0/A4410137"));
  EXPECT_TRUE(isResourceId(randomUuid()));
  EXPECT_NE(randomUuid(), randomUuid());
}

TEST(StateFolderTest, KeepsTheNodeIdAndReplacesAnythingElse) {
  // A fresh folder name for each run, so no earlier run's node-id file is read.
  const auto folder = std::filesystem::temp_directory_path() / ("velkor-node-state-" + randomUuid());
  // The "deeper" folder does not exist yet, so it must be created along with its parent.
  const NodeIdResult first = loadOrCreateNodeId(folder / "deeper");
  ASSERT_TRUE(first.problem.empty()) << first.problem;
  EXPECT_EQ(loadOrCreateNodeId(folder / "deeper").id, first.id);

  // Overwrites the stored id with text that is no id; the next load must replace it and keep the
  // replacement from then on.
  std::ofstream(folder / "deeper" / "node-id") << "not an id\n";
  const NodeIdResult replaced = loadOrCreateNodeId(folder / "deeper");
  EXPECT_TRUE(isResourceId(replaced.id));
  EXPECT_NE(replaced.id, first.id);
  EXPECT_EQ(loadOrCreateNodeId(folder / "deeper").id, replaced.id);
  // Reached only if every ASSERT above passed.
  std::filesystem::remove_all(folder);
}

TEST(ResourceStoreTest, DeviceShowsModelNameIdentityAndControlEndpoint) {
  ResourceStore store(nodeOf());
  FakeConverter converter(infoOf("TQ4410", "1-1.2:1.0/A4410137", "A4410137"));
  std::vector<std::string> told;
  // The listener gets the resource on add or change and a null pointer on removal, which is
  // recorded as " gone".
  store.listen([&](const std::string& id, const nlohmann::json* resource) {
    told.push_back(id + (resource ? " " + (*resource)["label"].get<std::string>() : " gone"));
  });
  store.addDevice(converter);
  // device() returns a pointer that is null for an unknown id, as checked after removeDevice
  // below.
  const nlohmann::json& device = *store.device(converter.info().deviceId);
  EXPECT_EQ(device["label"], "TQ4410");
  EXPECT_EQ(device["node_id"], nodeOf().id);
  EXPECT_EQ(device["type"], "urn:x-nmos:device:generic");
  EXPECT_EQ(device["controls"][0]["type"], "urn:x-nmos:control:ncp/v1.0");
  EXPECT_EQ(device["controls"][0]["href"], "ws://10.0.0.4:8080/x-nmos/ncp/v1.0/connect/" + converter.info().deviceId);
  EXPECT_NE(device["description"].get<std::string>().find("1-1.2:1.0/A4410137"), std::string::npos);
  EXPECT_EQ(store.self()["api"]["endpoints"][0]["protocol"], "http");

  // Served over TLS, every way in says so.
  NodeDescription secure = nodeOf();
  secure.tls = true;
  // The resource builders are called directly with a version string, to check the TLS output
  // without a second store.
  const nlohmann::json secureDevice = deviceResource(secure, converter.info(), converter.state(), "1:0");
  EXPECT_EQ(secureDevice["controls"][0]["href"],
            "wss://10.0.0.4:8080/x-nmos/ncp/v1.0/connect/" + converter.info().deviceId);
  const nlohmann::json secureNode = nodeResource(secure, "1:0");
  EXPECT_EQ(secureNode["api"]["endpoints"][0]["protocol"], "https");
  EXPECT_EQ(secureNode["href"], "https://10.0.0.4:8080/");

  // The first answered poll names it and gives its firmware: a new version.
  const std::string firstVersion = device["version"];
  ConverterState state;
  state.answering = true;
  state.exchanges = 1;
  state.block.assign(sizeof(StatusBlockA), 0);
  state.block[offsetof(StatusBlockA, firmwareHigh)] = 1;
  state.block[offsetof(StatusBlockA, firmwareLow)] = 3;
  state.name = u"Studio A";
  // The first answered poll (answering, exchanges 1) carries the name, which is appended to the
  // label after the model word.
  converter.read(state);
  const nlohmann::json& named = *store.device(converter.info().deviceId);
  EXPECT_EQ(named["label"], "TQ4410 Studio A");
  EXPECT_NE(named["description"].get<std::string>().find("firmware Ver 0.1.0.3"), std::string::npos);
  EXPECT_NE(named["version"], firstVersion);

  // A poll that reads the same changes nothing.
  state.exchanges = 2;
  converter.read(state);
  store.removeDevice(converter.info().deviceId);
  EXPECT_EQ(store.device(converter.info().deviceId), nullptr);
  // One entry each for the add, the rename and the removal, in that order.
  EXPECT_EQ(told, (std::vector<std::string>{converter.info().deviceId + " TQ4410",
                                            converter.info().deviceId + " TQ4410 Studio A",
                                            converter.info().deviceId + " gone"}));
}

// Each case gives a method, a target and the status it must get. A trailing slash or query on self
// is accepted; the node's id used as a device id, the older version and an unknown path get 404;
// POST and DELETE on known paths get 405.
TEST(NodeApiTest, AnswersItsPathsAndRefusesEverythingElse) {
  ResourceStore store(nodeOf());
  FakeConverter converter(infoOf("TQ6630", "1-1.3:1.0"));
  store.addDevice(converter);
  const NodeApi api(store);
  const std::string device = "/x-nmos/node/v1.3/devices/" + converter.info().deviceId;
  struct Case {
    bhttp::verb method;
    std::string target;
    unsigned status;
  } cases[] = {
      {bhttp::verb::get, "/", 200},
      {bhttp::verb::get, "/x-nmos", 200},
      {bhttp::verb::get, "/x-nmos/node/v1.3/", 200},
      {bhttp::verb::get, "/x-nmos/node/v1.3/self", 200},
      {bhttp::verb::get, "/x-nmos/node/v1.3/self/?x=1", 200},
      {bhttp::verb::head, "/x-nmos/node/v1.3/devices", 200},
      {bhttp::verb::get, device, 200},
      {bhttp::verb::options, device, 200},
      {bhttp::verb::get, "/x-nmos/node/v1.3/senders", 200},
      {bhttp::verb::get, "/x-nmos/node/v1.3/devices/0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a", 404},
      {bhttp::verb::get, "/x-nmos/node/v1.2/self", 404},
      {bhttp::verb::get, "/x-nmos/node/v1.3/nothing", 404},
      {bhttp::verb::put, "/x-nmos/node/v1.3/receivers/abc/target", 404},
      {bhttp::verb::post, "/x-nmos/node/v1.3/self", 405},
      {bhttp::verb::delete_, device, 405},
  };
  for (const Case& c : cases) {
    http::Request request{c.method, c.target, 11};
    const http::Response response = api.handle(request);
    EXPECT_EQ(response.result_int(), c.status) << c.target;
    // Every answer, error or not, allows any origin.
    EXPECT_EQ(response[bhttp::field::access_control_allow_origin], "*") << c.target;
    // Error answers carry a JSON body whose code equals the status and whose error is a string.
    if (c.status >= 400) {
      const auto error = nlohmann::json::parse(response.body());
      EXPECT_EQ(error["code"], c.status) << c.target;
      EXPECT_TRUE(error["error"].is_string()) << c.target;
    }
  }
  http::Request get{bhttp::verb::get, device, 11};
  EXPECT_EQ(nlohmann::json::parse(api.handle(get).body())["id"], converter.info().deviceId);
}

// A pre-flight needs no token, so its answer must not tell which ids exist: every path,
// there or not, gets the same answer.
TEST(NodeApiTest, APreflightIsAnsweredAlikeForEveryPath) {
  ResourceStore store(nodeOf());
  FakeConverter converter(infoOf("TQ6630", "1-1.3:1.0"));
  store.addDevice(converter);
  const NodeApi api(store);
  // Collects status, body and every header in the order sent, so two answers compare equal only if
  // all of these match, order included.
  const auto preflight = [&](const std::string& target) {
    http::Request request{bhttp::verb::options, target, 11};
    request.set(bhttp::field::origin, "http://controller.example.com");
    request.set(bhttp::field::access_control_request_method, "GET");
    request.set(bhttp::field::access_control_request_headers, "X-Trace");
    const http::Response response = api.handle(request);
    std::vector<std::pair<std::string, std::string>> answer{{"status", std::to_string(response.result_int())},
                                                            {"body", response.body()}};
    for (const auto& field : response) answer.emplace_back(field.name_string(), field.value());
    return answer;
  };
  const auto existing = preflight("/x-nmos/node/v1.3/devices/" + converter.info().deviceId);
  // The first pair is the status; the pre-flight for an existing device is the reference answer.
  ASSERT_EQ(existing.front().second, "200");
  // Targets include an id that is no device, a trailing slash, an unknown path, the control path,
  // an older version, the root and a query.
  for (const std::string& target : std::vector<std::string>{
           "/x-nmos/node/v1.3/devices/0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a",
           "/x-nmos/node/v1.3/devices/" + converter.info().deviceId + "/", "/x-nmos/node/v1.3/nothing",
           "/x-nmos/ncp/v1.0/connect/0d5e4f2a", "/x-nmos/node/v1.2/self", "/", "/x-nmos/node/v1.3/self?x=1"})
    EXPECT_EQ(preflight(target), existing) << target;
}

}  // namespace
}  // namespace velkor::node
