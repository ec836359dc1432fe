/*
 * Builds a one-line readout of a View's position, optionally with the character there, and writes
 * it to a Display. Update takes the text from GetStatusText, which asks the View afresh on each
 * call, and draws it at the place given to Set. Update draws nothing until both a View and a
 * Display are associated, while GetStatusText needs only the View.
 */
#include "views/StatusView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/Display.h"
#include "platform/Exception.h"
#include "platform/Utf8.h"
#include "views/View.h"

void StatusView::Set(int column, int row, int width, int height) {
    column_ = column;
    row_ = row;
    width_ = width;
    height_ = height;
}

void StatusView::Associate(Display& display) {
    display_ = &display;
}

void StatusView::Associate(View& view) {
    view_ = &view;
}

// Only the Display now attached can be detached; for another one the exception leaves the link as
// it was.
void StatusView::Unassociate(Display& display) {
    if (display_ != &display)
        throw InvalidParamException("StatusView::Unassociate");
    display_ = nullptr;
}

void StatusView::Unassociate(View& view) {
    if (view_ != &view)
        throw InvalidParamException("StatusView::Unassociate");
    view_ = nullptr;
}

std::string StatusView::GetStatusText() const {
    if (!view_)
        return {};
    uint32_t line = 0, column = 0;
    view_->GetPosition(line, column);
    // Two numbers of up to 11 characters and the character fit easily.
    char text[84];
    int length;
    if (showChar_) {
        const std::string character = view_->GetCurrentCharacter();
        if (character.empty() || static_cast<unsigned char>(character[0]) < 0x80) {
            length = std::snprintf(text, sizeof text, "Line: %-4ld Col: %-4ld Char: %c", static_cast<long>(line) + 1,
                                   static_cast<long>(column) + 1, character.empty() ? '\n' : character[0]);
        } else {
            // A character beyond ASCII shows with its code point (a byte that
            // is not UTF-8 with its value) where the field has room.
            uint32_t size = 0;
            const char32_t code = utf8::Decode(character.data(), character.size(), size);
            char number[16];
            if (utf8::IsInvalidByte(code))
                std::snprintf(number, sizeof number, " 0x%02X", utf8::InvalidByteValue(code));
            else
                std::snprintf(number, sizeof number, " U+%04X", static_cast<unsigned>(code));
            const uint32_t width = utf8::CharacterWidth(character.data(), 0, static_cast<uint32_t>(character.size()));
            std::string result;
            for (const char* format : {"Line: %-4ld Col: %-4ld Char: ", "Line: %ld Col: %ld Char: "}) {
                length = std::snprintf(text, sizeof text, format, static_cast<long>(line) + 1,
                                       static_cast<long>(column) + 1);
                if (length < 0)
                    return {};
                result.assign(text, static_cast<std::size_t>(length));
                // The sum is unsigned, so a negative width_ is raised to 0 first; converted as it
                // is, it would become huge and everything would seem to fit.
                if (static_cast<long>(length) + width + std::strlen(number) <=
                    static_cast<size_t>(std::max(width_, 0))) {
                    return result + character + number;
                }
            }
            // Formatted again because the buffer still holds the compact form from the loop's last
            // pass.
            length = std::snprintf(text, sizeof text, "Line: %-4ld Col: %-4ld Char: ", static_cast<long>(line) + 1,
                                   static_cast<long>(column) + 1);
            return length < 0 ? std::string() : std::string(text, static_cast<std::size_t>(length)) + character;
        }
    } else {
        length = std::snprintf(text, sizeof text, "Line: %-4ld Col: %-4ld", static_cast<long>(line) + 1,
                               static_cast<long>(column) + 1);
    }
    if (length < 0)
        return {};
    return std::string(text, static_cast<std::size_t>(length));
}

void StatusView::Update() {
    if (!view_ || !display_)
        return;
    std::string text = GetStatusText();
    // The row goes before the column here, the reverse of the order in Set.
    display_->WriteText(text, width_, row_, column_);
}
