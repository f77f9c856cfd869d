/*
 * Checks the parsing of network serial paths. Every good path in the table must be recognised by
 * its scheme, split into protocol, host and port, and described back as text. Malformed addresses
 * and local device names must parse to nothing. IsNetworkPath looks only at the scheme, so a path
 * it accepts can still fail ParseNetworkAddress.
 */
#include "serial/platform/NetworkAddress.h"

#include <gtest/gtest.h>

TEST(NetworkAddress, ParsesBothSchemesAndEveryHostForm)
{
    using P = NetworkAddress::Protocol;
    const struct
    {
        const char* path;
        P protocol;
        const char* host;
        uint16_t port;
        const char* described;
    } cases[] = {
        {"rfc2217://rack1:2001", P::Rfc2217, "rack1", 2001, "RFC 2217 at rack1:2001"},
        {"tcp://10.0.0.7:4001", P::RawTcp, "10.0.0.7", 4001, "raw TCP at 10.0.0.7:4001"},
        {"rfc2217://[::1]:65535", P::Rfc2217, "::1", 65535, "RFC 2217 at [::1]:65535"},
        {"tcp://[fe80::1%eth0]:1", P::RawTcp, "fe80::1%eth0", 1, "raw TCP at [fe80::1%eth0]:1"},
        {"rfc2217://lab-pi.example.org:7000", P::Rfc2217, "lab-pi.example.org", 7000,
            "RFC 2217 at lab-pi.example.org:7000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(IsNetworkPath(c.path));
        const auto address = ParseNetworkAddress(c.path);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->protocol, c.protocol);
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(DescribeNetworkAddress(*address), c.described);
    }
}

TEST(NetworkAddress, RefusesMalformedAddressesAndOtherPaths)
{
    // Zero and 65536 lie outside a 16-bit port. An IPv6 host needs brackets, and only an IP
    // literal may go inside them. The scheme must be lower case.
    for (const char* path :
        {"rfc2217://", "rfc2217://host", "rfc2217://host:", "tcp://:2001", "tcp://host:0",
            "tcp://host:65536", "tcp://host:20x1", "tcp://host:2001/x", "tcp://::1:2001",
            "tcp://[::1:2001", "tcp://[::1]2001", "tcp://[host]:1", "tcp://a b:1",
            "tcp://user@host:1", "TCP://host:1", "/dev/ttyUSB0", "loopback", "virtual:x", ""}) {
        EXPECT_FALSE(ParseNetworkAddress(path)) << path;
    }
    EXPECT_TRUE(IsNetworkPath("tcp://host")) << "the scheme alone marks a network path";
    EXPECT_FALSE(IsNetworkPath("/dev/ttyUSB0"));
}
