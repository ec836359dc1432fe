/*
 * Shows a directory as a list and runs its own key loop until a file is chosen or the user
 * cancels. Choose draws, reads one key, lets HandleKey change the state, and draws again as long
 * as the outcome is Continue. Each successful change of directory or filter goes through Enter,
 * which replaces the path, the entries and both indices together. Move, Select and JumpTo touch
 * only the selection; Draw then scrolls firstShown_ to keep it visible, and HandleMouse relies on
 * that value to turn a screen row into an entry.
 */
#include "views/FileChooser.h"

#include "console/Console.h"
#include "console/Display.h"
#include "console/Keyboard.h"
#include "platform/FileNames.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace {

// The current directory with a trailing "/", or "/" when it cannot be had.
std::string CurrentDirectory() {
    std::string result;
    if (FullPathName(".", result) == 0 || result.empty())
        return "/";
    // Added only when missing: "/home/a" becomes "/home/a/", while the root stays "/" and does not
    // turn into "//".
    if (result.back() != '/')
        result += '/';
    return result;
}

}  // namespace

FileChooser::FileChooser(Display& window, Keyboard& keyboard) : window_(window), keyboard_(keyboard) {}

std::optional<std::string> FileChooser::Choose(const std::string& title, const std::string& typedName) {
    title_ = title;
    // A filter switched in an earlier call does not carry over.
    filter_ = ListingFilter::All;
    std::string directory = CurrentDirectory();
    std::string filePart;
    std::string full;
    if (!typedName.empty() && FullPathName(typedName, full) > 0 && !full.empty()) {
        // Split after the last slash, which stays with the directory: "/src/ab.c" gives "/src/"
        // and "ab.c". A path that ends in a slash gives an empty file part, and then the first
        // entry is selected.
        size_t slash = full.rfind('/');
        directory = full.substr(0, slash + 1);
        filePart = full.substr(slash + 1);
    }
    if (!Enter(directory, filePart)) {
        // An unreadable start: show the reason over an empty list that can
        // still be left through "..".
        directory_ = directory;
        // A failed Enter leaves the members alone, so entries of an earlier call could otherwise
        // appear under the new path.
        entries_.clear();
        if (directory_ != "/")
            entries_.push_back({"../", true});
        selected_ = firstShown_ = 0;
    }
    Draw();
    for (;;) {
        Outcome outcome = HandleKey(keyboard_.ReadKey());
        if (outcome == Outcome::Chosen)
            return chosen_;
        if (outcome == Outcome::Cancelled)
            return std::nullopt;
        Draw();
    }
}

namespace {

// The keys of the list, which are its own.
enum class ListKey { Other, Character, Escape, Up, Down, PageUp, PageDown, First, Last, Filter, Enter };

// Typed characters are tested first, so a key that yields one goes to JumpTo. A modifier other
// than Ctrl or Shift gives Other instead of falling back to the plain key's action.
ListKey ListKeyOf(const KeyPress& press) {
    if (press.TypedCharacter() != 0)
        return ListKey::Character;
    const KeyChord chord = press.Chord();
    if (chord.modifier == Key::Ctrl) {
        switch (chord.key) {
        case Key::Home:
        case Key::PgUp: return ListKey::First;
        case Key::End:
        case Key::PgDn: return ListKey::Last;
        default: return ListKey::Other;
        }
    }
    // With two filters, stepping backward is the same as stepping forward, so Shift+Tab acts as
    // Tab.
    if (chord.modifier == Key::Shift)
        return chord.key == Key::Tab ? ListKey::Filter : ListKey::Other;
    if (chord.modifier != Key::None)
        return ListKey::Other;
    switch (chord.key) {
    case Key::Esc: return ListKey::Escape;
    case Key::Up: return ListKey::Up;
    case Key::Down: return ListKey::Down;
    case Key::PgUp: return ListKey::PageUp;
    case Key::PgDn: return ListKey::PageDown;
    case Key::Home: return ListKey::First;
    case Key::End: return ListKey::Last;
    case Key::Tab: return ListKey::Filter;
    case Key::Enter: return ListKey::Enter;
    default: return ListKey::Other;
    }
}

}  // namespace

