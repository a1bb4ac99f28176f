#pragma once

#include <QString>

#include <gumbo.h>

namespace pinora {

// An HTML document parsed by Gumbo after the nesting guard, owning the parser's output.
class GumboDocument {
public:
    explicit GumboDocument(const QString& html);
    ~GumboDocument();
    GumboDocument(const GumboDocument&) = delete;
    GumboDocument& operator=(const GumboDocument&) = delete;

    // The body element, or null when there is none.
    const GumboNode* body() const { return m_body; }

private:
    QByteArray m_input;
    GumboOptions m_options;
    GumboOutput* m_output = nullptr;
    const GumboNode* m_body = nullptr;
};

} // namespace pinora
