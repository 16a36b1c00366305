/*
 * Reads a JSON Web Key Set into OpenSSL public keys. readKeySet walks the "keys" array and keeps
 * RSA entries that pass meantForVerifying; rsaPublicKey then decodes "n" and "e" through bignumOf
 * and builds the key from OSSL params. An entry that fails any check is skipped without a word, so
 * a set with no usable key still reads as a set. Only text that is not a JSON object with a "keys"
 * array sets problem.
 */
#include "SigningKeys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include <nlohmann/json.hpp>

#include "Base64.h"

namespace velkor::node::auth {
namespace {

using nlohmann::json;

constexpr const char* kKeyTypeRsa = "RSA";
constexpr const char* kUseSignature = "sig";
constexpr const char* kOperationVerify = "verify";
constexpr const char* kAlgorithmRs512 = "RS512";
// Shorter RSA keys are breakable; no authorization server should sign with one.
constexpr int kShortestModulusBits = 2048;

struct BignumFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

Bignum bignumOf(const json& key, const char* member) {
  if (!key.contains(member) || !key[member].is_string()) return nullptr;
  const std::optional<std::string> bytes = decodeBase64Url(key[member].get_ref<const std::string&>());
  // Empty bytes are refused rather than read as zero.
  if (!bytes || bytes->empty()) return nullptr;
  // Big-endian bytes to a number; BN_bin2bn returns null on failure, which the caller treats like
  // an absent member.
  return Bignum(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()), nullptr));
}

std::shared_ptr<EVP_PKEY> rsaPublicKey(const json& key) {
  const Bignum modulus = bignumOf(key, "n");
  const Bignum exponent = bignumOf(key, "e");
  // BN_num_bits counts from the highest set bit, so leading zero bytes do not lengthen "n": 256
  // bytes starting with 0x00 give at most 2040 bits and are refused.
  if (!modulus || !exponent || BN_num_bits(modulus.get()) < kShortestModulusBits) return nullptr;
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
  if (!builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, exponent.get()) != 1)
    return nullptr;
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(builder.get()), &OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                      &EVP_PKEY_CTX_free);
  // EVP_PKEY_fromdata stores the new key in made on success; the shared_ptr below frees it with
  // EVP_PKEY_free, so copies of a SigningKey share one key.
  EVP_PKEY* made = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return nullptr;
  return std::shared_ptr<EVP_PKEY>(made, &EVP_PKEY_free);
}

// Whether the set says the key is for verifying signatures. "key_ops" is an array by
// RFC 7517; some servers (AMWA's testing tool among them) give a single string.
bool meantForVerifying(const json& key) {
  // A member present with any other value rules the key out; an absent one does not, so a key with
  // only kty, n and e passes.
  if (key.contains("use") && key["use"] != kUseSignature) return false;
  if (key.contains("alg") && key["alg"] != kAlgorithmRs512) return false;
  if (!key.contains("key_ops")) return true;
  const json& operations = key["key_ops"];
  if (operations.is_string()) return operations == kOperationVerify;
  if (!operations.is_array()) return false;
  for (const json& operation : operations)
    if (operation == kOperationVerify) return true;
  return false;
}

}  // namespace

KeySetRead readKeySet(std::string_view text) {
  KeySetRead read;
  // A non-throwing parse: malformed text yields a discarded value instead of an exception.
  const json set = json::parse(text, nullptr, false);
  if (set.is_discarded() || !set.is_object() || !set.contains("keys") || !set["keys"].is_array()) {
    read.problem = "not a JSON Web Key Set";
    return read;
  }
  for (const json& key : set["keys"]) {
    if (!key.is_object() || !key.contains("kty") || key["kty"] != kKeyTypeRsa || !meantForVerifying(key)) continue;
    std::shared_ptr<EVP_PKEY> publicKey = rsaPublicKey(key);
    if (!publicKey) continue;
    // A missing or non-string kid becomes empty, so in KeyStore::verify only tokens that name no
    // key are tried against this key.
    read.keys.push_back({key.contains("kid") && key["kid"].is_string() ? key["kid"].get<std::string>() : std::string(),
                         std::move(publicKey)});
  }
  return read;
}

}  // namespace velkor::node::auth
