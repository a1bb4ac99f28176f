#pragma once

#include "host/host_services.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace pinora::minisign {

struct PublicKey {
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 32> key{};
};

struct Signature {
    bool prehashed = false; // "ED": the signature covers the file's BLAKE2b-512 hash
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 64> signature{};
    QByteArray trustedComment;
    std::array<unsigned char, 64> globalSignature{};
};

// A minisign public key given as its key line, as the whole key file, or as that file in
// base64 (the form update manifests and build settings carry).
HostResult<PublicKey> parsePublicKey(const QString& text);
// A minisign signature file, as it is or in base64.
HostResult<Signature> parseSignature(const QByteArray& text);

// Checks that the file at `path` is exactly what the holder of `key` signed, and that the
// trusted comment is theirs too.
HostResult<void> verifyFile(const QString& path, const Signature& signature, const PublicKey& key);

} // namespace pinora::minisign
