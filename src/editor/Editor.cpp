#include "editor/Editor.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/Console.h"
#include "console/Terminal.h"
#include "editor/RecoveryState.h"
#include "platform/Exception.h"
#include "platform/MappedFile.h"
#include "text/CodePage.h"
#include "platform/PrintableText.h"
#include "text/ByteStream.h"
#include "views/View.h"

namespace {

constexpr const char* BufferListName = "<buffer list>";
constexpr const char* HelpName = "<help>";
constexpr size_t SearchStringLength = Settings::SearchStringSize - 1;
// The idle hook's period: the recovery's look at quiet moments, and the
// shorter one while a file opened from its pages is still being copied.
constexpr int QuietMilliseconds = 500;
constexpr int CopyMilliseconds = 20;

bool IsUnnamed(const Buffer& text) {
    const char* name = text.GetName();
    return name == nullptr || *name == '\0';
}

bool IsHelp(const Buffer& text) {
    const char* name = text.GetName();
    return name != nullptr && std::strcmp(name, HelpName) == 0;
}

// An INI value is one line: a name holding a line break cannot be stored.
bool HasLineBreak(const Buffer& text) {
    const char* name = text.GetName();
    return name != nullptr && std::strpbrk(name, "\r\n") != nullptr;
}

// The documents as the session sees them: the input stream (no name) and
// the help buffer are left out, since neither can be reopened by name and an
// empty name would end a later restore early, losing every document after it.
// A name with a line break is left out too: its key would be missing and end
// the restore the same way.
class SessionView : public SessionEditor {
public:
    explicit SessionView(Editor& editor) : editor_(editor) {
        places_.push_back(0);
        for (int place = 1; place < editor.BufferCount(); ++place) {
            const Buffer& text = editor.GetBuffer(place);
            if (!IsUnnamed(text) && !IsHelp(text) && !HasLineBreak(text)) {
                places_.push_back(place);
            }
        }
    }

    // The session index of an editor place; 1 when it is not in the session.
    int IndexOf(int place) const {
        for (size_t index = 1; index < places_.size(); ++index) {
            if (places_[index] == place) {
                return static_cast<int>(index);
            }
        }
        return 1;
    }

    void ShowMessage(const char* format, ...) override {
        char text[512];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        editor_.ShowMessage("%s", text);
    }
    int LoadFile(const char* path, bool readOnly) override { return editor_.LoadFile(path, readOnly); }
    void SetBufferPosition(int index, uint32_t line, uint32_t column, uint32_t topLine, uint32_t leftColumn) override {
        editor_.SetBufferPosition(places_[index], line, column, topLine, leftColumn);
    }
    int BufferCount() const override { return static_cast<int>(places_.size()); }
    const Buffer& GetBuffer(int index) const override { return editor_.GetBuffer(places_[index]); }
    void GetBufferPosition(int index, uint32_t& line, uint32_t& column, uint32_t& topLine,
                           uint32_t& leftColumn) const override {
        editor_.GetBufferPosition(places_[index], line, column, topLine, leftColumn);
    }

private:
    Editor& editor_;
    std::vector<int> places_;  // session index -> editor place
};

// The window origin for a position that must be visible: kept when it
// shows the position, otherwise centred on it as the view scrolls.
uint32_t VisibleOrigin(uint32_t position, uint32_t origin, uint32_t size) {
    if (size == 0 || (position >= origin && position - origin < size)) {
        return origin;
    }
    return position >= size / 2 ? position - size / 2 : position;
}

}  // namespace

const char* Editor::VersionText() {
    return "k " K_VERSION ": a terminal text editor. Alt+H for help.";
}

Editor::Editor(const std::string& iniPath, bool restoreSession) {
    display_.SetArea(0, 0, ConsoleWidth(), ConsoleHeight() - 1);
    settings_.Load(iniPath);
    keyBindings_.Reset(settings_.familiarKeys_);
    for (const std::string& problem : keyBindings_.Apply(settings_.keyBindings_)) {
        keyBindingProblems_.push_back("Key Bindings: " + problem + ".");
    }
    for (const auto& [capture, colour] : settings_.syntaxColours_) {
        if (!syntaxColours_.Set(capture, colour)) {
            keyBindingProblems_.push_back("Syntax Colours: " + capture + "=" + colour + " is not a colour.");
        }
    }

    int list = CreateBuffer(true);
    Buffer& listText = ring_[list]->GetText();
    listText.SetName(BufferListName);
    listText.SetModified(0);
    current_ = 1;

    searchString_ = settings_.searchString_.substr(0, SearchStringLength);
    translateString_ = settings_.translateString_.substr(0, SearchStringLength);
    // Before the session: its files are offered their recovery data.
    StartRecovery();

    if (restoreSession) {
        settings_.RestoreSession(*this);
        current_ = settings_.defaultBuffer_;
        // A hand-edited INI file or a restore that stopped early may name a
        // buffer that is not there.
        if (current_ >= BufferCount()) {
            current_ = BufferCount() - 1;
        }
        if (current_ < 1) {
            current_ = 1;
        }
    }
    saveOnExit_ = true;
    // Last, so that an editor whose construction failed is never called.
    SetResizeHook([this] { LayOutScreen(); });
    if (Terminal* terminal = GetTerminal())
        terminal->SetIdleHook([this] { OnIdle(); }, QuietMilliseconds);
    if (settings_.mouse_ && GetTerminal() != nullptr) {
        GetTerminal()->SetMouseReports(true);
    }
}

