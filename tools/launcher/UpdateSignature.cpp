/*
 * Checks that an update archive and its version number were signed with the expected key. The file
 * is hashed in pieces, the hash and the version digits are joined into a short text, and the
 * Ed25519 signature is verified over that text, not over the archive itself. Each failure on the
 * way, including a cancelled hash, ends as a plain refusal.
 */
#include "tools/launcher/UpdateSignature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace kestrel {

namespace {

struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

}  // namespace

std::optional<std::string> FileSha256Hex(const std::filesystem::path& file, const std::atomic<bool>* cancel) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  std::vector<uint8_t> buffer(1 << 20);
  while (ok) {
    // The request is looked at before each read of at most 1 MB, so a cancel takes effect within
    // one piece even for a large archive.
    if (cancel && *cancel) {
      ok = false;
      break;
    }
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // A signal interrupted the read before any data came; the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero is the end of the file and a success, a negative count is an error. The loop is left
      // by break so that the descriptor is still closed.
      ok = got == 0;
      break;
    }
    ok = EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) == 1;
  }
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "a7", and the 32 bytes of the digest become 64
    // characters.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// Signer and launcher must build this text byte for byte alike, both line ends included. As the
// version is part of it, a signature made for "105" does not fit the same archive offered as
// "106".
std::string SignedUpdateText(std::string_view versionDigits, std::string_view sha256Hex) {
  return std::string(versionDigits) + "\n" + std::string(sha256Hex) + "\n";
}

bool VerifyEd25519(std::span<const uint8_t> publicKeyPem, std::string_view message,
                   const std::array<uint8_t, 64>& signature) {
  // The upper limit of 65,536 bytes also keeps the size within the int that the next call takes.
  if (publicKeyPem.empty() || publicKeyPem.size() > 1 << 16) return false;
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
  if (!bio) return false;
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return false;
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  // Ed25519 hashes internally, so no digest is named here, and the message has to be given whole
  // in a single call.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // A wrong signature gives 0 and other errors may give a negative number, so only exactly 1 is
  // accepted.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

bool VerifyUpdateArchive(const std::filesystem::path& archive, std::string_view versionDigits,
                         const std::array<uint8_t, 64>& signature, std::span<const uint8_t> publicKeyPem,
                         const std::atomic<bool>* cancel) {
  // False does not tell a cancelled check from a bad signature; a caller that needs the difference
  // must look at cancel itself.
  const auto hash = FileSha256Hex(archive, cancel);
  return hash && VerifyEd25519(publicKeyPem, SignedUpdateText(versionDigits, *hash), signature);
}

}  // namespace kestrel
