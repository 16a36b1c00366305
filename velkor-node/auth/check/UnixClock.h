#pragma once
// The wall clock tokens are timed by: seconds since 1970, UTC. A function, so that tests
// set the time.

#include <chrono>
#include <cstdint>
#include <functional>

namespace velkor::node::auth {

using UnixClock = std::function<std::int64_t()>;

inline std::int64_t unixSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace velkor::node::auth
