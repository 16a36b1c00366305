/*
 * Drops at most one final '/': "x//" becomes "x/", "x/" becomes "x".
 */
#include "IssuerId.h"

namespace velkor::node::auth {

std::string issuerId(std::string_view issuer) {
  if (issuer.ends_with('/')) issuer.remove_suffix(1);
  return std::string(issuer);
}

}  // namespace velkor::node::auth
