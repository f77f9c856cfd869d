/*
 * Chooses where the settings and capture files live. A program that is not installed and whose
 * directory is writable keeps both files beside the executable. Otherwise they go under the XDG
 * config or data folder, or a home fallback, plus the program folder. The executable path and the
 * settings path are computed once and cached in function statics, while the capture path is
 * computed again on each call. Only the settings choice creates its folder.
 */
#include "settings/ProgramPaths.h"

#include "settings/Paths.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kAppFolder[] = "ravelin";
constexpr char kSettingsExtension[] = ".INI";
constexpr char kSettingsFileName[] = "ravelin.INI";
constexpr char kCaptureFileName[] = "rxlog.bin";
// What the kernel appends to /proc/self/exe when the executable was replaced while running
// (as a rebuild in a build tree does).
constexpr char kDeletedSuffix[] = " (deleted)";

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsWritableDirectory(const std::string& directory)
{
    // eaccess checks with the effective user and group, the identity the program writes files
    // with.
    return !directory.empty() && eaccess(directory.c_str(), W_OK) == 0;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// <base>/ravelin, base being the XDG variable's value when absolute, else home + fallback.
std::string UserFolder(const std::string& xdgValue, const std::string& home, const char* fallback)
{
    // A relative or empty XDG value is ignored: "cfg" with home "/home/u" gives
    // "/home/u/.config/ravelin".
    const auto base = !xdgValue.empty() && xdgValue[0] == '/' ? xdgValue : home + fallback;
    return base + "/" + kAppFolder;
}

// True when files may be kept beside the executable exePath: a build tree or a portable copy.
bool KeepsFilesBeside(const std::string& exePath)
{
    return !IsInstalledProgram(exePath) && IsWritableDirectory(PathDirectory(exePath));
}

std::string ReadExecutablePath()
{
    char buffer[PATH_MAX];
    const auto length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    // A failed, empty or possibly truncated result gives an empty path; readlink adds no
    // terminator, so the length sets the string's size.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer))
        return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t suffix = sizeof(kDeletedSuffix) - 1;
    if (path.size() > suffix && path.compare(path.size() - suffix, suffix, kDeletedSuffix) == 0)
        path.resize(path.size() - suffix);
    return path;
}

} // namespace

void MakeDirectories(const std::string& directory)
{
    // Parents are made first; the recursion stops at an existing directory or at the empty prefix
    // of "/a". A failed mkdir is ignored.
    if (directory.empty() || Exists(directory))
        return;
    MakeDirectories(PathDirectory(directory));
    mkdir(directory.c_str(), 0700);
}

bool IsInstalledProgram(const std::string& exePath)
{
    const std::string usr = "/usr/";
    if (exePath.compare(0, usr.size(), usr) == 0)
        return true;
    // Looks two levels above the executable: "/opt/x/bin/ravelin" checks "/opt/x/share/ravelin"
    // and the desktop entry under "/opt/x/share/applications".
    const auto share = PathDirectory(PathDirectory(exePath)) + "/share/";
    return Exists(share + kAppFolder) || Exists(share + "applications/" + kAppFolder + ".desktop");
}

PathEnvironment CurrentEnvironment()
{
    PathEnvironment env;
    env.home = EnvironmentValue("HOME");
    if (env.home.empty()) {
        // The password database is consulted only when HOME is unset or empty.
        if (const passwd* user = getpwuid(geteuid()))
            env.home = user->pw_dir ? user->pw_dir : "";
    }
    env.xdgConfigHome = EnvironmentValue("XDG_CONFIG_HOME");
    env.xdgDataHome = EnvironmentValue("XDG_DATA_HOME");
    return env;
}

const std::string& ProgramPath()
{
    static const std::string path = ReadExecutablePath();
    return path;
}

const std::string& ProgramDirectory()
{
    static const std::string directory = PathDirectory(ProgramPath());
    return directory;
}

std::string SettingsFilePath(const std::string& exePath, const PathEnvironment& env)
{
    if (KeepsFilesBeside(exePath))
        return exePath + kSettingsExtension;
    const auto folder = UserFolder(env.xdgConfigHome, env.home, "/.config");
    MakeDirectories(folder);
    return folder + "/" + kSettingsFileName;
}

const std::string& SettingsFilePath()
{
    static const std::string path = SettingsFilePath(ProgramPath(), CurrentEnvironment());
    return path;
}

std::string CaptureFilePath(const std::string& exePath, const PathEnvironment& env)
{
    const auto folder = KeepsFilesBeside(exePath)
        ? PathDirectory(exePath)
        : UserFolder(env.xdgDataHome, env.home, "/.local/share");
    return folder + "/" + kCaptureFileName;
}

std::string CaptureFilePath()
{
    return CaptureFilePath(ProgramPath(), CurrentEnvironment());
}
