#pragma once

#include <cstdint>

// The codes the console's Backspace key can send.
constexpr uint8_t kConsoleBackspaceBs = 0x08;
constexpr uint8_t kConsoleBackspaceDel = 0x7F;

// The view and transfer options. The main window owns the one record it works with and hands it
// to the transmit and receive paths, the upload and the option dialogs. The initial values are
// the settings file's defaults; LoadSettings replaces the stored ones at start.
struct TerminalOptions
{
    int32_t showCommandData = 0; // the command list shows the data of named commands too
    int32_t showCommandNumbers = 2; // nonzero: the command list lines are numbered
    uint8_t showRxTx = 1; // "RX: " and "TX: " labels in the data view
    uint8_t showTxData = 1; // characters typed into the data view are shown as sent
    uint8_t measureDelays = 0; // elapsed-time stamps, 0 to 3
    uint8_t sendEcho = 0; // received data is written back
    uint8_t hexMode = 1; // data shown and edited as hexadecimal
    uint32_t txTimeout = 500; // time-out of each write, milliseconds
    uint8_t colorMode = 0; // coloured data view
    uint32_t txBlockSize = 256; // upload block size, bytes
    // Keys typed into the data view send what the keyboard produces (Type As Text) instead of
    // the fixed key table; stored in section [Options].
    uint8_t typeAsText = 0;
    // A port whose device went away is opened again when the device is back; stored in section
    // [Options].
    uint8_t reconnect = 1;
    uint8_t console = 0; // the console view (a terminal) in place of the data view
    uint8_t consoleBackspace = kConsoleBackspaceBs; // the code Backspace sends in the console
};
