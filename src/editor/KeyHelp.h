#pragma once
// The part of the help buffer that is made from the command table: every
// command with the keys bound to it now and its help text.

#include <string>
#include <vector>

#include "editor/KeyBindings.h"

// The lines, without line ends; a blank line ends them.
std::vector<std::string> KeyHelpLines(const KeyBindings& bindings);
