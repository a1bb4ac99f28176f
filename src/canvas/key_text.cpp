#include "canvas/key_text.h"

#include <QKeySequence>
#include <QSysInfo>

namespace pinora {

KeyNames platformKeyNames()
{
    const QString os = QSysInfo::productType();
    return os == u"macos" || os == u"osx" || os == u"ios" ? KeyNames::Symbols : KeyNames::Words;
}

QString shortcutText(QKeyCombination key, KeyNames names)
{
    if (names == KeyNames::Words)
        return QKeySequence(key).toString(QKeySequence::PortableText);
    // The Mac's order: Control, Option, Shift, Command, then the key.
    const Qt::KeyboardModifiers m = key.keyboardModifiers();
    QString text;
    if (m & Qt::MetaModifier)
        text += QStringLiteral("⌃");
    if (m & Qt::AltModifier)
        text += QStringLiteral("⌥");
    if (m & Qt::ShiftModifier)
        text += QStringLiteral("⇧");
    if (m & Qt::ControlModifier)
        text += QStringLiteral("⌘");
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return text + QStringLiteral("↩");
    case Qt::Key_Backspace:
        return text + QStringLiteral("⌫");
    case Qt::Key_Delete:
        return text + QStringLiteral("⌦");
    case Qt::Key_Escape:
        return text + QStringLiteral("⎋");
    default:
        return text + QKeySequence(key.key()).toString(QKeySequence::PortableText);
    }
}

} // namespace pinora
