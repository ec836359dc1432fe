#pragma once
// A headless terminal that is the console's terminal for as long as it
// lives: installed when it is constructed, taken down when it goes. A test
// fixture holds one as a member in place of installing a HeadlessTerminal
// in SetUp and removing it in TearDown.

#include "console/HeadlessTerminal.h"

namespace support {

class HeadlessConsole : public HeadlessTerminal {
public:
    explicit HeadlessConsole(int width = 80, int height = 25) : HeadlessTerminal(width, height) { SetTerminal(this); }
    ~HeadlessConsole() override { SetTerminal(nullptr); }
    HeadlessConsole(const HeadlessConsole&) = delete;
    HeadlessConsole& operator=(const HeadlessConsole&) = delete;
};

}  // namespace support
