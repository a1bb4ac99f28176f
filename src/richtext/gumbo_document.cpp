#include "richtext/gumbo_document.h"

#include "richtext/html_nesting_guard.h"

namespace pinora {

GumboDocument::GumboDocument(const QString& html)
    : m_input(guardHtmlNesting(html.toUtf8())), m_options(kGumboDefaultOptions)
{
    // Parse errors are of no use here and cost an allocation each on broken input.
    m_options.max_errors = 0;
    m_output = gumbo_parse_with_options(&m_options, m_input.constData(), size_t(m_input.size()));
    if (!m_output || !m_output->root || m_output->root->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboVector& children = m_output->root->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY)
            m_body = child;
    }
}

GumboDocument::~GumboDocument()
{
    if (m_output)
        gumbo_destroy_output(&m_options, m_output);
}

} // namespace pinora
