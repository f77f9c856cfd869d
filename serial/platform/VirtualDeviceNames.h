#pragma once

// The device paths of the in-process devices that the virtual backend opens instead of a tty.

// The built-in loopback plug.
inline constexpr char kLoopbackDevice[] = "loopback";
// Prefix of an in-process null-modem end that a test drives ("virtual:<name>").
inline constexpr char kVirtualDevicePrefix[] = "virtual:";
