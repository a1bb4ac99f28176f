#include "cards/file/text_preview.h"

#include <QFile>
#include <QStringDecoder>

namespace pinora {

QString decodeTextPreview(const QByteArray& bytes)
{
    // A stateful decoder keeps an incomplete last character back instead of replacing it; a
    // leading byte order mark is dropped.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if ((c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) ||
                   c.unicode() == 0x7f) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QString> readTextPreview(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kTextPreviewBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeTextPreview(head);
}

} // namespace pinora
