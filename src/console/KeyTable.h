#pragma once
// The fixed key table: 79 rows, each binding a key event code (low byte and
// virtual-key code) to a command number. A row whose key bytes are both 0
// binds no key; the first such row, command 0, catches the null code, so the
// other keyless rows never match.

struct KeyTableRow {
    int command;
    unsigned char low;         // the key event code's low byte
    unsigned char virtualKey;  // its high byte
};

constexpr int KeyTableRows = 79;

// The table, in its fixed order.
extern const KeyTableRow KeyTable[KeyTableRows];
