/*
 * Splits a path at its last slash. PathFileName never looks at index 0, so "/x" gives "/x".
 */
#include "settings/Paths.h"

std::string PathFileName(const std::string& path)
{
    for (std::size_t i = path.size(); i-- > 1;) {
        if (path[i] == '/')
            return path.substr(i + 1);
    }
    return path;
}

std::string PathDirectory(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
