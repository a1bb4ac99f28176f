#include "common/test_util.h"
#include "io/preview/local_address.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(LocalAddress, NamesAndLiterals)
{
    struct Case {
        const char* host;
        bool local;
    } cases[] = {
        {"localhost", true},
        {"LOCALHOST", true},
        {"app.localhost", true},
        {"printer.local", true},
        {"Printer.Local", true},
        {"[::1]", true},
        {"::", true},
        {"[fe80::1]", true},
        {"fd12:3456::1", true},
        {"fc00::1", true},
        {"10.0.0.1", true},
        {"127.0.0.1", true},
        {"0.0.0.0", true},
        {"169.254.1.1", true},
        {"172.16.0.1", true},
        {"172.20.1.1", true},
        {"172.31.255.255", true},
        {"192.168.1.1", true},
        {"172.32.0.1", false},
        {"172.15.0.1", false},
        {"11.0.0.1", false},
        {"169.255.1.1", false},
        {"192.169.1.1", false},
        {"8.8.8.8", false},
        {"fcbank.example", false},
        {"fd.example", false},
        {"local", false},
        {"mylocal", false},
        {"2001:db8::1", false},
        {"10.0.0", false},
        {"example.com", false},
        {"00000000010.1.2.3", true},
        {"99999999999.1.2.3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLocalAddress(QString::fromUtf8(c.host)), c.local) << c.host;

    EXPECT_TRUE(isLocalAddress(QHostAddress("::ffff:127.0.0.1")));
    EXPECT_TRUE(isLocalAddress(QHostAddress("::1")));
    EXPECT_TRUE(isLocalAddress(QHostAddress("192.168.0.4")));
    EXPECT_FALSE(isLocalAddress(QHostAddress("::ffff:93.184.216.34")));
    EXPECT_FALSE(isLocalAddress(QHostAddress("2606:4700::1111")));
}

TEST(LocalAddress, ValidationMessagesInOrder)
{
    struct Case {
        const char* address;
        const char* message; // empty: accepted
    } cases[] = {
        {"", "Missing url"},
        {"not a url", "Invalid url"},
        {"news.example/page", "Invalid url"},
        {"http://", "Invalid url"},
        {"ftp://news.example/file", "Only http(s) links"},
        {"javascript:alert(1)", "Only http(s) links"},
        {"http://localhost:3000/", "Local addresses are not fetched"},
        {"https://192.168.1.1/admin", "Local addresses are not fetched"},
        {"http://[::1]/", "Local addresses are not fetched"},
        {"http://127.1/", "Local addresses are not fetched"},
        {"http://2130706433/", "Local addresses are not fetched"},
        {"https://news.example/page", ""},
        {"HTTP://NEWS.EXAMPLE", ""},
    };
    for (const auto& c : cases) {
        const auto result = validateFetchAddress(QString::fromUtf8(c.address));
        if (*c.message) {
            ASSERT_FALSE(result) << c.address;
            EXPECT_EQ(result.error(), (UnfurlError{400, QString::fromUtf8(c.message)})) << c.address;
        } else {
            EXPECT_TRUE(result) << c.address;
        }
    }
}
