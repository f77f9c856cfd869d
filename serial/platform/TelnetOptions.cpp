/*
 * Runs telnet option negotiation for the client side without doing any I/O. Open sends the opening
 * requests through Request, which marks each one as asked unless the option is already on. Receive
 * answers each DO, DONT, WILL or WONT from the peer by updating the on, asked and refused bits,
 * and appends any reply to the caller's buffer through telnet::AppendCommand.
 */
#include "serial/platform/TelnetOptions.h"

#include "serial/platform/TelnetCodec.h"

namespace {

bool IsWantedLocally(uint8_t option)
{
    // The COM port option is accepted only as something this side performs; a WILL from the peer
    // for it is refused.
    return option == telnet::kOptionBinary || option == telnet::kOptionSuppressGoAhead
        || option == telnet::kOptionComPort;
}

bool IsWantedRemotely(uint8_t option)
{
    return option == telnet::kOptionBinary || option == telnet::kOptionSuppressGoAhead;
}

} // namespace

void TelnetOptions::Open(std::vector<uint8_t>& out)
{
    for (const uint8_t option : {telnet::kOptionBinary, telnet::kOptionSuppressGoAhead}) {
        Request(telnet::kWill, option, out);
        Request(telnet::kDo, option, out);
    }
    Request(telnet::kWill, telnet::kOptionComPort, out);
}

void TelnetOptions::Request(uint8_t verb, uint8_t option, std::vector<uint8_t>& out)
{
    // A server may have asked first; its request is answered already.
    if ((verb == telnet::kWill ? local_ : remote_)[option])
        return;
    (verb == telnet::kWill ? localAsked_ : remoteAsked_)[option] = true;
    telnet::AppendCommand(verb, option, out);
}

void TelnetOptions::Receive(uint8_t verb, uint8_t option, std::vector<uint8_t>& out)
{
    const bool toLocal = verb == telnet::kDo || verb == telnet::kDont;
    const bool enable = verb == telnet::kDo || verb == telnet::kWill;
    auto& on = toLocal ? local_ : remote_;
    auto& asked = toLocal ? localAsked_ : remoteAsked_;
    const bool wanted = toLocal ? IsWantedLocally(option) : IsWantedRemotely(option);
    const uint8_t agree = toLocal ? telnet::kWill : telnet::kDo;
    const uint8_t refuse = toLocal ? telnet::kWont : telnet::kDont;

    // The asked bit is read and cleared before branching, so any reply from the peer, agreeing or
    // refusing, settles the pending request.
    const bool wasAsked = asked[option];
    asked[option] = false;
    if (enable) {
        if (!wanted) {
            telnet::AppendCommand(refuse, option, out);
        } else if (!on[option]) {
            on[option] = true;
            // An answer to this side's own request is not answered again.
            if (!wasAsked)
                telnet::AppendCommand(agree, option, out);
        }
        return;
    }
    // Only a DONT that answers this side's own WILL counts as a refusal, for example WILL COM-PORT
    // answered by DONT COM-PORT.
    if (toLocal && wasAsked)
        localRefused_[option] = true;
    // A refusal of an option that is already off gets no answer, which keeps the two sides from
    // echoing each other forever.
    if (on[option]) {
        on[option] = false;
        telnet::AppendCommand(refuse, option, out);
    }
}
