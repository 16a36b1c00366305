/*
 * Each issuer, keyed by issuerId, holds its keys and the time it was last asked. take replaces
 * both, askFailed only restamps the time of an issuer already held, and verify and askedLately
 * read them. count_ is the total across issuers, so empty and size need no walk.
 */
#include "KeyStore.h"

#include "IssuerId.h"

namespace velkor::node::auth {

void KeyStore::take(std::string_view issuer, std::vector<SigningKey> keys, std::int64_t now) {
  if (keys.size() > kMostKeysPerIssuer) keys.resize(kMostKeysPerIssuer);
  Issuer& entry = issuers_[issuerId(issuer)];
  // Subtract the issuer's old count before adding the new one; a new entry starts with none.
  count_ = count_ - entry.keys.size() + keys.size();
  entry.keys = std::move(keys);
  entry.askedAt = now;
}

void KeyStore::askFailed(std::string_view issuer, std::int64_t now) {
  if (const auto found = issuers_.find(issuerId(issuer)); found != issuers_.end()) found->second.askedAt = now;
}

bool KeyStore::trusts(std::string_view issuer) const { return issuers_.contains(issuerId(issuer)); }

KeyMatch KeyStore::verify(const AccessToken& token) const {
  const auto issuer = issuers_.find(issuerId(token.claims.issuer));
  if (issuer == issuers_.end()) return KeyMatch::UnknownIssuer;
  bool named = false;
  for (const SigningKey& key : issuer->second.keys) {
    if (!token.keyId.empty() && key.keyId != token.keyId) continue;
    named = true;
    if (signedBy(token, key.key.get())) return KeyMatch::Verified;
  }
  // Only a named kid that matched no key is UnknownKey. A matched kid that fails, or no kid at all
  // (even with no keys held), is WrongKey.
  return !token.keyId.empty() && !named ? KeyMatch::UnknownKey : KeyMatch::WrongKey;
}

bool KeyStore::askedLately(std::string_view issuer, std::int64_t now) const {
  const auto found = issuers_.find(issuerId(issuer));
  return found != issuers_.end() && now - found->second.askedAt < askAgainAfter_;
}

}  // namespace velkor::node::auth