FileChooser::Outcome FileChooser::HandleKey(const KeyPress& press) {
    if (press.kind == KeyPress::Kind::Stop)
        return Outcome::Cancelled;
    if (press.kind == KeyPress::Kind::Resize) {
        // Everything behind the list is laid out again; the list is drawn
        // for the new size when this returns.
        ConsoleResize();
        return Outcome::Continue;
    }
    if (press.kind == KeyPress::Kind::Paste) {
        TakePastedText();
        return Outcome::Continue;
    }
    if (press.kind == KeyPress::Kind::Mouse)
        return HandleMouse(LastMouseEvent());
    // Resizes, pastes and the wheel return before this point, so the reason for a failed directory
    // stays on screen until the next key or a click on an entry.
    error_.clear();
    switch (ListKeyOf(press)) {
    case ListKey::Escape: return Outcome::Cancelled;
    case ListKey::Up: Move(-1); break;
    case ListKey::Down: Move(1); break;
    case ListKey::PageUp: Move(-ListRows()); break;
    case ListKey::PageDown: Move(ListRows()); break;
    // Moving by the whole size overshoots on purpose and Move clamps it: with 5 entries and entry
    // 3 selected, -2 becomes 0 here and 8 becomes 4 for Last.
    case ListKey::First: Move(-static_cast<long>(entries_.size())); break;
    case ListKey::Last: Move(static_cast<long>(entries_.size())); break;
    case ListKey::Filter: {
        // A copy, because Enter replaces entries_ before it looks for this name. If the new filter
        // hides the entry, Select falls back to a name that begins with it, or else the first
        // entry.
        std::string current = entries_.empty() ? std::string() : entries_[selected_].name;
        ListingFilter old = filter_;
        filter_ = filter_ == ListingFilter::All ? ListingFilter::Text : ListingFilter::All;
        // The header must not name a filter that the entries shown do not follow.
        if (!Enter(directory_, current))
            filter_ = old;
        break;
    }
    case ListKey::Enter: {
        if (entries_.empty())
            break;
        const DirectoryEntry& entry = entries_[selected_];
        if (!entry.isDirectory) {
            chosen_ = directory_ + entry.name;
            return Outcome::Chosen;
        }
        if (entry.name == "../") {
            // Going up selects the directory just left: "/usr/lib/" loses its final slash, the
            // part after the last remaining one is "lib", and "lib/" is looked for in "/usr/".
            std::string from = directory_.substr(0, directory_.size() - 1);
            from = from.substr(from.rfind('/') + 1) + "/";
            Enter(ParentDirectory(directory_), from);
        } else {
            Enter(directory_ + entry.name, "");
        }
        break;
    }
    case ListKey::Character: {
        JumpTo(press.TypedCharacter());
        break;
    }
    default: break;
    }
    return Outcome::Continue;
}

FileChooser::Outcome FileChooser::HandleMouse(const MouseEvent& event) {
    if (event.action == MouseAction::WheelUp || event.action == MouseAction::WheelDown) {
        Move(event.action == MouseAction::WheelUp ? -3 : 3);
        return Outcome::Continue;
    }
    if (event.action != MouseAction::Press || event.button != MouseButton::Left)
        return Outcome::Continue;
    int column = event.x;
    int row = event.y;
    window_.ScreenToLocal(column, row);
    // Counted before the bounds are tested, so a press outside the entries also reaches the
    // counter.
    const int clicks = clicks_.Press(event);
    // Row 0 is the header; the entries follow (a one-row window shows no list).
    if (window_.GetHeight() < 2 || row < 1 || row >= window_.GetHeight() || column < 0 || column >= window_.GetWidth())
        return Outcome::Continue;
    // Row 1 shows entry firstShown_: with firstShown_ at 10, row 3 is entry 12.
    const size_t index = firstShown_ + static_cast<size_t>(row - 1);
    if (index >= entries_.size())
        return Outcome::Continue;
    error_.clear();
    selected_ = index;
    if (clicks < 2)
        return Outcome::Continue;
    // The next click, on whatever the list shows then, starts afresh.
    clicks_.Reset();
    // The first click already selected the entry, so a made-up Enter key opens it by the same path
    // as the keyboard.
    KeyPress enter;
    enter.key = Key::Enter;
    enter.character = '\r';
    return HandleKey(enter);
}

