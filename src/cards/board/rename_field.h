#pragma once

#include <QLineEdit>

#include <functional>

class QGraphicsObject;
class QGraphicsProxyWidget;

namespace pinora {

// The in-place name field of board tiles and columns: Enter and losing the focus commit, Escape
// cancels. finish(commit) is called once for each of those; the owner removes the field.
class RenameField : public QLineEdit {
public:
    std::function<void(bool commit)> finish;
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Renaming on a card: a RenameField over the card, filled with the name, focused with its text
// selected. When it ends, the field goes, ended() runs and, unless it was cancelled, commit()
// gets the text; this happens after the key or focus event that ended it has been handled.
class InPlaceRename {
public:
    using Commit = std::function<void(const QString& text)>;

    InPlaceRename(QGraphicsObject& owner, Commit commit, std::function<void()> ended = {});
    ~InPlaceRename();
    InPlaceRename(const InPlaceRename&) = delete;
    InPlaceRename& operator=(const InPlaceRename&) = delete;

    bool active() const { return m_field != nullptr; }
    QLineEdit* field() const;
    // geometry: the field's box in the owner's coordinates.
    void start(const QString& text, const QString& accessibleName, const QFont& font, const QRectF& geometry,
               Qt::Alignment alignment = Qt::AlignLeft);
    void setGeometry(const QRectF& geometry);

private:
    void finish(bool commit);

    QGraphicsObject& m_owner;
    Commit m_commit;
    std::function<void()> m_ended;
    QGraphicsProxyWidget* m_proxy = nullptr;
    RenameField* m_field = nullptr;
};

} // namespace pinora
