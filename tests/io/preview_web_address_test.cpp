/*
 * Checks normalizeWebAddress, which turns typed text into an http or https address or rejects it,
 * and displayHost and displayAddress, which shorten an address for showing it.
 */
#include "io/preview/web_address.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(WebAddress, NormalizesWhatTheUserTyped)
{
    const struct {
        const char* text;
        const char* address; // null: not a web address
    } cases[] = {
        {"example.com", "https://example.com/"},
        {"  example.com/a?b=1#c  ", "https://example.com/a?b=1#c"},
        {"http://example.com", "http://example.com/"},
        {"HTTPS://Example.COM/Path", "https://example.com/Path"},
        {"HtTp://example.com/x", "http://example.com/x"},
        {"localhost:3000", "https://localhost:3000/"},
        {"http://localhost:8080/app", "http://localhost:8080/app"},
        {"192.168.1.1", "https://192.168.1.1/"},
        {"example", nullptr},
        {"http://intranet/", nullptr},
        {"example .com", nullptr},
        {"example.com/a b", nullptr},
        {"example.com\u00a0x", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"ftp://example.com/", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://", nullptr},
        {"https://exa mple.com", nullptr},
    };
    // Text without a scheme gets https; scheme and host are lowercased while the path keeps its
    // case, and a bare host gains a slash. A host needs a dot unless it is localhost or an IP,
    // even with a scheme, and any space, the no-break one included, rejects the text.
    for (const auto& c : cases) {
        const auto got = normalizeWebAddress(QString::fromUtf8(c.text));
        if (c.address)
            EXPECT_EQ(got, QString::fromUtf8(c.address)) << c.text;
        else
            EXPECT_FALSE(got) << c.text << " gave " << got.value_or("").toStdString();
    }
    // A normalized address normalizes to itself.
    for (const auto& c : cases) {
        if (c.address)
            EXPECT_EQ(normalizeWebAddress(QString::fromUtf8(c.address)), QString::fromUtf8(c.address));
    }

    // A very long address is taken whole.
    const QString longPath = QStringLiteral("https://example.com/") + QString(10000, QLatin1Char('a'));
    // Nothing is truncated, even at 10000 path characters.
    EXPECT_EQ(normalizeWebAddress(longPath), longPath);
}

TEST(WebAddress, DisplayForms)
{
    const struct {
        const char* address;
        const char* host;
        const char* shown;
    } cases[] = {
        {"https://www.example.com/", "example.com", "www.example.com"},
        {"https://example.com/a/b/", "example.com", "example.com/a/b"},
        {"HTTP://news.example.org/story?id=3", "news.example.org", "news.example.org/story?id=3"},
        {"https://www3.example.com/", "www3.example.com", "www3.example.com"},
        {"https://localhost:3000/", "localhost", "localhost:3000"},
        {"https://example.com//", "example.com", "example.com/"},
        {"https://[2001:db8::1]/x", "[2001:db8::1]", "[2001:db8::1]/x"},
        {"not an address", "not an address", "not an address"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayHost(QString::fromUtf8(c.address)), QString::fromUtf8(c.host)) << c.address;
        EXPECT_EQ(displayAddress(QString::fromUtf8(c.address)), QString::fromUtf8(c.shown)) << c.address;
    }
}
