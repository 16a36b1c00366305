/*
 * Keeps a list of the connections let in, each with its address and the time it began waiting for
 * a request, and decides on each newcomer from that list. decide only reads it; enter, answering,
 * waiting and leave change the entry found by the connection's pointer, and a connection not in
 * the list is ignored.
 */
#include "ConnectionAdmission.h"

#include <algorithm>

namespace velkor::node::http {

ConnectionAdmission::Decision ConnectionAdmission::decide(const Address& address, TimePoint now) const {
  const auto fromAddress =
      std::count_if(members_.begin(), members_.end(), [&](const Entry& entry) { return entry.address == address; });
  // The per-address cap is checked first, so an address at its cap is refused even while the
  // server has room.
  if (static_cast<std::size_t>(fromAddress) >= limits_.connectionsPerAddress) return {Outcome::AddressLimit};
  if (members_.size() < limits_.connections) return {Outcome::Admitted};

  const Entry* longest = nullptr;
  for (const Entry& entry : members_) {
    if (!entry.waitingSince) continue;
    if (!longest || *entry.waitingSince < *longest->waitingSince) longest = &entry;
  }
  // Only entries with a waiting time compete. With a replaceAfter of 10 s, one waiting 12 s gives
  // way and one waiting 8 s does not.
  if (!longest || now - *longest->waitingSince < limits_.replaceAfter) return {Outcome::ConnectionLimit};
  return {Outcome::Admitted, longest->member};
}

void ConnectionAdmission::enter(Member& member, const Address& address, TimePoint now) {
  members_.push_back({&member, address, now});
}

void ConnectionAdmission::answering(Member& member) {
  if (const auto entry = find(member); entry != members_.end()) entry->waitingSince.reset();
}

void ConnectionAdmission::waiting(Member& member, TimePoint now) {
  if (const auto entry = find(member); entry != members_.end()) entry->waitingSince = now;
}

void ConnectionAdmission::leave(const Member& member) {
  if (const auto entry = find(member); entry != members_.end()) members_.erase(entry);
}

std::vector<ConnectionAdmission::Entry>::iterator ConnectionAdmission::find(const Member& member) {
  return std::find_if(members_.begin(), members_.end(), [&](const Entry& entry) { return entry.member == &member; });
}

}  // namespace velkor::node::http
