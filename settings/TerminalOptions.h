#pragma once

#include <cstdint>
#include <string>

// The elapsed-time stamps of the data view ("Measure delays"): none, the seconds since the last
// stamp, since the reference (Clear, Stop/Run, an upload), or since the last transmission.
enum class MeasureDelays : uint8_t { Off, Relative, Absolute, FromTx };

// The code the console's Backspace key sends: BS (0x08) or DEL (0x7F).
enum class BackspaceCode : uint8_t { Bs, Del };

// Data > Log to File: the text log of the session, stored in section [Options].
struct LogOptions
{
    bool on = false; // logging; it starts again at the next start while on
    std::string file; // the file the user chose; empty: a name of date, time and port
    bool append = true; // an existing file is added to rather than started anew
    bool responseTime = true; // each received line gives the time since the last send
};

// The view and transfer options. The main window owns the one record it works with and hands it
// to the transmit and receive paths, the upload and the option dialogs. The initial values are
// the settings file's defaults; LoadSettings replaces the stored ones at start.
//
// The five switches of section [Config] keep the number the settings file holds (the three 8-bit
// ones its low 8 bits), which is saved back so: the data view and the command list take any
// nonzero value as on, View Options shows 1 and 2 as checked. Every other option is a bool or an
// enum class; the settings file's numbers for them are read and written in settings/Settings.cpp
// only.
struct TerminalOptions
{
    int32_t showCommandData = 0; // the command list shows the data of named commands too
    int32_t showCommandNumbers = 2; // nonzero: the command list lines are numbered
    uint8_t showRxTx = 1; // "RX: " and "TX: " labels in the data view
    uint8_t showTxData = 1; // characters typed into the data view are shown as sent
    MeasureDelays measureDelays = MeasureDelays::Off; // elapsed-time stamps
    bool sendEcho = false; // received data is written back
    uint8_t hexMode = 1; // data shown and edited as hexadecimal
    uint32_t txTimeout = 500; // time-out of each write, milliseconds
    bool colorMode = false; // coloured data view
    uint32_t txBlockSize = 256; // upload block size, bytes
    // Keys typed into the data view send what the keyboard produces (Type As Text) instead of
    // the fixed key table; stored in section [Options].
    bool typeAsText = false;
    // A port whose device went away is opened again when the device is back; stored in section
    // [Options].
    bool reconnect = true;
    bool console = false; // the console view (a terminal) in place of the data view
    // The data view reads received text as UTF-8 instead of one character per byte.
    bool utf8Text = false;
    // The code Backspace sends in the console: DEL, the erase character of a Linux tty.
    BackspaceCode consoleBackspace = BackspaceCode::Del;
    LogOptions log;
};
