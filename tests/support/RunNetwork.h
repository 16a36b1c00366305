#pragma once
// Runs a test's network thread, on the test's own thread, until a condition holds or a
// limit passes; a short slice at a time, so that the condition is looked at often.

#include <boost/asio/io_context.hpp>
#include <chrono>

namespace velkor::test {

template <typename Condition>
bool runNetworkUntil(boost::asio::io_context& network, Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition() && std::chrono::steady_clock::now() < deadline) {
    network.restart();
    network.run_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace velkor::test
