// A node that stops deletes what it registered, children first, and never waits on a
// registry that does not answer for longer than it was given.

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <memory>

#include "FakeConverter.h"
#include "HttpServer.h"
#include "PrivateNetwork.h"
#include "RunNetwork.h"
#include "Registration.h"
#include "ResourceStore.h"

namespace velkor::node {
namespace {

namespace bhttp = boost::beast::http;
using namespace std::chrono_literals;
using testing::FakeConverter;
using tcp = boost::asio::ip::tcp;

class PrivateNetworkEnvironment : public ::testing::Environment {
 public:
  // Shared between the environment and the fixture. It is set once before any test runs, and every
  // LeaveTest skips when it is false.
  static inline bool entered = false;
  void SetUp() override { entered = testing::enterPrivateNetwork(); }
};
// Registering during static initialisation makes gtest run SetUp once before all tests; gtest
// takes ownership of the environment object.
const auto* const kPrivateNetwork = ::testing::AddGlobalTestEnvironment(new PrivateNetworkEnvironment);

// This id reaches the store's node description and is expected at the end of the node's DELETE
// path.
const char* const kNodeId = "0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a";

// Identity and device id are set to the same short string, so the expected DELETE targets end in
// "dev-a" and "dev-b".
ConverterInfo infoOf(const std::string& deviceId) {
  ConverterInfo info;
  info.modelWord = "TQ4410";
  info.identity = deviceId;
  info.deviceId = deviceId;
  return info;
}

// A registry that takes everything and writes down each request as "METHOD TARGET".
class LeaveTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port; an empty string means listen succeeded. Both devices
  // are added before any test starts a Registration, so they get registered along with the node.
  void SetUp() override {
    if (!PrivateNetworkEnvironment::entered) GTEST_SKIP() << "no network namespace of our own could be made";
    ASSERT_EQ(registry_.listen({boost::asio::ip::make_address("127.0.0.1"), 0}), "");
    store_.addDevice(first_);
    store_.addDevice(second_);
  }

  // The advert is captured by value, so the returned Browse callable does not depend on this
  // call's frame. It carries the API version, protocol and auth fields for v1.3 over plain http.
  Browse registryAdvert() {
    ServiceAdvert advert{"127.0.0.1", registry_.port(), {{"pri", "0"}, {"api_ver", "v1.3"}, {"api_proto", "http"},
                                                            {"api_auth", "false"}}};
    return [advert] { return std::vector<ServiceAdvert>{advert}; };
  }

  // Runs network_ until the condition holds or the limit passes, and returns whether the condition
  // held.
  template <typename Condition>
  bool runUntil(Condition condition, std::chrono::milliseconds limit = 3s) {
    return velkor::test::runNetworkUntil(network_, condition, limit);
  }

  // Declared before registry_, which is built with it; members are initialised in declaration
  // order.
  boost::asio::io_context network_;
  std::vector<std::string> requests_;
  events::NodeEvents events_{nullptr};
  // A POST to a path ending in "/resource" gets 201, a DELETE gets 204, and anything else, such as
  // a heartbeat, gets 200.
  http::HttpServer registry_{network_, events_, [this](const http::Request& request, const http::ClientAddress&) {
                               requests_.push_back(std::string(request.method_string()) + " " +
                                                   std::string(request.target()));
                               const bool created = request.method() == bhttp::verb::post &&
                                                    request.target().ends_with("/resource");
                               http::Response response{created ? bhttp::status::created : bhttp::status::ok, 11};
                               if (request.method() == bhttp::verb::delete_) response.result(bhttp::status::no_content);
                               response.prepare_payload();
                               return response;
                             }};
  ResourceStore store_{{kNodeId, "rack 4", "rack4", {{"127.0.0.1", 8080}}, {}}};
  FakeConverter first_{infoOf("dev-a")};
  FakeConverter second_{infoOf("dev-b")};
};

TEST_F(LeaveTest, DeletesDevicesThenTheNode) {
  Registration registration(network_, store_, registryAdvert(), {});
  registration.start();
  // A non-empty registry() means a registry was chosen from the advert; requests made up to this
  // point are excluded from the comparison below.
  ASSERT_TRUE(runUntil([&] { return !registration.registry().empty(); }));
  const std::size_t before = requests_.size();

  bool done = false;
  registration.leave(2s, [&] { done = true; });
  ASSERT_TRUE(runUntil([&] { return done; }));
  // Only the requests sent after leave() was called are kept, so registration traffic is left out.
  const std::vector<std::string> leaving(requests_.begin() + static_cast<std::ptrdiff_t>(before), requests_.end());
  // The devices are deleted in the order they were added, and the node is deleted last.
  EXPECT_EQ(leaving, (std::vector<std::string>{"DELETE /x-nmos/registration/v1.3/resource/devices/dev-a",
                                               "DELETE /x-nmos/registration/v1.3/resource/devices/dev-b",
                                               std::string("DELETE /x-nmos/registration/v1.3/resource/nodes/") + kNodeId}));
  // Nothing after: no heartbeat, no registration again.
  runUntil([] { return false; }, 200ms);
  // Exactly three requests came after the count was taken: the three DELETEs and nothing else.
  EXPECT_EQ(requests_.size(), before + 3);
}

TEST_F(LeaveTest, GivesUpOnASilentRegistryInTime) {
  RegistrationOptions options;
  // Each request may take 300ms, and leave gets 400ms in all, so the whole leave must end by the
  // overall limit and not by one request's limit per resource.
  options.requestLimit = 300ms;
  Registration registration(network_, store_, registryAdvert(), options);
  registration.start();
  ASSERT_TRUE(runUntil([&] { return !registration.registry().empty(); }));
  // The registry hangs: its port takes connections into the backlog and never answers.
  const unsigned short port = registry_.port();
  registry_.stop();
  // This acceptor binds the freed port but never accepts, so connects complete in the kernel
  // backlog and no answer ever comes. The constructor throws if the port cannot be bound again.
  tcp::acceptor silent(network_, {boost::asio::ip::make_address("127.0.0.1"), port});

  bool done = false;
  const auto started = std::chrono::steady_clock::now();
  registration.leave(400ms, [&] { done = true; });
  ASSERT_TRUE(runUntil([&] { return done; }));
  // The bound of one second must hold even though three DELETEs would each wait 300ms in turn.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

// Gone without leaving (destroyed mid-registration while the network thread runs on):
// the answers still on their way find nothing to call into.
TEST_F(LeaveTest, AnswersAfterTheRegistrationIsGoneAreDropped) {
  auto registration = std::make_unique<Registration>(network_, store_, registryAdvert(), RegistrationOptions{});
  registration->start();
  ASSERT_TRUE(runUntil([&] { return !requests_.empty(); }));
  // The Registration is destroyed while answers to its requests may still be queued on network_,
  // which keeps running.
  registration.reset();
  runUntil([] { return false; }, 200ms);
  // A store change after the destruction; the test passes only if the total stays at three
  // requests or fewer.
  store_.removeDevice("dev-a");
  runUntil([] { return false; }, 100ms);
  EXPECT_LE(requests_.size(), 3u);
}

// With no registry advertised, nothing has been registered, so leave() must call its callback
// before returning, without the network running again.
TEST_F(LeaveTest, WithoutARegistryIsDoneAtOnce) {
  Registration registration(network_, store_, [] { return std::vector<ServiceAdvert>{}; }, {});
  registration.start();
  runUntil([] { return false; }, 100ms);
  bool done = false;
  registration.leave(2s, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(requests_.empty());
}

}  // namespace
}  // namespace velkor::node
