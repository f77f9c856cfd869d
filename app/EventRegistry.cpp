/*
 * Maps names to custom Qt event types, registering each new name once through
 * QEvent::registerEventType and caching it in a function-static map.
 */
#include "app/EventRegistry.h"

#include "serial/PostTarget.h"

#include <QEvent>

#include <map>

int RegisteredEventType(const std::string& name)
{
    static std::map<std::string, int> types;
    auto found = types.find(name);
    if (found == types.end())
        found = types.emplace(name, QEvent::registerEventType()).first;
    return found->second;
}

void RegisterComMessage()
{
    SetDefaultComMessage(static_cast<uint32_t>(RegisteredEventType("CSerialWnd_DefaultComMsg")));
}
