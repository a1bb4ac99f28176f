#pragma once

#include "cards/note/rich_text_editor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTransform>

#include <functional>

#include <optional>

class QGraphicsProxyWidget;

namespace pinora {

class CardView;
struct State;
class RichTextEditor;

// Edit mode of a note or title: while it lasts, one live editor sits over the card's text,
// registered under the card's id. Typing stays in the editor; the text reaches the store when
// the editor lets the focus go (Escape, a press elsewhere), as one updateNodeData of `html`
// and only when it differs from what was last committed. Focus that goes to a popup (a
// toolbar menu, the editor's own menu) keeps editing; the window losing the focus commits
// without leaving. A card that goes while being edited commits what was typed.
class RichTextEditing : public QObject {
    Q_OBJECT
public:
    explicit RichTextEditing(CardView& card);
    ~RichTextEditing() override;

    bool active() const { return m_editor != nullptr; }
    RichTextEditor* editor() const { return m_editor; }
    // Opens the editor on the stored text, its box at topLeft (card coordinates) under the
    // transform; the caret goes to the point (card coordinates) or, without one or off the
    // text, to the end. Focusing is retried on each of the next frames until it takes.
    void start(const QString& html, const RichTextStyle& style, const QPointF& topLeft, double width,
               const QTransform& transform = {}, std::optional<QPointF> caretAt = std::nullopt);
    void place(const QPointF& topLeft, double width, const QTransform& transform = {});
    void setStyle(const RichTextStyle& style);
    double contentHeight() const;
    // Commits the pending text and closes the editor.
    void finish();
    // The text the card would store now.
    QString pendingHtml() const;

    // Whether a plain click opens the editor (with Shift or Cmd a click only changes the
    // selection).
    static bool opensOnClick(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void started();
    void finished();
    void contentHeightChanged();
    void formatsChanged();

private:
    void commit(const QString& html);
    void focusEditor(std::optional<QPointF> caretAt);
    void focusLost(Qt::FocusReason reason);

    CardView& m_card;
    QGraphicsProxyWidget* m_proxy = nullptr;
    QPointer<RichTextEditor> m_editor;
    QString m_committed;
    bool m_changed = false;
};

} // namespace pinora
