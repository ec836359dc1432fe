#pragma once
// The file chooser: a list of one directory's entries drawn in the text window
// in place of the current buffer, with the prompt that opened it on the bottom
// line. It stands in for a desktop open-file dialog: arrows, PgUp, PgDn, Home
// and End move; Enter on a directory enters it, on a file chooses it; Tab
// switches between the "All" and "Text" filters; a typed character jumps to
// the next entry that begins with it; Esc cancels. A click selects an entry,
// a double click opens it as Enter does, the wheel moves three entries.
//
// The chooser draws into a Display it does not own (the editor's text window)
// and reads keys from a Keyboard it does not own; both outlive it.

#include "console/MouseReport.h"
#include "platform/DirectoryListing.h"

#include <optional>
#include <string>
#include <vector>

class Display;
#include "console/Keyboard.h"

class FileChooser {
public:
    FileChooser(Display& window, Keyboard& keyboard);

    // Lists the directory of `typedName` (made a full path) with its file part
    // preselected and runs until a file is chosen (its full path is returned)
    // or the chooser is cancelled (none). The caller redraws the buffer.
    std::optional<std::string> Choose(const std::string& title, const std::string& typedName);

    // The state, for tests and for redrawing after a resize.
    const std::string& GetDirectory() const { return directory_; }
    const std::vector<DirectoryEntry>& GetEntries() const { return entries_; }
    size_t GetSelected() const { return selected_; }
    ListingFilter GetFilter() const { return filter_; }

private:
    enum class Outcome { Continue, Chosen, Cancelled };

    Outcome HandleKey(const KeyPress& press);
    Outcome HandleMouse(const MouseEvent& event);
    // Lists `directory`; on failure keeps the old listing and shows why.
    bool Enter(const std::string& directory, const std::string& preselect);
    void Select(const std::string& name);
    void JumpTo(char32_t character);
    void Move(long delta);
    int ListRows() const;
    void Draw();
    void ShowTitle();

    Display& window_;
    Keyboard& keyboard_;
    std::string title_;
    std::string directory_;  // absolute, ends with "/"
    std::vector<DirectoryEntry> entries_;
    size_t selected_ = 0;    // index into entries_
    size_t firstShown_ = 0;  // index of the entry on the first list row
    ListingFilter filter_ = ListingFilter::All;
    std::string chosen_;
    std::string error_;  // why the last directory could not be read
    ClickCounter clicks_;
};
