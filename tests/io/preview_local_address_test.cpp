/*
 * Tests the local-address checks that come before a preview is fetched. isLocalAddress is tried on
 * host names and literals as written in URLs, and on resolved QHostAddress values at the edges of
 * special IPv4 and IPv6 ranges. validateFetchAddress is tried with the message it returns for each
 * kind of refused address. Each table pairs an input with the expected answer, and a failure
 * prints the input.
 */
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
    // localhost and its subdomains and .local names count in any case, as do bracketed and bare
    // IPv6 literals. Names that only begin like a private prefix (fcbank, fd) or merely contain
    // "local" do not. The short 10.0.0 is not taken as local. Of the long first parts, the one
    // padded with zeros counts as local and 99999999999 does not.
    for (const auto& c : cases)
        EXPECT_EQ(isLocalAddress(QString::fromUtf8(c.host)), c.local) << c.host;
}

TEST(LocalAddress, ResolvedAddressesByTheirRanges)
{
    struct Case {
        const char* address;
        bool local;
    } cases[] = {
        // IPv4: the edges of every special range, and public neighbours.
        {"0.0.0.0", true},
        {"0.255.255.255", true},
        {"1.0.0.0", false},
        {"10.255.255.255", true},
        {"100.63.255.255", false},
        {"100.64.0.0", true},
        {"100.127.255.255", true},
        {"100.128.0.0", false},
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"169.254.0.1", true},
        {"172.15.255.255", false},
        {"172.16.0.0", true},
        {"172.31.255.255", true},
        {"172.32.0.0", false},
        {"192.0.0.8", true},
        {"192.0.2.1", true},
        {"192.0.3.1", false},
        {"192.88.99.1", true},
        {"192.168.0.4", true},
        {"198.17.255.255", false},
        {"198.18.0.1", true},
        {"198.19.255.255", true},
        {"198.20.0.0", false},
        {"198.51.100.7", true},
        {"203.0.113.9", true},
        {"224.0.0.1", true},
        {"239.255.255.250", true},
        {"240.0.0.1", true},
        {"255.255.255.255", true},
        {"8.8.8.8", false},
        {"93.184.216.34", false},
        {"223.255.255.255", false},
        // IPv6.
        {"::", true},
        {"::1", true},
        {"::7f00:1", true}, // IPv4-compatible
        {"fe80::1", true},
        {"fe81::1", true},
        {"febf:ffff::1", true},
        {"fec0::1", true},
        {"feff::1", true},
        {"fc00::1", true},
        {"fdff:ffff::1", true},
        {"fe00::1", false},
        {"ff02::1", true},
        {"ff05::2", true},
        {"100::1", true},
        {"100:0:0:1::1", false},
        {"2001::1", true}, // Teredo, inside the protocol assignments
        {"2001:1ff:ffff::1", true},
        {"2001:200::1", false},
        {"2001:db8::1", true},
        {"3fff:fff::1", true},
        {"3fff:1000::1", false},
        {"5f00::1", true},
        {"2606:4700::1111", false},
        {"2a00:1450:4001::200e", false},
        // IPv6 forms that carry an IPv4 address are judged by it.
        {"::ffff:127.0.0.1", true},
        {"::ffff:10.1.2.3", true},
        {"::ffff:100.64.0.1", true},
        {"::ffff:93.184.216.34", false},
        {"::ffff:0:192.168.1.1", true},
        {"::ffff:0:93.184.216.34", false},
        {"64:ff9b::7f00:1", true},
        {"64:ff9b::c0a8:101", true},
        {"64:ff9b::5db8:d822", false},
        {"64:ff9b:1::5db8:d822", true}, // local-use NAT64
        {"2002:7f00:1::1", true},
        {"2002:a9fe:101::", true},
        {"2002:5db8:d822::1", false},
    };
    for (const auto& c : cases) {
        const QHostAddress address(QString::fromUtf8(c.address));
        // Every table entry must parse, so a typo fails loudly rather than testing a null address.
        ASSERT_FALSE(address.isNull()) << c.address;
        EXPECT_EQ(isLocalAddress(address), c.local) << c.address;
    }
    // A null address counts as local, and a scope id such as %eth0 does not hide a link-local
    // address.
    EXPECT_TRUE(isLocalAddress(QHostAddress()));
    EXPECT_TRUE(isLocalAddress(QHostAddress("fe80::1%eth0")));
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
        // An empty message means accepted; otherwise the message of the first failing check is
        // expected, with status 400. Because of this order, an empty string is "Missing url"
        // rather than invalid, and an address without a scheme is invalid rather than non-http.
        // 127.1 and the single-number host are refused as local, while an uppercase scheme and
        // host are accepted.
        if (*c.message) {
            ASSERT_FALSE(result) << c.address;
            EXPECT_EQ(result.error(), (UnfurlError{400, QString::fromUtf8(c.message)})) << c.address;
        } else {
            EXPECT_TRUE(result) << c.address;
        }
    }
}
