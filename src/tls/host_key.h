#pragma once

// The host's key pair (Ed25519) and a self-signed certificate around it,
// kept in one PEM file (key, then certificate) readable by its owner only.
// The same key on every hosting keeps a published "YS" token valid; nobody
// checks the certificate but against the token's fingerprint, so it names
// nobody and its dates matter to nobody.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace yoriba {

struct HostKey {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{nullptr, EVP_PKEY_free};
  std::unique_ptr<X509, void (*)(X509*)> certificate{nullptr, X509_free};
  std::string fingerprint;  // tls/fingerprint.h
};

// Loads the key from path; when the file does not exist, makes a new key,
// writes it there (mode 0600, missing directories made, 0700) and returns
// it. Throws TlsError naming the path when the file cannot be read, holds
// no key and certificate, or cannot be written.
HostKey LoadOrMakeHostKey(const std::string& path);

// Where the desktop program keeps its key: $XDG_DATA_HOME/yoriba/host-key.pem,
// with ~/.local/share for a data home that is unset or not absolute.
// Throws TlsError when neither that nor HOME is set.
std::string DesktopHostKeyPath();

}  // namespace yoriba
