#include "cards/board/rename_field.h"

#include "canvas/focus_when_shown.h"

#include <QGraphicsObject>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace pinora {

void RenameField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        if (finish)
            finish(event->key() != Qt::Key_Escape);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RenameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (finish)
        finish(true);
}

InPlaceRename::InPlaceRename(QGraphicsObject& owner, Commit commit, std::function<void()> ended)
    : m_owner(owner), m_commit(std::move(commit)), m_ended(std::move(ended))
{
}

InPlaceRename::~InPlaceRename()
{
    // The proxy goes with the owner, its child item.
    if (m_field)
        m_field->finish = nullptr;
}

QLineEdit* InPlaceRename::field() const
{
    return m_field;
}

void InPlaceRename::start(const QString& text, const QString& accessibleName, const QFont& font,
                          const QRectF& geometry, Qt::Alignment alignment)
{
    if (m_field)
        return;
    auto* field = new RenameField;
    field->setAccessibleName(accessibleName);
    field->setFont(font);
    field->setAlignment(alignment);
    field->setText(text);
    field->setFrame(false);
    field->setStyleSheet(
        QStringLiteral("QLineEdit{background:#ffffff;border:1px solid #cbcbcb;border-radius:4px;"
                       "padding:0 3px;color:#111111}"));
    field->finish = [this](bool commit) {
        QTimer::singleShot(0, &m_owner, [this, commit] { finish(commit); });
    };
    m_field = field;
    m_proxy = new QGraphicsProxyWidget(&m_owner);
    m_proxy->setWidget(field);
    m_proxy->setZValue(6);
    m_proxy->setGeometry(geometry);
    focusWhenShown(
        field, [field] { return field; }, selectAllText);
}

void InPlaceRename::setGeometry(const QRectF& geometry)
{
    if (m_proxy)
        m_proxy->setGeometry(geometry);
}

void InPlaceRename::finish(bool commit)
{
    if (!m_field)
        return;
    const QString text = m_field->text();
    m_field->finish = nullptr;
    m_proxy->deleteLater();
    m_proxy = nullptr;
    m_field = nullptr;
    if (m_ended)
        m_ended();
    if (commit && m_commit)
        m_commit(text);
}

} // namespace pinora
