#pragma once

#include <QString>

#include <gumbo.h>

#include <memory>
#include <vector>

namespace pinora {

// An HTML document parsed by Gumbo after the nesting guard, owning the parser's output.
class GumboDocument {
public:
    explicit GumboDocument(const QString& html);
    GumboDocument(const GumboDocument&) = delete;
    GumboDocument& operator=(const GumboDocument&) = delete;

    // The body element, or null when there is none.
    const GumboNode* body() const { return m_body; }

    // The parser allocates every node, string and vector separately; a bump arena freed as a
    // whole makes short parses several times cheaper than malloc and free.
    class Arena {
    public:
        void* allocate(size_t size);

    private:
        std::vector<std::unique_ptr<std::max_align_t[]>> m_chunks;
        char* m_next = nullptr;
        size_t m_left = 0;
    };

private:
    QByteArray m_input;
    Arena m_arena;
    GumboOptions m_options;
    GumboOutput* m_output = nullptr;
    const GumboNode* m_body = nullptr;
};

} // namespace pinora
