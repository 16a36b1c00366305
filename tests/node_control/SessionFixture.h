/*
 * Drives a ControlSession over a StrictConverter's model with JSON text commands, and records what
 * the session sends back. The private constructor builds converter, model and session in member
 * order. It routes every sent message into `sent` and every accepted change into `changes`, then
 * links the object tree's property changes to the session and the converter's state changes to the
 * model. send gives each command a fresh handle. call answers the converter's exchanges, then
 * finds the response with that handle in `sent`, running the keeper's io_context between checks
 * when there is one.
 */
#pragma once
// One controller session on one strict converter's model, with the messages it sent and
// the changes it was told the model accepted.
// Its kept values are in memory, or in a keeper of the test's own whose answers come
// through an io_context.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "ControlSession.h"
#include "ConverterModel.h"
#include "MemoryKeeper.h"
#include "StrictConverter.h"

namespace velkor::node::testing {

struct SessionFixture {
  // Kept values go to the fixture's own MemoryKeeper. With no io, a command's result must already
  // be in `sent` once the converter's exchanges are answered.
  explicit SessionFixture(std::uint16_t versionNumber, bool readOnly = false, control::Permissions permissions = {})
      : SessionFixture(versionNumber, readOnly, nullptr, nullptr, std::move(permissions)) {}
  // Kept values in `keeper`, which answers through `io`.
  SessionFixture(std::uint16_t versionNumber, control::ValueKeeper& keeper, boost::asio::io_context& io)
      : SessionFixture(versionNumber, false, &keeper, &io, {}) {}
  // Drops the converter listener added in the constructor, whose lambda captures this fixture.
  ~SessionFixture() { converter.unlisten(listenId); }

  // Sends one command; its handle.
  int send(int oid, control::ElementId method, nlohmann::json arguments) {
    // Handles start at 1 and grow by one per command, so resultOf can match each response to
    // exactly one command.
    const int handle = ++lastHandle;
    session.receive(nlohmann::json{{"messageType", 0},
                                   {"commands",
                                    {{{"handle", handle},
                                      {"oid", oid},
                                      {"methodId", method.toJson()},
                                      {"arguments", std::move(arguments)}}}}}
                        .dump());
    return handle;
  }
  // Runs one command and answers the converter's exchanges; the result of the command.
  nlohmann::json call(int oid, control::ElementId method, nlohmann::json arguments) {
    const int handle = send(oid, method, std::move(arguments));
    // Answers every exchange the model started on the StrictConverter before looking for the
    // response.
    converter.answerAll();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (const auto result = resultOf(handle)) return *result;
      // Without an io_context nothing more can arrive, so a missing response fails at once. With
      // one, the loop waits up to ten seconds in 10 ms slices.
      if (io == nullptr || std::chrono::steady_clock::now() > deadline) break;
      // run_for leaves the context stopped once it runs out of work, and restart lets the next
      // slice run again.
      io->restart();
      io->run_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no response to handle " << handle;
    return nullptr;
  }
  // Get and Set are methods {1,1} and {1,2} on the object, with the property id as their argument.
  nlohmann::json get(int oid, control::ElementId property) { return call(oid, {1, 1}, {{"id", property.toJson()}}); }
  nlohmann::json set(int oid, control::ElementId property, nlohmann::json value) {
    return call(oid, {1, 2}, {{"id", property.toJson()}, {"value", std::move(value)}});
  }
  // The oid of the root block's member with this role.
  int oidOf(const std::string& role) {
    // Reads the root block's members property {2,2}. A missing role gives oid 0 after the failure
    // is recorded.
    const nlohmann::json members = get(control::kRootOid, {2, 2})["value"];
    for (const auto& member : members)
      if (member["role"] == role) return member["oid"];
    ADD_FAILURE() << "no member " << role;
    return 0;
  }
  // Flattens the notifications of every messageType 2 message, in the order they were sent.
  std::vector<nlohmann::json> notifications() const {
    std::vector<nlohmann::json> found;
    for (const auto& message : sent)
      if (message["messageType"] == 2)
        for (const auto& n : message["notifications"]) found.push_back(n);
    return found;
  }

  StrictConverter converter;
  // Declared before model, which may keep its values here, so it is built first.
  MemoryKeeper memory;
  control::ConverterModel model;
  // Built after model, from model.objects().
  control::ControlSession session;
  boost::asio::io_context* io;
  std::vector<nlohmann::json> sent;
  std::vector<control::AppliedChange> changes;
  int listenId = 0;
  int lastHandle = 0;

 private:
  // Wires sent messages and accepted changes into the vectors above. It then joins the object
  // tree's change listener to the session, and the converter's state to the model.
  SessionFixture(std::uint16_t versionNumber, bool readOnly, control::ValueKeeper* keeper, boost::asio::io_context* io,
                 control::Permissions permissions)
      : converter(versionNumber),
        model(converter, control::ObjectModel::Options{readOnly}, keeper ? *keeper : memory),
        session(
            model.objects(), [this](std::string text) { sent.push_back(nlohmann::json::parse(text)); },
            std::move(permissions), [this](const control::AppliedChange& change) { changes.push_back(change); }),
        io(io) {
    model.objects().setChangeListener(
        [this](int oid, control::ElementId id, const nlohmann::json& value) { session.propertyChanged(oid, id, value); });
    listenId = converter.listen([this](const ConverterState&) { model.stateChanged(); });
  }

  // Looks only at the first response of each messageType 1 message, and returns the first match.
  std::optional<nlohmann::json> resultOf(int handle) const {
    for (const auto& message : sent)
      if (message["messageType"] == 1 && message["responses"][0]["handle"] == handle)
        return message["responses"][0]["result"];
    return std::nullopt;
  }
};

}  // namespace velkor::node::testing
