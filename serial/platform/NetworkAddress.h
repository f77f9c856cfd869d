#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A port on another machine, as the device map names it: "rfc2217://HOST:PORT" for a serial
// server that speaks Telnet with the COM port option, "tcp://HOST:PORT" for a plain TCP stream
// of data. HOST is a name, an IPv4 address or an IPv6 address in brackets.
struct NetworkAddress
{
    enum class Protocol { Rfc2217, RawTcp };

    Protocol protocol = Protocol::Rfc2217;
    std::string host; // without brackets
    uint16_t port = 0;
};

inline constexpr char kRfc2217Scheme[] = "rfc2217://";
inline constexpr char kRawTcpScheme[] = "tcp://";

// Whether the device path names a port on another machine (its scheme, whatever follows).
bool IsNetworkPath(const std::string& path);

// The address a device path names; nothing for a path of another kind or a malformed one (no
// host, no port, a port outside 1..65535, an unclosed bracket, text after the port).
std::optional<NetworkAddress> ParseNetworkAddress(const std::string& path);

// "HOST:PORT", an IPv6 host in brackets.
std::string HostAndPort(const NetworkAddress& address);

// What the device is, for people: "RFC 2217 at HOST:PORT" or "raw TCP at HOST:PORT".
std::string DescribeNetworkAddress(const NetworkAddress& address);
