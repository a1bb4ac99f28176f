#include "cards/note/editor_registry.h"

#include "cards/note/rich_text_editor.h"

namespace pinora {

EditorRegistry& EditorRegistry::instance()
{
    static EditorRegistry registry;
    return registry;
}

void EditorRegistry::add(const QString& nodeId, RichTextEditor* editor)
{
    m_editors.insert(nodeId, editor);
    Q_EMIT changed(nodeId);
}

void EditorRegistry::remove(const QString& nodeId, const RichTextEditor* editor)
{
    const auto it = m_editors.find(nodeId);
    if (it == m_editors.end() || (it.value() && it.value() != editor))
        return;
    m_editors.erase(it);
    Q_EMIT changed(nodeId);
}

RichTextEditor* EditorRegistry::editor(const QString& nodeId) const
{
    return m_editors.value(nodeId);
}

} // namespace pinora
