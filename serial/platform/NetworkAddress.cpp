/*
 * Recognises network device paths, parses them and formats their addresses back.
 * ParseNetworkAddress strips the scheme, then splits host from port by bracket or last-colon
 * rules. It rejects hosts that hold whitespace or separators and checks the port with ParsePort.
 * HostAndPort puts brackets back around any host that holds a colon, so a parsed address prints in
 * the form it was read.
 */
#include "serial/platform/NetworkAddress.h"

#include <cstring>

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::optional<uint16_t> ParsePort(const std::string& digits)
{
    // Five digits at most keeps the value within unsigned range before the limit check. Leading
    // zeros pass, so "08080" gives 8080, while "65536" and "0" fail.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    return uint16_t(value);
}

} // namespace

bool IsNetworkPath(const std::string& path)
{
    return StartsWith(path, kRfc2217Scheme) || StartsWith(path, kRawTcpScheme);
}

std::optional<NetworkAddress> ParseNetworkAddress(const std::string& path)
{
    NetworkAddress address;
    std::string rest;
    if (StartsWith(path, kRfc2217Scheme)) {
        address.protocol = NetworkAddress::Protocol::Rfc2217;
        rest = path.substr(std::strlen(kRfc2217Scheme));
    } else if (StartsWith(path, kRawTcpScheme)) {
        address.protocol = NetworkAddress::Protocol::RawTcp;
        rest = path.substr(std::strlen(kRawTcpScheme));
    } else {
        return std::nullopt;
    }

    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        // For "[::1]:4000", close is 4 and ':' sits at 5, giving host "::1" and port text "4000".
        // "[::1]" with no port fails.
        const size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        address.host = rest.substr(1, close - 1);
        if (address.host.find(':') == std::string::npos)
            return std::nullopt; // brackets hold IPv6 addresses only
        portText = rest.substr(close + 2);
    } else {
        // The last colon splits, so an unbracketed "::1:80" yields host "::1", which the next
        // check turns away.
        const size_t colon = rest.rfind(':');
        if (colon == std::string::npos)
            return std::nullopt;
        address.host = rest.substr(0, colon);
        if (address.host.find_first_of(":[]") != std::string::npos)
            return std::nullopt; // an IPv6 address needs its brackets
        portText = rest.substr(colon + 1);
    }
    if (address.host.empty() || address.host.find_first_of(" \t/\\@") != std::string::npos)
        return std::nullopt;
    const auto port = ParsePort(portText);
    if (!port)
        return std::nullopt;
    address.port = *port;
    return address;
}

std::string HostAndPort(const NetworkAddress& address)
{
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

std::string DescribeNetworkAddress(const NetworkAddress& address)
{
    const char* kind
        = address.protocol == NetworkAddress::Protocol::Rfc2217 ? "RFC 2217 at " : "raw TCP at ";
    return kind + HostAndPort(address);
}
