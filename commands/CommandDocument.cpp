/*
 * Keeps a snapshot of the set's formatted text: construction, Load, Save and New each take it
 * again, and HasUnsavedWork compares the present text with it.
 */
#include "commands/CommandDocument.h"

CommandDocument::CommandDocument(CommandFilePort& port)
    : port_(port)
{
    MarkSaved();
}

bool CommandDocument::Load(
    const std::string& path, bool hexMode, int32_t& handshakingMode, MessageSink& messages)
{
    const bool loaded = LoadCommandFile(path, hexMode, set_, handshakingMode, port_, messages);
    if (loaded)
        hasFile_ = true;
    // The snapshot is taken even after a failed load, because the set already holds what was read.
    MarkSaved();
    return loaded;
}

bool CommandDocument::Save(const std::string& path, bool textAllowed)
{
    // A failed save leaves hasFile_ and the snapshot as they were.
    if (!SaveCommandFile(path, textAllowed, set_, port_))
        return false;
    hasFile_ = true;
    MarkSaved();
    return true;
}

void CommandDocument::New()
{
    ResetCommandFile(set_);
    hasFile_ = false;
    MarkSaved();
}

bool CommandDocument::HasUnsavedWork() const
{
    return HasUnsavedChanges(saved_, CurrentText());
}

CommandFileText CommandDocument::CurrentText() const
{
    return FormatCommandFile(set_, false, port_);
}

void CommandDocument::MarkSaved()
{
    saved_ = CurrentText();
}
