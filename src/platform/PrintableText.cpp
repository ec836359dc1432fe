/*
 * Copies the text in one pass, putting "?" for control characters.
 */
#include "platform/PrintableText.h"

std::string PrintableText(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // The two bytes are one control, so they give one "?": "a", C2, 85, "b" becomes "a?b".
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            result += '?';
            ++i;
        } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
            result += '?';
        } else {
            result += static_cast<char>(byte);
        }
    }
    return result;
}
