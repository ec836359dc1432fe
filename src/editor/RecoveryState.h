#pragma once
// What the editor keeps about its recovery files (see platform/RecoveryFile.h):
// for each document whether its text changed since its last recovery write,
// when that write was, and the name of its file; and the one background
// writer. The Editor owns one while recovery files are in use.
//
// The buffers are the editor's; an entry is dropped when its buffer is
// removed, so no pointer here outlives its buffer.

#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/RecoveryFile.h"
#include "text/Buffer.h"

class EditorBuffer;

// A text as a recovery file holds it: every line's bytes as in memory (UTF-8)
// with its own line end, as Write puts them when no code page applies.
class RecoveryBufferText : public RecoveryText {
public:
    explicit RecoveryBufferText(const Buffer& text) : text_(text) {}
    unsigned long long Size() const noexcept override;
    bool WriteTo(RecoveryOutput& out) const noexcept override;

private:
    const Buffer& text_;
};

struct RecoveryState {
    struct Entry {
        uint64_t serial = 0;         // counts the changes seen
        uint64_t writtenSerial = 0;  // the serial the file on disk holds
        time_t since = 0;            // the first change not on disk
        time_t lastWrite = 0;        // the last write started, 0 for none
        std::string name;            // the file's name; empty before the first write
        bool onDisk = false;         // `name` exists and is this editor's
        std::string oldName;         // a file of an earlier name, removed once the new one is written
    };

    std::string directory;
    int interval = 8;  // seconds
    std::unordered_map<const EditorBuffer*, Entry> entries;
    unsigned nextSerial = 0;  // for the file names

    RecoveryWriter writer;
    const EditorBuffer* writing = nullptr;  // the buffer of the running write
    uint64_t writingSerial = 0;

    // What the last check saw, to tell which buffer a change was made in.
    uint64_t changes = 0;
    const EditorBuffer* lastCurrent = nullptr;
    uint32_t lastLines = 0;
    int lastModified = 0;

    std::set<int> reported;  // the reasons of failures already shown
    std::string message;     // a failure to show when the main loop next waits for a key
};
