#pragma once
// Checks that hold after every key, for the soak test and the editor fuzzer:
// each editor buffer's Cursor lies inside its text and agrees with the view
// position, and the caret lies inside the window. Also a check of the bytes
// a terminal receives: nothing in them may act as a control except k's own
// escape sequences. Free of the test framework, so that a fuzzer can use it.

#include <cstdint>
#include <cstdio>
#include <string>

#include "console/Display.h"
#include "editor/Editor.h"
#include "editor/EditorBuffer.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/View.h"

namespace soak {

// Why the buffer at `place` breaks a rule, or the empty text when it keeps
// them all.
inline std::string CheckBuffer(EditorBuffer& buffer, int place) {
    const std::string where = "buffer " + std::to_string(place) + ": ";
    Buffer& text = buffer.GetText();
    Cursor& cursor = buffer.GetCursor();
    View& view = buffer.GetView();
    const uint32_t count = text.GetCount();
    const uint32_t line = cursor.GetLine();
    const uint32_t column = cursor.GetColumn();
    const uint32_t index = cursor.GetIndex();

    int row = 0;
    int windowColumn = 0;
    view.GetWindowPosition(row, windowColumn);
    if (row < 0 || windowColumn < 0 || static_cast<uint32_t>(row) >= view.GetHeight() ||
        static_cast<uint32_t>(windowColumn) >= view.GetWidth())
        return where + "the caret lies outside the window at row " + std::to_string(row) + ", column " +
               std::to_string(windowColumn);
    uint32_t viewLine = 0;
    uint32_t viewColumn = 0;
    view.GetPosition(viewLine, viewColumn);

    if (count == 0) {
        if (line != 0 || index != 0)
            return where + "a cursor off the start of an empty text";
        return {};
    }
    if (line >= count)
        return where + "the cursor's line " + std::to_string(line) + " is beyond the " + std::to_string(count) +
               " lines";
    const uint32_t length = text.GetParagraph(line).GetLength();
    if (index > length)
        return where + "the cursor's index " + std::to_string(index) + " is beyond the line's " +
               std::to_string(length) + " characters";
    if (index != cursor.ColumnToIndex(line, column))
        return where + "the cursor's index " + std::to_string(index) + " does not belong to its column " +
               std::to_string(column);

    const std::string position = " (view " + std::to_string(viewLine) + ":" + std::to_string(viewColumn) + ", cursor " +
                                 std::to_string(line) + ":" + std::to_string(column) + ")";
    if (viewLine < count) {
        // On a line of the text the Cursor is the view position clamped to
        // the line's width.
        const uint32_t width = cursor.LineWidth(viewLine);
        const uint32_t expected = viewColumn < width ? viewColumn : width;
        if (line != viewLine || column != expected)
            return where + "the cursor does not follow the view position" + position;
    } else if (line != count - 1 || column != cursor.LineWidth(count - 1)) {
        // Below the text it rests at the end of the last line.
        return where + "below the text the cursor is not at the end of the last line" + position;
    }
    return {};
}

// CheckBuffer for every buffer of the ring, and the ring's own rules.
inline std::string CheckEditor(Editor& editor) {
    const int count = editor.BufferCount();
    if (count < 1)
        return "the ring lost its buffer list";
    if (editor.GetCurrent() < 0 || editor.GetCurrent() >= count)
        return "the current place " + std::to_string(editor.GetCurrent()) + " is outside the ring of " +
               std::to_string(count);
    for (int place = 0; place < count; ++place) {
        std::string fault = CheckBuffer(editor.GetEditorBuffer(place), place);
        if (!fault.empty())
            return fault;
    }
    return {};
}

// Length of the well-formed escape sequence at `at` (ESC included), or 0.
// Accepted: CSI (ESC [ parameters intermediates final), OSC ended by BEL or
// ESC \ with printable text, and two-byte escapes (ESC 7, ESC 8, ESC =,
// ESC >, ESC c, ESC M).
inline size_t EscapeLength(const std::string& bytes, size_t at) {
    if (at + 1 >= bytes.size())
        return 0;
    const char kind = bytes[at + 1];
    if (kind == '[') {
        size_t i = at + 2;
        while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F)
            ++i;
        while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F)
            ++i;
        if (i < bytes.size() && bytes[i] >= 0x40 && bytes[i] <= 0x7E)
            return i + 1 - at;
        return 0;
    }
    if (kind == ']') {
        for (size_t i = at + 2; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x07)
                return i + 1 - at;
            if (c == 0x1B)
                return i + 1 < bytes.size() && bytes[i + 1] == '\\' ? i + 2 - at : 0;
            if (c < 0x20 || c == 0x7F)
                return 0;
        }
        return 0;
    }
    if (kind == '7' || kind == '8' || kind == '=' || kind == '>' || kind == 'c' || kind == 'M')
        return 2;
    return 0;
}

// Why the bytes sent to a terminal could make it act on something that is
// not one of k's own sequences, or the empty text: outside escape sequences
// only CR, LF, BS and printable UTF-8 may appear (no other C0 byte, no DEL,
// no C1 control as a code point or as a raw byte, no malformed UTF-8); inside
// an OSC string (a title) the same holds for the text.
inline std::string CheckTerminalBytes(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B) {
            const size_t length = EscapeLength(bytes, i);
            if (length == 0)
                return "a stray ESC at byte " + std::to_string(i);
            if (bytes[i + 1] == ']') {
                std::string inner = bytes.substr(i + 2, length - 2 - (bytes[i + length - 1] == '\\' ? 2 : 1));
                // The OSC's number and ';' are ASCII; its text must be clean
                // UTF-8 as well.
                std::string fault = CheckTerminalBytes(inner);
                if (!fault.empty())
                    return "inside a title: " + fault;
            }
            i += length;
            continue;
        }
        if (c < 0x20 && c != '\r' && c != '\n' && c != '\b')
            return "control byte " + std::to_string(c) + " at byte " + std::to_string(i);
        if (c == 0x7F)
            return "DEL at byte " + std::to_string(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // A UTF-8 sequence: its length from the lead byte, continuation bytes
        // checked, and its code point neither a C1 control nor overlong.
        size_t length = 0;
        uint32_t point = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            point = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            point = c & 0x07;
        } else {
            return "a byte " + std::to_string(c) + " that begins no UTF-8 character at byte " + std::to_string(i);
        }
        if (i + length > bytes.size())
            return "a UTF-8 character cut off at byte " + std::to_string(i);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return "malformed UTF-8 at byte " + std::to_string(i);
            point = point << 6 | (next & 0x3F);
        }
        if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)))
            return "overlong UTF-8 at byte " + std::to_string(i);
        if (point >= 0x80 && point <= 0x9F) {
            char code[8];
            std::snprintf(code, sizeof code, "%04X", point);
            return std::string("a C1 control U+") + code + " at byte " + std::to_string(i);
        }
        if (point >= 0xD800 && point <= 0xDFFF)
            return "a surrogate at byte " + std::to_string(i);
        i += length;
    }
    return {};
}

}  // namespace soak
