#pragma once

#include "settings/Settings.h"

class QWidget;

// Puts a top-level window where placement says, kept on a screen: a window whose title bar
// would lie off every screen (a monitor unplugged since) is centred on the primary screen, and
// one larger than its screen is made to fit it. Nothing happens without a stored placement.
void RestoreWindowPlacement(QWidget& window, const WindowPlacement& placement);

// Where window is now: its area without the frame, the normal one when it is maximized.
WindowPlacement WindowPlacementOf(const QWidget& window);
