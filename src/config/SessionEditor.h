#pragma once
// SessionEditor is what the settings use of the editor to save and restore a
// session: the editor buffers by index (0 is the buffer list and is never part
// of a session), their names and their positions. The Editor implements it;
// tests use a fake.

#include <cstdint>

class Buffer;

class SessionEditor {
public:
    virtual ~SessionEditor() = default;

    // Shows a printf-style message on the message line.
    virtual void ShowMessage(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // Loads `path` into a new editor buffer and returns its index; a negative
    // index when no buffer was made.
    virtual int LoadFile(const char* path, bool readOnly) = 0;
    // Puts the buffer's cursor on `line`, `column` (display column) with the
    // window's first line and first column at `topLine`, `leftColumn`; all 0-based.
    virtual void SetBufferPosition(int index, uint32_t line, uint32_t column, uint32_t topLine,
                                   uint32_t leftColumn) = 0;
    // The number of buffers including the buffer list.
    virtual int BufferCount() const = 0;
    // The text of buffer `index`; its GetName is the buffer's file name.
    virtual const Buffer& GetBuffer(int index) const = 0;
    virtual void GetBufferPosition(int index, uint32_t& line, uint32_t& column, uint32_t& topLine,
                                   uint32_t& leftColumn) const = 0;
};
