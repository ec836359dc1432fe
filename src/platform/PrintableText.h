#pragma once
// Text printed straight to the terminal (on standard error, outside the
// screen layer) must not act on it: control characters show as "?".

#include <string>

// C0 controls, DEL and C1 controls (raw, or written in UTF-8) become "?";
// every other byte is kept.
std::string PrintableText(const std::string& text);