Editor::~Editor() {
    SetResizeHook(nullptr);
    if (GetTerminal() != nullptr) {
        GetTerminal()->SetIdleHook(nullptr, 0);
    }
    if (saveOnExit_) {
        try {
            SessionView session(*this);
            settings_.defaultBuffer_ = session.IndexOf(current_);
            settings_.SaveSession(session);
            settings_.searchString_ = searchString_;
            settings_.translateString_ = translateString_;
            settings_.Save();
        } catch (const Exception&) {
            // A failure to write the INI file is recorded by the settings;
            // the program entry reports it once the terminal is back.
        } catch (const std::bad_alloc&) {
        }
    }
    FreeRing();
}

void Editor::ApplyFilePage(Buffer& text) {
    const int number = settings_.FilePage();
    text.SetCodePage(number);
    if (number == 0)
        return;
    if (filePage_ == nullptr || filePage_->Number() != number)
        filePage_ = CodePage::Open(number);
    if (filePage_ != nullptr)
        DecodeBuffer(text, *filePage_);
}

void Editor::OnIdle() {
    CheckRecovery();
    mapped_file::CopySome();
    PlanIdle();
}

void Editor::PlanIdle() {
    if (Terminal* terminal = GetTerminal())
        terminal->SetIdlePeriod(mapped_file::HasLeases() ? CopyMilliseconds : QuietMilliseconds);
}

// LoadFile and LoadInputStream live here rather than with the other file
// commands: the program entry and the session need them from the start.
int Editor::LoadFile(const char* path, bool readOnly) {
    // Only a name that does not exist becomes a new, empty document. A file
    // that is there but cannot be read is refused: an empty buffer under its
    // name would replace the file's text with nothing when written.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno != ENOENT) {
        return RefuseFile(path, errno);
    }
    int place = CreateBuffer(false);
    EditorBuffer& buffer = *ring_[place];
    // Taken before reading: a change made while the file is read is seen.
    buffer.NoteDiskState(path);
    // Only regular files and pipes are read as text. A directory opens on
    // Linux but holds no text, and a device may never end (/dev/zero) or
    // take the keyboard's input (/dev/tty): each gives an empty, named
    // buffer. Opening does not wait, so a named pipe that nobody writes to
    // cannot hang the editor.
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        InputStream stream(fd);
        errno = 0;
        try {
            buffer.GetText().Read(stream);
        } catch (const FileException&) {
            // A read error: what was read is not the file.
            const int error = errno != 0 ? errno : EIO;
            close(fd);
            RemoveBuffer(place);
            return RefuseFile(path, error);
        } catch (...) {
            close(fd);
            RemoveBuffer(place);
            throw;
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    ApplyFilePage(buffer.GetText());
    buffer.GetText().SetName(path);
    buffer.GetText().SetModified(0);
    buffer.SetReadOnly(readOnly);
    OfferRecovery(place);
    return place;
}

int Editor::RefuseFile(const char* path, int error) {
    try {
        std::string message = std::string("Cannot open ") + path + ": " + std::strerror(error) + ".";
        ShowMessage("%s", message.c_str());
        if (!running_) {
            openRefusals_.push_back(std::move(message));
        }
    } catch (const std::bad_alloc&) {
        ShowMessage("Cannot open the file.");
    }
    return -1;
}

