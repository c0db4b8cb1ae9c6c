/*
 * Checks the two steps that decide whether an update archive is accepted: hashing the file and
 * verifying the signature over version and hash. The hash is compared with that of sha256sum. Then
 * one archive signed by openssl is verified as it stands, and again with a single input changed
 * each time, which must fail.
 */
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/launcher/UpdateFixtures.h"
#include "tools/launcher/UpdateSignature.h"

namespace kestrel {
namespace {

using namespace test;

TEST(UpdateSignature, HashesAFileAsSha256sumDoes) {
  TempDir dir;
  std::string bytes(3 << 20, '\0');  // more than one read
  // i * 31 alone repeats every 256 bytes; the shifted part changes the pattern every 8,192 bytes,
  // so blocks hashed twice or in the wrong order would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 13));
  const auto file = dir.Write("archive.zip", bytes);
  RunCommand("sha256sum " + Quote(file) + " | cut -c1-64 > " + Quote(dir / "sum.txt"));
  EXPECT_EQ(FileSha256Hex(file).value_or("") + "\n", ReadText(dir / "sum.txt"));
  // An empty file has a hash of its own, unlike a missing one, which gives nothing.
  EXPECT_EQ(FileSha256Hex(dir.Write("empty", "")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_FALSE(FileSha256Hex(dir / "missing"));
  const std::atomic<bool> cancelled = true;
  EXPECT_FALSE(FileSha256Hex(file, &cancelled));
}

TEST(UpdateSignature, OnlyTheSignedArchiveOfTheSignedVersionWithOurKeyPasses) {
  TempDir dir;
  const KeyPair ours = MakeKeyPair(dir.Path(), "ours");
  const KeyPair theirs = MakeKeyPair(dir.Path(), "theirs");
  const KeyPair rsa = MakeKeyPair(dir.Path(), "rsa", "rsa -pkeyopt rsa_keygen_bits:1024");
  const auto archive = dir.Write("SkyforgeUpdate.zip", std::string(100000, 'z') + "end");
  const std::string hash = FileSha256Hex(archive).value();
  EXPECT_EQ(SignedUpdateText("355", hash), "355\n" + hash + "\n");
  const auto signature = Sign(dir.Path(), ours, SignedUpdateText("355", hash));
  EXPECT_TRUE(VerifyUpdateArchive(archive, "355", signature, ours.PublicPem));

  auto flipped = ReadFileBytes(archive);
  flipped[5000] ^= 1;
  const auto other = dir.Write("flipped.zip", flipped);
  auto badSignature = signature;
  // The second half of an Ed25519 signature is a number below 2^253, low byte first, so this bit
  // was clear and setting it puts the number out of range.
  badSignature[63] ^= 0x80;
  const std::string garbage = "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
  struct Case {
    std::string name;
    std::filesystem::path archive;
    std::string version;
    std::array<uint8_t, 64> signature;
    std::vector<uint8_t> key;
  };
  // The version is signed as text: "0355" is the same number as "355" but makes another signed
  // text, so it fails.
  const Case cases[] = {
      {"a flipped byte", other, "355", signature, ours.PublicPem},
      {"another version", archive, "356", signature, ours.PublicPem},
      {"leading zero", archive, "0355", signature, ours.PublicPem},
      {"a changed signature", archive, "355", badSignature, ours.PublicPem},
      {"another key", archive, "355", signature, theirs.PublicPem},
      {"an RSA key", archive, "355", signature, rsa.PublicPem},
      {"no key", archive, "355", signature, {}},
      {"a damaged key", archive, "355", signature, std::vector<uint8_t>(garbage.begin(), garbage.end())},
      {"a private key", archive, "355", signature, ReadFileBytes(ours.PrivateKey)},
      {"no archive", dir / "missing.zip", "355", signature, ours.PublicPem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(VerifyUpdateArchive(c.archive, c.version, c.signature, c.key));
  }
}

}  // namespace
}  // namespace kestrel
