/*
 * Gets the host key from its PEM file, making and storing one when there is none.
 * LoadOrMakeHostKey opens the file: one that exists goes through Load, while a missing one leads
 * to MakeParentDirectories, Make and Store, in that order. When Store finds that another instance
 * was quicker, the loop starts over and loads the stored key, so both end up with the same one.
 * Failures come out as TlsError.
 */
#include "tls/host_key.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tls/fingerprint.h"
#include "tls/tls_error.h"

namespace yoriba {
namespace {

// Nobody checks the dates (the token's fingerprint is the check); far
// enough that no room ever meets them.
constexpr long kValiditySeconds = 100L * 365 * 24 * 60 * 60;

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int error) {
  throw TlsError(what + " '" + path + "': " + std::strerror(error));
}

// Makes the missing directories above path, readable by their owner only.
void MakeParentDirectories(const std::string& path) {
  // The search starts at 1 to pass over the root's slash, and the file name is never made a
  // directory: "/a/b/k.pem" makes "/a", then "/a/b".
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
      ThrowFileError("Could not make the directory", directory, errno);
    }
  }
}

HostKey Load(const std::string& path, FILE* file) {
  HostKey host;
  host.key.reset(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
  // The stream stands just behind the key here, so the two reads must keep the order in which
  // Store writes.
  if (host.key) host.certificate.reset(PEM_read_X509(file, nullptr, nullptr, nullptr));
  if (!host.key || !host.certificate || X509_check_private_key(host.certificate.get(), host.key.get()) != 1) {
    throw TlsError(WithOpenSslReason("'" + path + "' holds no host key and its certificate"));
  }
  host.fingerprint = KeyFingerprint(host.certificate.get());
  return host;
}

HostKey Make() {
  HostKey host;
  host.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  host.certificate.reset(X509_new());
  X509* certificate = host.certificate.get();
  unsigned char serial[16];
  bool made = host.key && certificate && RAND_bytes(serial, sizeof serial) == 1;
  if (made) {
    serial[0] &= 0x7F;  // a positive number
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    made = number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
    BN_free(number);
  }
  if (made) {
    X509_NAME* name = X509_get_subject_name(certificate);
    // The order matters: the subject is filled in before it is copied as the issuer, and signing
    // comes last because the signature covers the fields set before it.
    made = X509_set_version(certificate, X509_VERSION_3) == 1 &&
           X509_gmtime_adj(X509_getm_notBefore(certificate), -24 * 60 * 60) != nullptr &&
           X509_gmtime_adj(X509_getm_notAfter(certificate), kValiditySeconds) != nullptr &&
           X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char*>("Yoriba room"), -1, -1, 0) == 1 &&
           X509_set_issuer_name(certificate, name) == 1 && X509_set_pubkey(certificate, host.key.get()) == 1 &&
           X509_sign(certificate, host.key.get(), nullptr) > 0;  // Ed25519 hashes on its own
  }
  if (!made) throw TlsError(WithOpenSslReason("Could not make a host key"));
  host.fingerprint = KeyFingerprint(certificate);
  return host;
}

// Writes the key under a temporary name and links it into place, so that
// nobody reads half a file and a key written meanwhile by another instance
// is kept. False when one was there first.
bool Store(const HostKey& host, const std::string& path) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());  // mode 0600
  if (fd < 0) ThrowFileError("Could not write the host key", path, errno);
  FILE* file = fdopen(fd, "w");
  // The chain stops at the first failure. fflush hands the buffered text to the system and fsync
  // puts it on disk, both before the file gets its final name.
  bool written = file != nullptr && PEM_write_PrivateKey(file, host.key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
                 PEM_write_X509(file, host.certificate.get()) == 1 && fflush(file) == 0 && fsync(fd) == 0;
  // Saved at once, because the closing and unlinking below may change errno.
  const int error = errno;
  // fclose closes fd as well; only when fdopen failed is the descriptor still open by itself.
  if (file != nullptr) {
    fclose(file);
  } else {
    ::close(fd);
  }
  bool linked = false;
  int linkError = 0;
  if (written) {
    // Unlike a rename, link fails with EEXIST when the path is taken, so a stored key is never
    // replaced.
    linked = link(temporary.c_str(), path.c_str()) == 0;
    linkError = errno;
  }
  // After a successful link both names lead to the same file, so the key stays. Doing this before
  // the throws leaves no temporary file behind on those paths.
  unlink(temporary.c_str());
  if (!written) ThrowFileError("Could not write the host key", path, error == 0 ? EIO : error);
  if (!linked && linkError != EEXIST) ThrowFileError("Could not write the host key", path, linkError);
  return linked;
}

}  // namespace

std::string DesktopHostKeyPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/yoriba/host-key.pem";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') throw TlsError("No place for the host key: HOME is not set");
  return std::string(home) + "/.local/share/yoriba/host-key.pem";
}

HostKey LoadOrMakeHostKey(const std::string& path) {
  for (;;) {
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      try {
        HostKey host = Load(path, file);
        std::fclose(file);
        return host;
      } catch (...) {
        std::fclose(file);
        throw;
      }
    }
    // Only a missing file leads to a new key. One that exists but can't be opened ends in an
    // error.
    if (errno != ENOENT) ThrowFileError("Could not read the host key", path, errno);
    MakeParentDirectories(path);
    HostKey host = Make();
    if (Store(host, path)) return host;
    // Another instance stored one first: use that one.
  }
}

}  // namespace yoriba