bool FileChooser::Enter(const std::string& directory, const std::string& preselect) {
    std::string reason;
    auto listing = ListDirectory(directory, filter_, &reason);
    if (!listing) {
        error_ = "Cannot read " + directory + ": " + reason;
        return false;
    }
    // `directory` may be directory_ itself, as when the filter is switched; assigning a string to
    // itself is harmless.
    directory_ = directory;
    entries_ = std::move(*listing);
    // The old indices mean nothing in the new list, and Select leaves selected_ as it is when no
    // name matches.
    selected_ = firstShown_ = 0;
    Select(preselect);
    return true;
}

void FileChooser::Select(const std::string& name) {
    if (name.empty())
        return;
    // Exact names are tried over the whole list first, so "ab" finds "ab/" even when "abc" stands
    // before it. The second form lets a name typed without a slash match a directory.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name || entries_[i].name == name + "/") {
            selected_ = i;
            return;
        }
    }
    // No exact match: the first entry that begins with what was typed.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name.compare(0, name.size(), name) == 0) {
            selected_ = i;
            return;
        }
    }
}

void FileChooser::JumpTo(char32_t character) {
    if (entries_.empty() || character == 0)
        return;
    // Letters of every script, without regard to case; a name that does not
    // begin with valid UTF-8 matches no typed letter.
    const char32_t wanted = utf8::FoldCase(character);
    // Starts after the selection and ends on it: with 5 entries and 3 selected the order is 4, 0,
    // 1, 2, 3. Typing the same letter again therefore cycles through its entries.
    for (size_t step = 1; step <= entries_.size(); ++step) {
        size_t i = (selected_ + step) % entries_.size();
        const std::string& name = entries_[i].name;
        if (name.empty())
            continue;
        uint32_t size = 0;
        if (utf8::FoldCase(utf8::Decode(name.data(), name.size(), size)) == wanted) {
            selected_ = i;
            return;
        }
    }
}

void FileChooser::Move(long delta) {
    if (entries_.empty())
        return;
    // Signed arithmetic, since an unsigned index would wrap below zero. The clamp needs a list
    // that is not empty, which the test above ensures.
    long target = static_cast<long>(selected_) + delta;
    target = std::clamp(target, 0L, static_cast<long>(entries_.size()) - 1);
    selected_ = static_cast<size_t>(target);
}

// The header takes one row. The minimum of 1 keeps paging and scrolling working in a one-row
// window.
int FileChooser::ListRows() const {
    return std::max(1, window_.GetHeight() - 1);
}

void FileChooser::Draw() {
    int height = window_.GetHeight();
    if (height <= 0)
        return;
    int rows = ListRows();
    if (selected_ < firstShown_)
        firstShown_ = selected_;
    // Scrolls just far enough to put the selection on the last row: with 23 rows and entry 30
    // selected, firstShown_ becomes 8 and rows show 8 to 30.
    if (selected_ >= firstShown_ + static_cast<size_t>(rows))
        firstShown_ = selected_ - rows + 1;

    std::string header = directory_ + "  [" + ListingFilterName(filter_) + ": " + ListingFilterPattern(filter_) +
                         "]  Enter: open  Tab: filter  Esc: cancel";
    if (height == 1) {
        // No room for a header: the selected entry alone.
        const std::string& name = entries_.empty() ? header : entries_[selected_].name;
        window_.WriteLine(name.data(), static_cast<int>(name.size()), 0, !entries_.empty());
    } else {
        window_.WriteLine(header.data(), static_cast<int>(header.size()), 0, 0);
        for (int row = 0; row < rows; ++row) {
            size_t index = firstShown_ + static_cast<size_t>(row);
            if (index < entries_.size()) {
                std::string text = "  " + entries_[index].name;
                window_.WriteLine(text.data(), static_cast<int>(text.size()), row + 1, index == selected_);
            } else {
                // Rows past the last entry are written too, or a shorter list would leave names of
                // the previous one standing.
                window_.WriteLine(nullptr, 0, row + 1, 0);
            }
        }
    }
    ShowTitle();
}

void FileChooser::ShowTitle() {
    if (!error_.empty()) {
        window_.ShowMessage(error_);
        return;
    }
    // The message field is narrow: the keys are named in the header instead.
    window_.ShowMessage(title_);
}
