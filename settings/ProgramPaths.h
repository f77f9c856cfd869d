#pragma once

#include <string>

// Where the program's files live: the settings file and the capture file sit beside the
// executable when its folder is writable and not an installed layout (a build tree, a portable
// copy), otherwise in the user's XDG folders, for root too.

// The places of the user's files, as the environment gives them.
struct PathEnvironment
{
    std::string home; // $HOME, or the user's home from the password database
    std::string xdgConfigHome; // $XDG_CONFIG_HOME; ignored unless an absolute path
    std::string xdgDataHome; // $XDG_DATA_HOME; ignored unless an absolute path
};

// The running process's environment.
PathEnvironment CurrentEnvironment();

// True when the executable exePath runs from an installed layout: anywhere under /usr, or
// <prefix>/bin with <prefix>/share/ravelin/ or <prefix>/share/applications/ravelin.desktop.
bool IsInstalledProgram(const std::string& exePath);

// Creates directory and its missing parents (mode 0700, as for the user's XDG folders). A
// failure shows later, when a file in it cannot be opened.
void MakeDirectories(const std::string& directory);

// Full path of the running executable (from /proc/self/exe), read once; empty if unknown.
const std::string& ProgramPath();

// ProgramPath() cut at its last "/".
const std::string& ProgramDirectory();

// Settings file for the executable exePath: exePath + ".INI" when the executable's folder is
// writable and not installed. A Linux executable carries no extension, so a dot belongs to its name
// and my.term gives my.term.INI. Otherwise <config>/ravelin/ravelin.INI, with <config> being
// $XDG_CONFIG_HOME or ~/.config; that folder is created when missing.
std::string SettingsFilePath(const std::string& exePath, const PathEnvironment& env);

// The settings file of this process, chosen once.
const std::string& SettingsFilePath();

// Capture file for the executable exePath: rxlog.bin in the executable's folder when writable
// and not installed, otherwise <data>/ravelin/rxlog.bin, with <data> being $XDG_DATA_HOME or
// ~/.local/share. Nothing is created here: capture makes the folder when it starts.
std::string CaptureFilePath(const std::string& exePath, const PathEnvironment& env);

// The capture file of this process.
std::string CaptureFilePath();
