#pragma once
// Runs an action on a timer's executor once a delay has passed, unless the timer is
// cancelled or set again first: the retry, refresh and renewal waits of the node's clients.

#include <boost/system/error_code.hpp>
#include <utility>

namespace velkor::node {

template <class Timer, class Delay, class Action>
void afterDelay(Timer& timer, Delay delay, Action action) {
  timer.expires_after(delay);
  timer.async_wait([action = std::move(action)](const boost::system::error_code& error) mutable {
    if (!error) action();
  });
}

}  // namespace velkor::node
