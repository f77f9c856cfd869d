#pragma once

#include "commands/CommandFile.h"

#include <cstdint>
#include <string>
#include <vector>

// A port that keeps the line settings it is given and records every setter call; closed, its
// getters give -1 and its setters fail as a closed port's do.
class FakeCommandFilePort : public CommandFilePort
{
public:
    bool open = true;
    int32_t baudRate = 115200, dataBits = 7, parity = 1, stopBits = 2, handshaking = 1;
    std::vector<std::string> calls;

    uint32_t SetLineParameters(
        uint32_t baud, uint8_t data, uint8_t parityValue, uint8_t stop) override
    {
        calls.push_back("SetLineParameters(" + std::to_string(baud) + "," + std::to_string(data)
            + "," + std::to_string(parityValue) + "," + std::to_string(stop) + ")");
        if (!open)
            return 6;
        baudRate = static_cast<int32_t>(baud);
        dataBits = data;
        parity = parityValue;
        stopBits = stop;
        return 0;
    }
    uint32_t SetHandshaking(int32_t mode) override
    {
        calls.push_back("SetHandshaking(" + std::to_string(mode) + ")");
        if (!open)
            return 6;
        if (mode < 0 || mode > 2)
            return 0x80070057;
        handshaking = mode;
        return 0;
    }
    int32_t GetBaudRate() override { return open ? baudRate : -1; }
    int32_t GetDataBits() override { return open ? dataBits : -1; }
    int32_t GetParity() override { return open ? parity : -1; }
    int32_t GetStopBits() override { return open ? stopBits : -1; }
    int32_t GetHandshaking() override { return open ? handshaking : -1; }
};

// Records each message of a command file's loader.
class MessageSinkRecorder : public MessageSink
{
public:
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};
