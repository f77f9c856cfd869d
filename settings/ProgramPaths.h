#pragma once

#include <string>

// Where the program's files live: the settings file and the capture file sit beside the
// executable when its folder is writable (a build tree, a portable copy), otherwise in the
// user's XDG folders.

// The places of the user's files, as the environment gives them.
struct PathEnvironment
{
    std::string home; // $HOME, or the user's home from the password database
    std::string xdgConfigHome; // $XDG_CONFIG_HOME; ignored unless an absolute path
    std::string xdgDataHome; // $XDG_DATA_HOME; ignored unless an absolute path
};

// The running process's environment.
PathEnvironment CurrentEnvironment();

// Full path of the running executable (from /proc/self/exe), read once; empty if unknown.
const std::string& ProgramPath();

// ProgramPath() cut at its last "/".
const std::string& ProgramDirectory();

// Settings file for the executable exePath: exePath + ".INI" when the executable's folder is
// writable. A Linux executable carries no extension, so a dot belongs to its name and
// my.term gives my.term.INI. Otherwise <config>/ravelin/ravelin.INI, with <config> being
// $XDG_CONFIG_HOME or ~/.config; that folder is created when missing.
std::string SettingsFilePath(const std::string& exePath, const PathEnvironment& env);

// The settings file of this process, chosen once.
const std::string& SettingsFilePath();

// Capture file for the executable exePath: rxlog.bin in the executable's folder when writable,
// otherwise <data>/ravelin/rxlog.bin, with <data> being $XDG_DATA_HOME or ~/.local/share; that
// folder is created when missing (if it cannot be, opening the path fails and nothing is
// written).
std::string CaptureFilePath(const std::string& exePath, const PathEnvironment& env);

// The capture file of this process.
std::string CaptureFilePath();
