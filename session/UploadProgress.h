#pragma once

#include <cstdint>
#include <string>

// What a file upload shows while it runs: a window with a caption, a message line, a bar over
// the file's length and a way for the user to cancel, implemented above the session by the
// "Progress" window (dialogs/UploadWindows.h). Open and Close bracket one upload; texts are the
// program's 8-bit bytes. Used on the user-interface thread.
class UploadProgress
{
public:
    virtual ~UploadProgress() = default;

    // Shows the progress under caption, the bar at 0 of length.
    virtual void Open(const std::string& caption, uint32_t length) = 0;
    // Puts text into the message line.
    virtual void SetText(const std::string& text) = 0;
    // Processes waiting events, then moves the bar to position (of the length).
    virtual void SetPosition(uint32_t position) = 0;
    // Processes waiting events, then answers whether the user asked to cancel since the last
    // check, and forgets the request.
    virtual bool IsCancelAsked() = 0;
    // Takes the progress away.
    virtual void Close() = 0;
};
