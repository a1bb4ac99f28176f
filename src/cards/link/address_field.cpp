/*
 * Handles address entry for link cards. entryOutcome classifies committed text, and AddressField
 * is a frameless, transparent line edit. The field only reports Enter, Escape and focus loss as
 * signals; its owner decides what they do. The invalid mark only changes the accessible
 * description, and any user edit clears it.
 */
#include "cards/link/address_field.h"

#include "canvas/theme.h"
#include "io/preview/web_address.h"

#include <QKeyEvent>

namespace pinora {

EntryOutcome entryOutcome(const QString& typed)
{
    // Surrounding spaces are dropped, so text of only whitespace counts as nothing typed and
    // restores.
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {EntryOutcome::Kind::restore, {}};
    // The normalized form from normalizeWebAddress is committed, not the raw text.
    if (const auto address = normalizeWebAddress(text))
        return {EntryOutcome::Kind::commit, *address};
    return {EntryOutcome::Kind::invalid, {}};
}

AddressField::AddressField(QWidget* parent) : QLineEdit(parent)
{
    setAccessibleName(QStringLiteral("Web address"));
    setPlaceholderText(QStringLiteral("Paste or type a link…"));
    setFont(theme::uiFont(kTextSize));
    setFrame(false);
    // An address: no capitals, corrections or predictions from the input method.
    setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                        Qt::ImhSensitiveData);
    // The translucent attribute, the style sheet and the transparent palette base together let the
    // card show through the field.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;padding:0;}"));
    QPalette pal = palette();
    pal.setColor(QPalette::Text, theme::ink);
    pal.setColor(QPalette::PlaceholderText, theme::inkFaint);
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    // textEdited fires only for user edits, so a programmatic setText leaves the mark in place.
    connect(this, &QLineEdit::textEdited, this, [this] { setInvalid(false); });
}

void AddressField::setInvalid(bool invalid)
{
    // Repeated calls with the same value leave the description untouched.
    if (invalid == m_invalid)
        return;
    m_invalid = invalid;
    setAccessibleDescription(invalid ? kAddressHint : QString());
}

void AddressField::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Accepted here and not passed to QLineEdit, so these keys stop at the field.
        event->accept();
        Q_EMIT finished(key != Qt::Key_Escape);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AddressField::focusOutEvent(QFocusEvent* event)
{
    // The base class handles focus loss first, before the signal can make the owner act on the
    // field.
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus for a moment; that is no commit.
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT focusLost();
}

} // namespace pinora
