#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the command line asks of one run of the main window, over what the settings file holds.
struct StartOptions
{
    std::string device; // a COM name, a device path or a network address; empty: the stored port
    uint32_t baudRate = 0; // 0: as the port and the command file set it
    bool console = false; // start with the console view shown
    std::string commandFile; // empty: the stored command file
};

// The program's arguments, read: run the window, or print the usage or the version, or refuse
// the arguments with a message.
struct CommandLine
{
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    StartOptions start;
    std::string settingsFile; // --settings FILE; empty: the program's own settings file
    std::string error; // with Action::Error: what is wrong, one line without the program's name
};

// Reads the arguments after the program's name: [OPTIONS] [DEVICE] [FILE.tcf], options as
// "--baud N" or "--baud=N". An argument ending in ".tcf" (any case) is the command file; COM1 to
// COM20 (any case), a network address (rfc2217://HOST:PORT, tcp://HOST:PORT) or a path with a
// "/" is the device. "--" ends the options. Paths are given back as written.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help, each line ended by a line feed.
std::string UsageText();
