#pragma once

// A host key's fingerprint, as a "YS" token pins it: the SHA-256 of the
// certificate's SubjectPublicKeyInfo, in Base64url without padding (43
// characters). Only the key counts, so the certificate may be made again
// around the same key without changing any token.

#include <openssl/x509.h>

#include <string>

namespace yoriba {

std::string KeyFingerprint(X509* certificate);

}  // namespace yoriba