int Editor::LoadInputStream(int fd) {
    int place = CreateBuffer(false);
    Buffer& text = ring_[place]->GetText();
    Terminal* terminal = GetTerminal();
    // The stream is gathered in a memory file first, with a running count,
    // the keys and the stop signals looked at while it is quiet; then read as
    // a file is, line ends kept, but never converted.
    // Room kept free, as for the main loop's reserve: a stream without end
    // stops before the memory is gone.
    constexpr size_t Room = 8u << 20;
    unsigned long long total = 0;
    size_t lines = 0;
    const char* stopped = nullptr;
    int gathered = fd >= 0 ? memfd_create("k-standard-input", MFD_CLOEXEC) : -1;
    if (gathered >= 0) {
        char block[1 << 16];
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        for (;;) {
            if (Terminal::StopRequested()) {
                close(gathered);
                throw EditorStop{};
            }
            if (terminal != nullptr && terminal->TakeInterrupt()) {
                stopped = "Reading stopped";
                break;
            }
            struct pollfd ready = {fd, POLLIN, 0};
            if (poll(&ready, 1, 100) == 0) {
                continue;
            }
            if (ready.revents & POLLNVAL) {
                break;
            }
            ssize_t n = read(fd, block, sizeof block);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (n <= 0) {
                break;  // the end, or a read that fails, ends the input
            }
            // The buffer will need the text again and, for each line, its
            // record and its place in the line array (which grows by copying).
            lines += static_cast<size_t>(std::count(block, block + n, '\n'));
            void* probe = std::malloc(static_cast<size_t>(total) + static_cast<size_t>(n) + 40 * lines + Room);
            if (probe == nullptr) {
                stopped = "Out of memory.";
                break;
            }
            std::free(probe);
            if (write(gathered, block, static_cast<size_t>(n)) != n) {
                stopped = "Out of memory.";
                break;
            }
            total += static_cast<unsigned long long>(n);
            ShowMessage("Reading standard input... %llu bytes", total);
            if (terminal != nullptr) {
                terminal->Flush();
            }
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        lseek(gathered, 0, SEEK_SET);
    }
    InputStream stream(gathered >= 0 ? gathered : fd);
    const bool convert = text.GetConvert();
    text.SetConvert(false);
    try {
        text.Read(stream);
    } catch (const FileException&) {
        // A read that fails simply ends the input, as the end of the data does.
    } catch (const MemoryException&) {
        // What was read stays.
        stopped = "Out of memory.";
    } catch (...) {
        text.SetConvert(convert);
        if (gathered >= 0) {
            close(gathered);
        }
        throw;
    }
    text.SetConvert(convert);
    if (gathered >= 0) {
        close(gathered);
    }
    text.SetName("");
    text.SetModified(0);
    if (stopped != nullptr) {
        // The buffer holds only part of the stream: the start says so.
        char note[128];
        if (std::strcmp(stopped, "Out of memory.") == 0) {
            std::snprintf(note, sizeof note, "%s", stopped);
        } else {
            std::snprintf(note, sizeof note, "%s: %llu bytes of standard input read.", stopped, total);
        }
        startNote_ = note;
        ShowMessage("%s", note);
    }
    return place;
}

void Editor::ShowFileName() {
    std::string name;
    try {
        name = GetFileName();
        SetTitle(name);
        if (GetCurrentBuffer().GetText().IsModified()) {
            name += '*';
        }
    } catch (const std::bad_alloc&) {
        throw MemoryException("Editor::ShowFileName");
    }
    display_.ShowMessage(name);
}

void Editor::LayOutScreen() {
    const int width = ConsoleWidth();
    const int height = ConsoleHeight() > 1 ? ConsoleHeight() - 1 : 0;
    display_.SetArea(0, 0, width, height);
    if (ring_.empty()) {
        return;
    }
    Terminal* terminal = GetTerminal();
    int cursorX = 0;
    int cursorY = 0;
    if (terminal != nullptr) {
        terminal->GetCursorPosition(cursorX, cursorY);
    }
    // The shown buffer last: placing a caret moves the console cursor, and
    // the shown caret is the one that must keep it.
    for (int place = 0; place < BufferCount(); ++place) {
        if (place != current_ && ring_[place]) {
            ring_[place]->Resize(width, height);
        }
    }
    EditorBuffer& shown = GetCurrentBuffer();
    shown.Resize(width, height);
    View& view = shown.GetView();
    // The region draws for the buffer shown; a prompt may have hidden it.
    if (display_.GetOwner() != &view) {
        display_.Associate(view);
    }
    view.DrawAll();
    view.UpdateStatus();
    if (terminal != nullptr && !shown.IsActive()) {
        // A prompt or a list holds the cursor and puts it back itself; until
        // then it stays where it was, on the screen.
        terminal->SetCursorPosition(std::min(cursorX, ConsoleWidth() - 1), std::min(cursorY, ConsoleHeight() - 1));
    }
}

const Buffer& Editor::GetBuffer(int place) const {
    return ring_[place]->GetText();
}

void Editor::GetBufferPosition(int place, uint32_t& line, uint32_t& column, uint32_t& topLine,
                               uint32_t& leftColumn) const {
    const EditorBuffer& buffer = *ring_[place];
    const View& view = buffer.GetView();
    topLine = view.GetTopLine();
    leftColumn = view.GetLeftColumn();
    if (place == current_) {
        view.GetPosition(line, column);
    } else {
        line = buffer.GetSavedRow() + topLine;
        column = buffer.GetSavedColumn() + leftColumn;
    }
}

void Editor::SetBufferPosition(int place, uint32_t line, uint32_t column, uint32_t topLine, uint32_t leftColumn) {
    EditorBuffer& buffer = *ring_[place];
    View& view = buffer.GetView();
    // The numbers may come from a hand-edited file: the caret must land
    // inside the window.
    topLine = VisibleOrigin(line, topLine, view.GetHeight());
    leftColumn = VisibleOrigin(column, leftColumn, view.GetWidth());
    buffer.SetSavedPosition(line - topLine, column - leftColumn);
    buffer.GetCursor().SetPosition(line, column);
    view.SetTopLine(topLine);
    view.SetLeftColumn(leftColumn);
    if (place == current_) {
        // The current buffer's position is its caret's; the window is drawn
        // when the buffer is next shown.
        view.SetWindowPosition(static_cast<int>(line - topLine), static_cast<int>(column - leftColumn));
    }
}

std::string Editor::GetFileName() {
    if (current_ < 0 || current_ >= BufferCount()) {
        return std::string();
    }
    const Buffer& text = ring_[current_]->GetText();
    return IsUnnamed(text) ? std::string("<input stream>") : std::string(text.GetName());
}

void Editor::ShowMessage(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    display_.ShowMessage(text);
}

void Editor::Alloc(int capacity) {
    try {
        ring_.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        throw MemoryException("Editor::Alloc");
    } catch (const std::length_error&) {
        throw MemoryException("Editor::Alloc");
    }
}

void Editor::FreeRing() {
    for (auto& buffer : ring_) {
        buffer.reset();
    }
    ring_.clear();
    ring_.shrink_to_fit();
}

int Editor::CreateBuffer(bool readOnly) {
    std::unique_ptr<EditorBuffer> buffer;
    try {
        buffer = std::make_unique<EditorBuffer>(readOnly);
    } catch (const std::bad_alloc&) {
        throw MemoryException();
    }
    buffer->Configure(settings_.tabWidth_, settings_.useTabs_, settings_.expandTabs_, settings_.autoIndent_,
                      settings_.displayCharConversion_, settings_.showPointerChar_);
    buffer->GetText().SetDefaultLineEnd(settings_.lineEnds_);
    buffer->ConfigureSyntax(settings_.syntax_, settings_.syntaxLimit_, &syntaxColours_);
    buffer->Associate(display_);
    if (ring_.size() == ring_.capacity()) {
        Alloc(static_cast<int>(ring_.capacity()) + 1);
    }
    ring_.push_back(std::move(buffer));
    return BufferCount() - 1;
}

int Editor::RemoveBuffer(int place) {
    ForgetRecovery(ring_[place].get());
    ring_[place].reset();
    ring_.erase(ring_.begin() + place);
    return BufferCount();
}

int Editor::DumpDocuments(bool modifiedOnly) {
    int dumped = 0;
    int tried = 0;
    std::string failures;
    try {
        dumpReport_.clear();
        for (int place = 1; place < BufferCount(); ++place) {
            if (!ring_[place]) {
                continue;
            }
            Buffer& text = ring_[place]->GetText();
            if (IsHelp(text) || (modifiedOnly && !text.IsModified())) {
                continue;
            }
            ++tried;
            const Buffer::DumpResult result = text.Dump();
            // The names go to the terminal: no byte of them may act as a control.
            const std::string shown = PrintableText(text.GetName() != nullptr ? text.GetName() : "");
            if (result.ok) {
                ++dumped;
                dumpReport_.push_back("Dumped '" + shown + "' to '" + PrintableText(result.file) + "'.");
            } else {
                const std::string reason = std::strerror(result.error);
                dumpReport_.push_back("Could not dump '" + shown + "': " + reason + ".");
                failures += "; could not dump " + shown + ": " + reason;
            }
        }
        if (tried > 0) {
            dumpReport_.push_back(std::to_string(dumped) + " of " + std::to_string(tried) +
                                  (modifiedOnly ? " modified" : "") + " documents dumped" + failures + ".");
        }
    } catch (const std::bad_alloc&) {
        // The files are what matters; the report is left short.
    }
    return dumped;
}

bool Editor::HelpIsCurrent() {
    return current_ > 0 && current_ < BufferCount() && IsHelp(ring_[current_]->GetText());
}
