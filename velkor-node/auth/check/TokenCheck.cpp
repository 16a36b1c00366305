#include "TokenCheck.h"

#include "ClientText.h"
#include "IssuerId.h"

namespace velkor::node::auth {
namespace {

using events::clientText;

struct RefusalRow {
  TokenRefusal refusal;
  const char* name;
  unsigned status;
};
constexpr std::array<RefusalRow, kTokenRefusalKinds> kRefusals{{
    {TokenRefusal::NoToken, "no_token", 401},
    {TokenRefusal::InvalidRequest, "invalid_request", 400},
    {TokenRefusal::Malformed, "malformed", 401},
    {TokenRefusal::UnknownIssuer, "unknown_issuer", 401},
    {TokenRefusal::BadSignature, "bad_signature", 401},
    {TokenRefusal::Expired, "expired", 401},
    {TokenRefusal::NotYetValid, "not_yet_valid", 401},
    {TokenRefusal::WrongAudience, "wrong_audience", 403},
    {TokenRefusal::InsufficientScope, "insufficient_scope", 403},
    {TokenRefusal::NoKeysYet, "no_keys_yet", 503},
    {TokenRefusal::FetchingKeys, "fetching_keys", 503},
}};

TokenVerdict refuse(TokenRefusal refusal, std::string detail, std::optional<TokenClaims> claims = std::nullopt) {
  return {refusal, std::move(detail), std::move(claims), {}};
}

// Empty, or the time claim that rules the token out now. The times are within the
// node's range (AccessToken), so no sum here leaves 64 bits.
std::optional<TokenVerdict> timeRefusal(const TokenClaims& claims, std::int64_t now) {
  const std::int64_t skew = TokenCheck::kClockSkewSeconds;
  if (claims.expires < now - skew)
    return refuse(TokenRefusal::Expired, "expired at " + std::to_string(claims.expires), claims);
  if (claims.notBefore && *claims.notBefore > now + skew)
    return refuse(TokenRefusal::NotYetValid, "not valid before " + std::to_string(*claims.notBefore), claims);
  if (claims.issuedAt && *claims.issuedAt > now + skew)
    return refuse(TokenRefusal::NotYetValid, "issued in the future, at " + std::to_string(*claims.issuedAt), claims);
  return std::nullopt;
}

}  // namespace

const char* refusalName(TokenRefusal refusal) { return kRefusals[static_cast<std::size_t>(refusal)].name; }
unsigned refusalStatus(TokenRefusal refusal) { return kRefusals[static_cast<std::size_t>(refusal)].status; }

TokenVerdict TokenCheck::check(std::string_view text, std::int64_t now) const {
  if (text.empty()) return refuse(TokenRefusal::NoToken, "no token");
  TokenRead read = readAccessToken(text);
  if (!read.token) return refuse(TokenRefusal::Malformed, read.problem);
  const AccessToken& token = *read.token;
  // Never served unchecked: with no key to check by, the client is asked to come back.
  if (keys_.empty())
    return refuse(TokenRefusal::NoKeysYet, "no key of an authorization server yet", token.claims);
  const KeyMatch match = keys_.verify(token);
  if (match == KeyMatch::UnknownIssuer)
    return refuse(TokenRefusal::UnknownIssuer, "issued by no authorization server of the facility", token.claims);
  if (match != KeyMatch::Verified) {
    // A token that would be refused anyway is not worth a fetch.
    if (std::optional<TokenVerdict> late = timeRefusal(token.claims, now)) return std::move(*late);
    // A named key the issuer has not given, or no key named and none of the issuer's
    // fits: the issuer may have turned to a new key since it was last asked.
    const bool mayBeNewer = match == KeyMatch::UnknownKey || token.keyId.empty();
    if (mayBeNewer && !keys_.askedLately(token.claims.issuer, now)) {
      TokenVerdict verdict = refuse(TokenRefusal::FetchingKeys, "signed by a key not held; asking its issuer", token.claims);
      verdict.askIssuer = issuerId(token.claims.issuer);
      return verdict;
    }
    return refuse(TokenRefusal::BadSignature,
                  match == KeyMatch::UnknownKey ? "signed by key " + clientText(token.keyId) + ", which its issuer does not give"
                                                : "the signature is not of a key of its issuer",
                  token.claims);
  }
  if (std::optional<TokenVerdict> late = timeRefusal(token.claims, now)) return std::move(*late);
  if (!audienceNames(token.claims.audience, hostName_))
    return refuse(TokenRefusal::WrongAudience, "meant for others than " + hostName_, token.claims);
  return {std::nullopt, {}, std::move(read.token->claims), {}};
}

TokenVerdict TokenCheck::checkRequest(std::string_view target, Access access, std::string_view token,
                                      std::int64_t now) const {
  const std::optional<std::string> path = normalizedPath(target);
  if (!path) return refuse(TokenRefusal::InsufficientScope, "a path above the root");
  if (access == Access::Read && openToAll(*path)) return {};
  TokenVerdict verdict = check(token, now);
  if (!verdict.allowed()) return verdict;
  if (std::string why = pathRefusal(*verdict.claims, *path, access); !why.empty())
    return refuse(TokenRefusal::InsufficientScope, std::move(why), std::move(verdict.claims));
  return verdict;
}

}  // namespace velkor::node::auth
