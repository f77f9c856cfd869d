/*
 * Adapts the window's serial port to the interface a command file uses for its line settings. Each
 * override forwards its call unchanged to the held CComPort and returns that call's result, so
 * reads and writes go straight to the live port.
 */
#pragma once

#include "commands/CommandFile.h"
#include "serial/ComPort.h"

// The window's port as the command document reaches it for a command file's line settings.
class CommandFilePortAdapter : public CommandFilePort
{
public:
    explicit CommandFilePortAdapter(CComPort& port)
        : port_(port)
    { }
    uint32_t SetLineParameters(
        uint32_t baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits) override
    {
        return port_.SetLineParameters(baudRate, dataBits, parity, stopBits);
    }
    uint32_t SetHandshaking(int32_t mode) override { return port_.SetHandshaking(mode); }
    int32_t GetBaudRate() override { return port_.GetBaudRate(); }
    int32_t GetDataBits() override { return port_.GetDataBits(); }
    int32_t GetParity() override { return port_.GetParity(); }
    int32_t GetStopBits() override { return port_.GetStopBits(); }
    int32_t GetHandshaking() override { return port_.GetHandshaking(); }

private:
    // Held by reference, so the port must outlive the adapter.
    CComPort& port_;
};
