#pragma once

#include "settings/TerminalOptions.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Names and limits of the settings file: the program's state between runs in section "Config",
// and the device map of the serial ports in section "Ports".
namespace SettingsKey {
constexpr char kSection[] = "Config";
constexpr char kPort[] = "PORT";
constexpr char kFile[] = "FILE";
constexpr char kViewRxTx[] = "VIEWRXTX";
constexpr char kViewCmdData[] = "VIEWCMDDATA";
constexpr char kViewCmdNum[] = "VIEWCMDNUM";
constexpr char kViewTxData[] = "VIEWTXDATA";
constexpr char kViewHex[] = "VIEWHEX";
constexpr char kTxTimeout[] = "TXTIMEOUT";
constexpr char kTxBlockSize[] = "TXBLOCKSIZE";

// Settings of this program beyond the nine of "Config".
constexpr char kOptionsSection[] = "Options";
constexpr char kTypeAsText[] = "TypeAsText";
constexpr char kReconnect[] = "Reconnect";
constexpr char kConsole[] = "Console";
constexpr char kConsoleBackspace[] = "ConsoleBackspace";
constexpr char kUtf8Text[] = "Utf8Text";
constexpr char kWindowX[] = "WindowX";
constexpr char kWindowY[] = "WindowY";
constexpr char kWindowWidth[] = "WindowWidth";
constexpr char kWindowHeight[] = "WindowHeight";
constexpr char kWindowMaximized[] = "WindowMaximized";
constexpr char kFolderCommands[] = "FolderCommands";
constexpr char kFolderData[] = "FolderData";
constexpr char kFolderUploads[] = "FolderUploads";
constexpr char kFolderDevices[] = "FolderDevices";
constexpr char kLogToFile[] = "LogToFile";
constexpr char kLogFile[] = "LogFile";
constexpr char kLogAppend[] = "LogAppend";
constexpr char kLogResponseTime[] = "LogResponseTime";

constexpr char kPortsSection[] = "Ports";
constexpr char kPortPrefix[] = "COM";
} // namespace SettingsKey

// Port opened when the stored name is not a port name.
constexpr char kDefaultPortName[] = "COM1";
// Longest command file path the main window holds.
constexpr std::size_t kMaxCommandFilePathLength = 255;
// Shortest write time-out, milliseconds.
constexpr uint32_t kMinTxTimeoutMs = 500;
// Upload block sizes the upload accepts, bytes.
constexpr uint32_t kMinTxBlockSize = 1;
constexpr uint32_t kMaxTxBlockSize = 4096;
// Largest window width or height taken from the settings file, pixels.
constexpr int32_t kMaxWindowExtent = 32767;
// COM numbers the device map holds (COM1 to COM20).
constexpr unsigned kMaxPortNumber = 20;

// What the settings file holds for the main window: the port opened at start, the command file
// loaded, and the device map of section "Ports" (COM number -> device, "COM3=/dev/ttyUSB0").
// Where the main window was at its last close, in screen pixels (its area without the frame);
// a width of 0 means none is stored.
struct WindowPlacement
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool maximized = false;
};

// The folder of the file last chosen in each kind of file dialog, an absolute path; empty for
// none.
struct DialogFolders
{
    std::string commands; // command files
    std::string data; // logs and data files
    std::string uploads; // files to upload
    std::string devices; // device paths of the device map
};

struct StoredSettings
{
    std::string port;
    std::string file; // empty: no command file
    std::map<unsigned, std::string> ports;
    WindowPlacement window; // in section "Options"
    DialogFolders folders; // in section "Options"
};

// Reads the settings file at path once: section "Config" into stored and options, section
// "Ports" into stored.ports, a missing file or key giving the default. False when the file is
// there but could not be read, error (when given) then telling why as settings/SafeFile.h: every
// value then has its default and SaveSettings will not write that file.
// Rules of "Config": a port name must start with "C" or be an absolute path, else "COM1"; a
// command file path longer than 255 characters is dropped (empty), since cutting it would name
// a different file; the three 8-bit flags keep their low 8 bits; a write time-out below 500
// (as unsigned) becomes 500; an upload block size outside 1..4096 becomes 256. Fields of
// options that are not stored keep their values. Section "Options" gives typeAsText,
// reconnect, console and utf8Text (any nonzero value is on), consoleBackspace (8 or 127,
// anything else the default, 127) and the log's switches and file (an absolute path, else none).
// Rules of "Ports": keys other than COM1 to COM20 (any case) and empty devices are skipped; for a
// number given twice the first wins. The window's placement is taken only with a width and height
// of 1 to kMaxWindowExtent; a dialog folder only when it is an absolute path.
bool LoadSettings(const std::string& path, StoredSettings& stored, TerminalOptions& options,
    int* error = nullptr);

// Reads the file afresh (what another copy of the program wrote stays), writes the nine keys of
// section "Config" as integers in "%d" text, typeAsText, reconnect, console, consoleBackspace,
// utf8Text, the window's placement (when there is one) and each dialog folder that is an absolute
// path and fits on one line in section "Options", makes the keys COM1 to COM20 of section "Ports"
// hold exactly stored.ports (one line each), keeps everything else (other keys of "Ports" too),
// and replaces the file safely. False when the file could not be read or written; it is then
// unchanged, and error (when given) tells why, as settings/SafeFile.h.
bool SaveSettings(const std::string& path, const StoredSettings& stored,
    const TerminalOptions& options, int* error = nullptr);
