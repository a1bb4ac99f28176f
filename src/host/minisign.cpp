#include "host/minisign.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace pinora::minisign {

namespace {

std::unexpected<QString> refuse(const char* why)
{
    return std::unexpected(QString::fromUtf8(why));
}

// The text as given, or decoded from base64 when it is not already in the file's own form.
QByteArray unwrapped(const QByteArray& text, const QByteArray& marker)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.contains(marker))
        return trimmed;
    const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.contains(marker) ? decoded.decoded : trimmed;
}

QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> out;
    for (const QByteArray& line : text.split('\n'))
        out.append(line.endsWith('\r') ? line.chopped(1) : line);
    while (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    return out;
}

std::optional<QByteArray> base64Of(const QByteArray& text, qsizetype size)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

template <std::size_t N> void copyInto(std::array<unsigned char, N>& to, const QByteArray& from, qsizetype at)
{
    std::memcpy(to.data(), from.constData() + at, N);
}

bool sodiumReady()
{
    return sodium_init() >= 0;
}

} // namespace

HostResult<PublicKey> parsePublicKey(const QString& text)
{
    QByteArray keyLine;
    for (const QByteArray& line : lines(unwrapped(text.toUtf8(), "untrusted comment:")))
        if (!line.startsWith("untrusted comment:") && !line.trimmed().isEmpty())
            keyLine = line;
    const auto raw = base64Of(keyLine, 42);
    if (!raw || !raw->startsWith("Ed"))
        return refuse("the update public key is not a minisign public key");
    PublicKey key;
    copyInto(key.keyId, *raw, 2);
    copyInto(key.key, *raw, 10);
    return key;
}

HostResult<Signature> parseSignature(const QByteArray& text)
{
    const QList<QByteArray> l = lines(unwrapped(text, "trusted comment:"));
    static const QByteArray trustedPrefix = "trusted comment: ";
    if (l.size() < 4 || !l[0].startsWith("untrusted comment:") || !l[2].startsWith(trustedPrefix))
        return refuse("the signature is not a minisign signature");
    const auto raw = base64Of(l[1], 74);
    const auto global = base64Of(l[3], 64);
    if (!raw || !global)
        return refuse("the signature is not a minisign signature");
    Signature s;
    if (raw->startsWith("ED"))
        s.prehashed = true;
    else if (!raw->startsWith("Ed"))
        return refuse("the signature uses an unknown algorithm");
    copyInto(s.keyId, *raw, 2);
    copyInto(s.signature, *raw, 10);
    s.trustedComment = l[2].mid(trustedPrefix.size());
    copyInto(s.globalSignature, *global, 0);
    return s;
}

HostResult<void> verifyFile(const QString& path, const Signature& signature, const PublicKey& key)
{
    if (!sodiumReady())
        return refuse("the signature check is not available");
    if (signature.keyId != key.keyId)
        return refuse("the release was signed with another key");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("could not read the download: %1").arg(file.errorString()));

    bool valid = false;
    if (signature.prehashed) {
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        QByteArray chunk;
        while (!(chunk = file.read(1 << 20)).isEmpty())
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()),
                                      static_cast<unsigned long long>(chunk.size()));
        if (file.error() != QFileDevice::NoError)
            return std::unexpected(QStringLiteral("could not read the download: %1").arg(file.errorString()));
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash_final(&state, hash.data(), hash.size());
        valid = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                            key.key.data()) == 0;
    } else {
        // Legacy signatures cover the file itself, so it has to be read whole.
        const QByteArray all = file.readAll();
        valid = crypto_sign_verify_detached(signature.signature.data(),
                                            reinterpret_cast<const unsigned char*>(all.constData()),
                                            static_cast<unsigned long long>(all.size()), key.key.data()) == 0;
    }
    if (!valid)
        return refuse("the release does not match its signature");

    QByteArray signedComment(reinterpret_cast<const char*>(signature.signature.data()), 64);
    signedComment += signature.trustedComment;
    if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(signedComment.constData()),
                                    static_cast<unsigned long long>(signedComment.size()),
                                    key.key.data()) != 0)
        return refuse("the signature's trusted comment was altered");
    return {};
}

} // namespace pinora::minisign
