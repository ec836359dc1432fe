#pragma once
// The colours of highlighted text: a TextStyle is a foreground colour of the
// 16 basic ones (or the terminal's own) and boldness; SyntaxColours maps the
// capture names of the highlight queries ("keyword", "string.special", ...)
// to styles. A name without a style of its own takes that of its parent
// ("function.builtin" that of "function"); a name without any is plain.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TextStyle {
    // 0-7 black, red, green, yellow, blue, magenta, cyan, white; 8-15 the
    // bright ones in the same order; -1 the terminal's own foreground.
    int8_t colour = -1;
    bool bold = false;

    bool IsPlain() const { return colour < 0 && !bold; }
    bool operator==(const TextStyle& other) const = default;
};

// Reads a style: words separated by blanks, any of "bold", "bright", a
// colour name (black, red, green, yellow, blue, magenta, cyan, white, grey
// or gray for bright black) or "default" (the terminal's own colour), in
// any order and case. "bright" needs a colour. false for anything else
// (`style` is then left alone).
bool ParseTextStyle(std::string_view text, TextStyle& style);

class SyntaxColours {
public:
    // The default colours, which read on dark and light backgrounds alike.
    SyntaxColours();

    // Gives `capture` (a capture name, with or without its parents) the
    // style. A text ParseTextStyle refuses is reported by a false and
    // changes nothing.
    bool Set(std::string_view capture, std::string_view style);
    // The style for a capture name: its own, else its nearest parent's.
    TextStyle For(std::string_view capture) const;

private:
    std::vector<std::pair<std::string, TextStyle>> styles_;
};
