#pragma once

// The ASCII control code that Ctrl with a key sends: Ctrl+A 0x01 to Ctrl+Z 0x1A, Ctrl+@ and
// Ctrl+Space 0x00, Ctrl+[ 0x1B, Ctrl+\ 0x1C, Ctrl+] 0x1D, Ctrl+^ 0x1E, Ctrl+_ 0x1F; -1 for any
// other key. qtKey is a Qt::Key. The one table of these codes, for both views that send what the
// keyboard types (session/KeyTranslation and the console's controls/ConsoleKeys).
int AsciiControlCode(int qtKey);
