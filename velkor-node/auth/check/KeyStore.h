#pragma once
// The public keys the node holds, each under the issuer that gave it, and when each issuer
// was last asked for them, so that a token signed by a key the node lacks makes the node
// ask that issuer once in a while, never at every request. Only the facility's own
// authorization servers give keys (see AuthorizationServers), so the issuers held here are
// the issuers the node trusts: a token is verified with the keys of the issuer its "iss"
// names and with no other, and a token naming any other issuer proves nothing. Keys stay
// until their issuer gives others: a server that cannot be reached leaves them in use.
// Issuers are held by issuerId, however a caller spells them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "AccessToken.h"
#include "SigningKeys.h"

namespace velkor::node::auth {

enum class KeyMatch {
  Verified,       // a key of the token's issuer made the signature
  WrongKey,       // the key the token names (or, naming none, every key of its issuer) does not
  UnknownKey,     // the token names a key its issuer has not given
  UnknownIssuer,  // the token names an issuer the node does not trust
};

class KeyStore {
 public:
  // However many keys a server's set holds, the node keeps this many of each issuer: a
  // facility's server rotates between two or three.
  static constexpr std::size_t kMostKeysPerIssuer = 8;

  // How long after asking an issuer the node takes its answer as final for tokens it
  // cannot verify.
  explicit KeyStore(std::int64_t askAgainAfterSeconds = 30) : askAgainAfter_(askAgainAfterSeconds) {}

  // What a trusted issuer gave: its keys replace those it gave before.
  void take(std::string_view issuer, std::vector<SigningKey> keys, std::int64_t now);
  // A trusted issuer was asked and did not answer with keys: its keys (if any) stay. An
  // issuer the node holds nothing of is not recorded.
  void askFailed(std::string_view issuer, std::int64_t now);
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  std::size_t issuers() const { return issuers_.size(); }

  bool trusts(std::string_view issuer) const;
  // With the keys of the token's own issuer only; a token naming a key ("kid") with that
  // key only, one naming none with each of its issuer's keys.
  KeyMatch verify(const AccessToken& token) const;
  // Whether the issuer was asked lately enough that asking again would not help.
  bool askedLately(std::string_view issuer, std::int64_t now) const;

 private:
  struct Issuer {
    std::vector<SigningKey> keys;
    std::int64_t askedAt = 0;
  };
  std::int64_t askAgainAfter_;
  std::map<std::string, Issuer, std::less<>> issuers_;
  std::size_t count_ = 0;
};

}  // namespace velkor::node::auth
