#include "richtext/gumbo_document.h"

#include "richtext/html_nesting_guard.h"

namespace pinora {

namespace {

constexpr size_t kChunkSize = 64 * 1024;

void* arenaAllocate(void* arena, size_t size);
void arenaFree(void*, void*) {}

} // namespace

void* GumboDocument::Arena::allocate(size_t size)
{
    const size_t align = alignof(std::max_align_t);
    size = (size + align - 1) & ~(align - 1);
    if (size > m_left) {
        const size_t chunk = std::max(size, kChunkSize);
        m_chunks.emplace_back(new std::max_align_t[chunk / sizeof(std::max_align_t) + 1]);
        m_next = reinterpret_cast<char*>(m_chunks.back().get());
        m_left = chunk;
    }
    void* p = m_next;
    m_next += size;
    m_left -= size;
    return p;
}

namespace {

void* arenaAllocate(void* arena, size_t size)
{
    return static_cast<GumboDocument::Arena*>(arena)->allocate(size);
}

} // namespace

GumboDocument::GumboDocument(const QString& html)
    : m_input(guardHtmlNesting(html.toUtf8())), m_options(kGumboDefaultOptions)
{
    // Parse errors are of no use here and cost an allocation each on broken input.
    m_options.max_errors = 0;
    m_options.allocator = arenaAllocate;
    m_options.deallocator = arenaFree;
    m_options.userdata = &m_arena;
    // The output lives in the arena and goes with it: no gumbo_destroy_output.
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

} // namespace pinora
