#pragma once
// Texts with the caret written into them: "ab|c\nxy" is the text "abc\nxy"
// with the caret before the 'c' (line 0, column 2). Columns count bytes from
// the start of the line.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace support {

// A place in a text: line and column, both from 0.
struct Position {
    uint32_t line = 0;
    uint32_t column = 0;

    bool operator==(const Position&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Position& position) {
    return out << '(' << position.line << ", " << position.column << ')';
}

struct Marked {
    std::string text;               // without the markers
    std::optional<Position> caret;  // where the '|' was, if there was one
};

// Takes the first '|' out of `marked`; any later one is text.
inline Marked Unmark(std::string_view marked) {
    Marked result;
    Position at;
    for (char c : marked) {
        if (c == '|' && !result.caret) {
            result.caret = at;
        } else {
            result.text += c;
            if (c == '\n') {
                ++at.line;
                at.column = 0;
            } else {
                ++at.column;
            }
        }
    }
    return result;
}

}  // namespace support
