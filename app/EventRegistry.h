#pragma once

#include <string>

// Custom event types registered under a name, once per process: the same name always gives
// the same type, the way a registered window message does. User-interface thread only.
int RegisteredEventType(const std::string& name);

// Registers the port notification "CSerialWnd_DefaultComMsg" and makes it the message of ports
// opened with message id 0. Safe to call again.
void RegisterComMessage();
