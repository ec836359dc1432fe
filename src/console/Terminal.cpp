// The comparison and the printing of input records.

#include "console/Terminal.h"

#include <cstdio>
#include <ostream>

// All fields count, including those the record's kind does not use. The mouse comparison covers
// the time as well, so two reports of the same click read at different milliseconds are unequal.
bool operator==(const InputRecord& a, const InputRecord& b) {
    return a.kind == b.kind && a.keyDown == b.keyDown && a.repeatCount == b.repeatCount &&
           a.virtualKey == b.virtualKey && a.character == b.character && a.controlKeyState == b.controlKeyState &&
           a.text == b.text && a.mouse == b.mouse;
}

// Numbers are formatted in a local buffer, so the stream's own base and fill settings neither
// affect them nor get changed. The repeat count and the mouse time are not printed.
std::ostream& operator<<(std::ostream& out, const InputRecord& record) {
    switch (record.kind) {
    case InputKind::Key: {
        char text[64];
        std::snprintf(text, sizeof text, "key vk=%02X ch=%02X state=%03X%s", record.virtualKey,
                      static_cast<unsigned>(record.character), static_cast<unsigned>(record.controlKeyState),
                      record.keyDown ? "" : " up");
        return out << text;
    }
    case InputKind::Paste: return out << "paste " << record.text.size() << " bytes";
    case InputKind::Resize: return out << "resize";
    case InputKind::Stop: return out << "stop";
    case InputKind::Mouse: {
        // Indexed by MouseAction, so the order must follow the enum: Drag is 2 and gives "drag". A
        // new action needs its name here.
        static const char* const actions[] = {"press",      "release",    "drag",       "wheel-up",
                                              "wheel-down", "wheel-left", "wheel-right"};
        char text[96];
        std::snprintf(text, sizeof text, "mouse %s %d at %d,%d state=%03X",
                      actions[static_cast<int>(record.mouse.action)], static_cast<int>(record.mouse.button),
                      record.mouse.x, record.mouse.y, static_cast<unsigned>(record.mouse.state));
        return out << text;
    }
    }
    return out;
}
