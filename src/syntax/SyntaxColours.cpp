// Capture names to text styles.
#include "syntax/SyntaxColours.h"

#include <algorithm>

namespace {

// Reads style texts into TextStyle values and keeps them in a list by capture name. The
// constructor passes Defaults through Set, which parses with ParseTextStyle; later Set calls
// replace or extend the same list, and For searches it. Set and For both lower the name, so case
// does not matter. The place of a name in ColourNames is its colour number, so the order must
// stay.
constexpr std::string_view ColourNames[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};

// The defaults use the eight basic colours that are dark enough on white and
// light enough on black in common schemes; nothing depends on the background.
constexpr std::pair<std::string_view, std::string_view> Defaults[] = {
    {"comment", "cyan"},
    {"string", "green"},
    {"character", "green"},
    {"text.literal", "green"},
    {"number", "red"},
    {"constant", "red"},
    {"boolean", "red"},
    {"keyword", "magenta"},
    {"conditional", "magenta"},
    {"repeat", "magenta"},
    {"include", "magenta"},
    {"preproc", "magenta"},
    {"type", "blue"},
    {"constructor", "blue"},
    {"tag", "blue"},
    {"text.title", "bold blue"},
    {"text.uri", "blue"},
    {"function", "bold"},
    {"text.strong", "bold"},
    {"attribute", "yellow"},
    {"label", "red"},
    {"escape", "magenta"},
    {"string.escape", "magenta"},
    {"text.reference", "cyan"},
    {"punctuation.special", "magenta"},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

}  // namespace

// Builds the style in `result` and assigns `style` only once the whole text has passed.
bool ParseTextStyle(std::string_view text, TextStyle& style) {
    TextStyle result;
    // Only noted here and applied after the loop, because "bright" may come before or after its
    // colour.
    bool bright = false;
    bool colourGiven = false;
    bool any = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string word = Lower(text.substr(start, end - start));
        at = end;
        any = true;
        if (word == "bold") {
            result.bold = true;
        } else if (word == "bright") {
            bright = true;
        } else if (word == "default" || word == "normal") {
            // Leaves the colour at -1 but counts as one, so "default red" is refused.
            if (colourGiven)
                return false;
            colourGiven = true;
        } else if (word == "grey" || word == "gray") {
            if (colourGiven)
                return false;
            colourGiven = true;
            result.colour = 8;
        } else {
            auto found = std::find(std::begin(ColourNames), std::end(ColourNames), word);
            if (found == std::end(ColourNames) || colourGiven)
                return false;
            colourGiven = true;
            result.colour = static_cast<int8_t>(found - std::begin(ColourNames));
        }
    }
    // Refuses a blank text, and "bright" with no colour or with "default"; "bold" alone passes.
    if (!any || (bright && result.colour < 0))
        return false;
    // "bright red" goes from 1 to 9, while "bright grey" is already 8 and stays.
    if (bright && result.colour < 8)
        result.colour = static_cast<int8_t>(result.colour + 8);
    style = result;
    return true;
}

SyntaxColours::SyntaxColours() {
    for (const auto& [capture, text] : Defaults)
        Set(capture, text);
}

bool SyntaxColours::Set(std::string_view capture, std::string_view text) {
    TextStyle style;
    if (capture.empty() || !ParseTextStyle(text, style))
        return false;
    std::string name = Lower(capture);
    if (!name.empty() && name.front() == '@')
        name.erase(0, 1);
    // Replacing in place keeps one entry for each name, so For can stop at its first match.
    for (auto& entry : styles_) {
        if (entry.first == name) {
            entry.second = style;
            return true;
        }
    }
    styles_.emplace_back(std::move(name), style);
    return true;
}

TextStyle SyntaxColours::For(std::string_view capture) const {
    std::string name = Lower(capture);
    // "string.special.key" is tried whole, then as "string.special", then as "string". An entry
    // set to "default" still counts as a match and hides its parent's style.
    while (true) {
        for (const auto& entry : styles_)
            if (entry.first == name)
                return entry.second;
        size_t dot = name.find_last_of('.');
        if (dot == std::string::npos)
            return {};
        name.resize(dot);
    }
}
