/*
 * Hashes the DER form of the public key and turns the digest into text, shifting its bytes through
 * a bit buffer and taking six bits at a time.
 */
#include "tls/fingerprint.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "tls/tls_error.h"

namespace yoriba {

std::string KeyFingerprint(X509* certificate) {
  unsigned char* der = nullptr;
  const int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
  if (size <= 0) throw TlsError("the certificate has no public key");
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(der, static_cast<size_t>(size), digest);
  OPENSSL_free(der);

  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  unsigned bits = 0;
  int bitCount = 0;
  for (const unsigned char byte : digest) {
    bits = (bits << 8) | byte;
    bitCount += 8;
    while (bitCount >= 6) {
      bitCount -= 6;
      text += kAlphabet[(bits >> bitCount) & 0x3F];
    }
  }
  // 256 bits fill 42 characters and leave 4 bits, which two zero bits complete to the 43rd.
  if (bitCount > 0) text += kAlphabet[(bits << (6 - bitCount)) & 0x3F];
  return text;
}

}  // namespace yoriba
