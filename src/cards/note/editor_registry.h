#pragma once

#include "cards/note/rich_text_editor.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace pinora {

class RichTextEditor;

// The live rich-text editors by card id: an entry exists exactly while that card is being
// edited, so toolbars can tell whether formatting acts on the editor or on the stored text.
class EditorRegistry : public QObject {
    Q_OBJECT
public:
    static EditorRegistry& instance();

    void add(const QString& nodeId, RichTextEditor* editor);
    // Removes the entry only while it still names this editor.
    void remove(const QString& nodeId, const RichTextEditor* editor);
    RichTextEditor* editor(const QString& nodeId) const;
    int size() const { return int(m_editors.size()); }

Q_SIGNALS:
    void changed(const QString& nodeId);

private:
    QHash<QString, QPointer<RichTextEditor>> m_editors;
};

} // namespace pinora
