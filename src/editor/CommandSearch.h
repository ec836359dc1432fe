#pragma once
// A search as an undoable movement: the caret goes to the next occurrence of
// the editor's search string, and undo puts it back where the search
// started. The string is the editor's own (not a copy), so a redo searches
// for whatever the search string is then. It always succeeds, so it stays in
// the history even when nothing was found.

#include <string>

#include "commands/MoveCommands.h"

class Editor;

class CommandSearch : public CommandMove {
public:
    CommandSearch(CommandTarget& target, Editor& editor, const std::string& searchString, bool forward, bool again,
                  bool caseSensitive, bool pattern = false)
        : CommandMove(target),
          editor_(editor),
          searchString_(searchString),
          forward_(forward),
          again_(again),
          caseSensitive_(caseSensitive),
          pattern_(pattern) {}

    bool Do() override;

private:
    Editor& editor_;                   // for its messages
    const std::string& searchString_;  // the editor's search string
    bool forward_;
    bool again_;
    bool caseSensitive_;  // as it was when the command was built
    bool pattern_;        // a regular expression, as then
};
