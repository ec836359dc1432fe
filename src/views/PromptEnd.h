#pragma once
// How a question on the prompt line ended (LineEditor::Run's result), in the
// editor's key code for the same key, so that a caller can treat it as the
// key it was: Enter, Esc and Tab as their command numbers, a typed character
// (a choice's letter) as command 0 with the character above the low byte. A
// stop of the terminal ends a question as Esc does.

namespace PromptEnd {

constexpr unsigned Enter = 38;
constexpr unsigned Escape = 40;
constexpr unsigned Tab = 41;
constexpr unsigned Character(char32_t character) {
    return static_cast<unsigned>(character) << 8;
}

}  // namespace PromptEnd
