#pragma once

#include "commands/CommandFile.h"

#include <cstdint>
#include <string>

// The command document: the working set (command list, common terminator, delays), the command
// file it belongs to, and whether it holds work that a save would write differently. It reads
// and writes command files through the port's line settings; the main window shows it, asks the
// user and puts its failures into words.
class CommandDocument
{
public:
    // port must outlive the document. A new document is the new-file set with nothing unsaved.
    explicit CommandDocument(CommandFilePort& port);

    // The working set, for the window and the transmit engine to read and edit; edits count as
    // unsaved work as far as a save would write them.
    CommandSet& Set() { return set_; }
    const CommandSet& Set() const { return set_; }
    const std::string& FilePath() const { return set_.filePath; }
    // The set came from a file or was saved to one, so Save needs no new name.
    bool HasFile() const { return hasFile_; }
    // No command may be added: a command file of kMaxCommandLines commands is refused when
    // loaded, so the list stops one short of it and what is saved can always be opened again.
    bool IsFull() const { return set_.commands.Count() >= kMaxCommandLines - 1; }

    // Reads the command file at path with LoadCommandFile (which says what it changes, on the
    // port too, and reports a line with an error through messages) and returns its result; true
    // also makes HasFile() true. Whatever the result, the set then counts as saved: the window
    // asks about unsaved work before it loads.
    bool Load(
        const std::string& path, bool hexMode, int32_t& handshakingMode, MessageSink& messages);
    // Writes the set to path, "CMT=" lines only when textAllowed. True: path is the file, and
    // nothing is unsaved. False (not created or not written): the file on disk, the path and
    // the unsaved work stay as they were.
    bool Save(const std::string& path, bool textAllowed);
    // The new-file set (ResetCommandFile), with no file and nothing unsaved.
    void New();

    // Whether the set, or the port's line settings, differ from what the last load, save or New
    // left (see HasUnsavedChanges).
    bool HasUnsavedWork() const;

private:
    // The set as a save would write it, always in the hex form, which holds every command whole,
    // so that switching Hex Mode changes nothing.
    CommandFileText CurrentText() const;
    void MarkSaved();

    CommandFilePort& port_;
    CommandSet set_;
    bool hasFile_ = false;
    CommandFileText saved_;
};
