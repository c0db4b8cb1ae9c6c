#pragma once
// The check that an update archive is the one its publisher signed: an Ed25519 signature over
// "<version digits>\n<SHA-256 of the archive in lower-case hex>\n", by the public key that the build
// puts into the launcher (PEM, "-----BEGIN PUBLIC KEY-----").
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrel {

// The SHA-256 of a file in lower-case hex; nothing when it cannot be read or when cancel becomes
// true meanwhile.
std::optional<std::string> FileSha256Hex(const std::filesystem::path& file, const std::atomic<bool>* cancel = nullptr);

// The text that an update's signature covers.
std::string SignedUpdateText(std::string_view versionDigits, std::string_view sha256Hex);

// Whether signature is an Ed25519 signature of message by the PEM public key. False for a key that
// cannot be read or is no Ed25519 key.
bool VerifyEd25519(std::span<const uint8_t> publicKeyPem, std::string_view message,
                   const std::array<uint8_t, 64>& signature);

// The whole check of a downloaded archive.
bool VerifyUpdateArchive(const std::filesystem::path& archive, std::string_view versionDigits,
                         const std::array<uint8_t, 64>& signature, std::span<const uint8_t> publicKeyPem,
                         const std::atomic<bool>* cancel = nullptr);

}  // namespace kestrel
