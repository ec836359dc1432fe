// Recovery files: every modified document is written now and then, in the
// background, to a recovery file of its own (platform/RecoveryFile.h); the
// file goes when the document is saved, closed, undone back to its saved
// text or left by a normal exit. Opening a file whose recovery file an
// editor that is gone left behind offers its text; an unnamed text's is
// opened in a buffer of its own at start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "console/Terminal.h"
#include "editor/DiskState.h"
#include "editor/Editor.h"
#include "editor/RecoveryState.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "platform/UniqueFd.h"
#include "text/ByteStream.h"
#include "text/Paragraph.h"

namespace {

constexpr long long StaleSeconds = 30LL * 24 * 60 * 60;

bool recoveryFilesOn = false;

bool IsDocument(const Buffer& text) {
    const char* name = text.GetName();
    return name == nullptr || std::strcmp(name, "<help>") != 0;
}

std::string NameOf(const Buffer& text) {
    return text.GetName() != nullptr ? text.GetName() : "";
}

// When a recovery file was written, short enough for the question to fit
// the message line: the time of day for today, else the day.
std::string ShownTime(long long written) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t when = static_cast<time_t>(written);
    const time_t now = std::time(nullptr);
    std::tm local{};
    std::tm today{};
    if (localtime_r(&when, &local) == nullptr || localtime_r(&now, &today) == nullptr)
        return "an earlier run";
    char text[32];
    if (local.tm_year == today.tm_year && local.tm_yday == today.tm_yday)
        std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    else
        std::snprintf(text, sizeof text, "%s %d", months[local.tm_mon % 12], local.tm_mday);
    return text;
}

// A recovery file left by an editor that is gone, with its header read.
struct LeftFile {
    std::string name;
    RecoveryHeader header;
};

// True when the text after the header on `fd` is `text` as a recovery file
// holds it.
bool SameText(int fd, const Buffer& text, unsigned long long size) {
    if (RecoveryBufferText(text).Size() != size)
        return false;
    std::vector<char> block(1 << 16);
    size_t used = 0;
    size_t at = 0;
    auto next = [&](char& c) {
        if (at == used) {
            ssize_t got;
            do {
                got = read(fd, block.data(), block.size());
            } while (got < 0 && errno == EINTR);
            if (got <= 0)
                return false;
            used = static_cast<size_t>(got);
            at = 0;
        }
        c = block[at++];
        return true;
    };
    auto same = [&](const char* bytes, size_t length) {
        char c = 0;
        for (size_t i = 0; i < length; ++i)
            if (!next(c) || c != bytes[i])
                return false;
        return true;
    };
    for (uint32_t line = 0; line < text.GetCount(); ++line) {
        const std::string_view bytes = text.GetLineText(line);
        const int end = text.GetLineEnd(line);
        if (!same(bytes.data(), bytes.size()))
            return false;
        if (end == LineEndCRLF && !same("\r\n", 2))
            return false;
        if (end != LineEndNone && end != LineEndCRLF && !same("\n", 1))
            return false;
    }
    return true;
}

// Reads the text after the header on `fd` as the text's new contents (as in
// memory: no conversion, no code page); the text is untouched when that
// fails. Its name, code page and flags stay; it is then modified.
void ReadRecoveredText(int fd, Buffer& text) {
    Buffer recovered;
    recovered.AppendParagraph(Paragraph());
    recovered.SetConvert(false);
    InputStream stream(fd);
    recovered.Read(stream);
    const std::string name = NameOf(text);
    const bool convert = text.GetConvert();
    const int page = text.GetCodePage();
    const int lineEnd = text.GetDefaultLineEnd();
    text = std::move(recovered);
    text.SetName(name.c_str());
    text.SetConvert(convert);
    text.SetCodePage(page);
    text.SetDefaultLineEnd(lineEnd);
    text.SetModified(1);
}

// Removes the files of a buffer's entry. A write still running for it is
// ended first; one that has just finished has made its file already.
void RemoveFiles(RecoveryState& state, const EditorBuffer* buffer, RecoveryState::Entry& entry) {
    const bool writing = state.writing == buffer;
    if (writing) {
        state.writer.Cancel();
        state.writing = nullptr;
    }
    if ((entry.onDisk || writing) && !entry.name.empty())
        unlink((state.directory + "/" + entry.name).c_str());
    if (!entry.oldName.empty())
        unlink((state.directory + "/" + entry.oldName).c_str());
    entry.onDisk = false;
    entry.oldName.clear();
}

}  // namespace

unsigned long long RecoveryBufferText::Size() const noexcept {
    unsigned long long size = 0;
    // Lines are looked at without making their records: nothing here may
    // allocate.
    for (uint32_t line = 0; line < text_.GetCount(); ++line) {
        const int end = text_.GetLineEnd(line);
        size += text_.GetLineText(line).size() + (end == LineEndNone ? 0 : end == LineEndCRLF ? 2 : 1);
    }
    return size;
}

bool RecoveryBufferText::WriteTo(RecoveryOutput& out) const noexcept {
    for (uint32_t line = 0; line < text_.GetCount(); ++line) {
        const std::string_view bytes = text_.GetLineText(line);
        const int end = text_.GetLineEnd(line);
        if (!out.Put(bytes.data(), bytes.size()) || (end == LineEndCRLF && !out.Put("\r\n", 2)) ||
            (end != LineEndNone && end != LineEndCRLF && !out.Put("\n", 1)))
            return false;
    }
    return true;
}

void Editor::UseRecoveryFiles(bool on) {
    recoveryFilesOn = on;
}

void Editor::StartRecovery() {
    if (!recoveryFilesOn || settings_.recoveryInterval_ <= 0)
        return;
    const std::string directory = RecoveryDirectory();
    if (directory.empty())
        return;
    recovery_ = std::make_unique<RecoveryState>();
    recovery_->directory = directory;
    recovery_->interval = settings_.recoveryInterval_;
    recovery_->changes = Paragraph::ChangeCount();
    std::vector<std::string> names;
    int error = 0;
    // A state directory that is not one holds no recovery files: a write
    // tells why it cannot make any, should one be needed.
    if (!ListRecoveryFiles(directory, names, error) && error != ENOTDIR) {
        ReportRecoveryFailure("Cannot read recovery files", error);
    }
    // Stale files go: a temporary whose writer is gone, a text written more
    // than 30 days ago. A file of an editor that still runs is its own.
    const long long now = std::time(nullptr);
    for (const std::string& name : names) {
        const long long process = RecoveryNameProcess(name);
        if (process != getpid() && ProcessIsLiveEditor(process))
            continue;
        const std::string path = directory + "/" + name;
        if (IsRecoveryTemporary(name)) {
            unlink(path.c_str());
            continue;
        }
        UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
        RecoveryHeader header;
        if (fd.Get() >= 0 && ReadRecoveryHeader(fd.Get(), header) && now - header.written > StaleSeconds)
            unlink(path.c_str());
    }
}

void Editor::ReportRecoveryFailure(const char* what, int error) {
    if (!recovery_ || !recovery_->reported.insert(error).second)
        return;  // told once for each reason
    try {
        recovery_->message = std::string(what) + ": " + std::strerror(error) + ".";
    } catch (const std::bad_alloc&) {
    }
}

// A name of this process for `path` that no file has yet: one left by an
// earlier process of the same id is never overwritten.
static std::string FreshName(RecoveryState& state, const std::string& path) {
    for (;;) {
        std::string name = RecoveryFileName(path, getpid(), state.nextSerial++);
        struct stat info;
        // Taken only when a file is seen: a directory that cannot be looked
        // into makes the write itself fail, with its reason.
        if (lstat((state.directory + "/" + name).c_str(), &info) != 0)
            return name;
    }
}

// The files an editor that is gone left for `path` (empty: unnamed texts),
// newest first. Files of this editor's own documents are not among them.
static std::vector<LeftFile> LeftFiles(const RecoveryState& state, const std::string& path) {
    std::vector<LeftFile> found;
    std::vector<std::string> names;
    int error = 0;
    if (!ListRecoveryFiles(state.directory, names, error))
        return found;
    const std::string prefix = RecoveryNamePrefix(path);
    for (const std::string& name : names) {
        if (IsRecoveryTemporary(name) || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool own = false;
        for (const auto& [buffer, entry] : state.entries)
            own = own || entry.name == name || entry.oldName == name;
        const long long process = RecoveryNameProcess(name);
        if (own || (process != getpid() && ProcessIsLiveEditor(process)))
            continue;
        UniqueFd fd(open((state.directory + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
        LeftFile left{name, {}};
        if (fd.Get() >= 0 && ReadRecoveryHeader(fd.Get(), left.header) && left.header.path == path)
            found.push_back(std::move(left));
    }
    std::sort(found.begin(), found.end(),
              [](const LeftFile& a, const LeftFile& b) { return a.header.written > b.header.written; });
    return found;
}

void Editor::OfferRecovery(int place) {
    if (!recovery_)
        return;
    EditorBuffer& buffer = *ring_[place];
    Buffer& text = buffer.GetText();
    const std::string path = NameOf(text);
    // A document opened only to be read is not to be changed by a question.
    if (path.empty() || buffer.IsReadOnly())
        return;
    for (const LeftFile& left : LeftFiles(*recovery_, path)) {
        const std::string file = recovery_->directory + "/" + left.name;
        UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
        RecoveryHeader header;
        if (fd.Get() < 0 || !ReadRecoveryHeader(fd.Get(), header))
            continue;
        if (SameText(fd.Get(), text, header.textSize)) {
            // The file holds that text already: nothing would be recovered.
            unlink(file.c_str());
            continue;
        }
        const std::string question = "Recovery data from " + ShownTime(header.written) + " found. Recover [ynd]?";
        const unsigned char answer = AskChoice(question.c_str(), "ynYNdD");
        if (answer == 'd' || answer == 'D') {
            unlink(file.c_str());
        } else if (answer == 'y' || answer == 'Y') {
            if (!ReadRecoveryHeader(fd.Get(), header))
                return;
            try {
                ReadRecoveredText(fd.Get(), text);
            } catch (const FileException&) {
                ShowMessage("Cannot read the recovery data.");
                return;
            }
            // The text is based on the file as it was then: when it has
            // changed since, the user is told and a save asks first.
            DiskState then = DiskState::Of(path.c_str());
            if (header.fileExisted) {
                then.size = static_cast<off_t>(header.fileSize);
                then.modified.tv_sec = static_cast<time_t>(header.fileSeconds);
                then.modified.tv_nsec = header.fileNanoseconds;
            } else {
                then = DiskState();
            }
            buffer.NoteDiskState(then);
            // The file becomes this buffer's own: it holds the text now in it.
            RecoveryState::Entry& entry = recovery_->entries[&buffer];
            entry.name = FreshName(*recovery_, path);
            const std::string own = recovery_->directory + "/" + entry.name;
            entry.onDisk = rename(file.c_str(), own.c_str()) == 0;
            entry.lastWrite = std::time(nullptr);
            if (!entry.onDisk) {
                entry.name.clear();
                entry.serial = 1;
                entry.since = entry.lastWrite;
            }
        }
        // n (or Esc) keeps the file for another time.
        return;
    }
}

void Editor::RecoverUnnamedTexts() {
    if (!recovery_)
        return;
    for (const LeftFile& left : LeftFiles(*recovery_, std::string())) {
        const std::string file = recovery_->directory + "/" + left.name;
        UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
        RecoveryHeader header;
        if (fd.Get() < 0 || !ReadRecoveryHeader(fd.Get(), header))
            continue;
        if (header.textSize == 0) {
            unlink(file.c_str());  // nothing to recover
            continue;
        }
        const int place = CreateBuffer(false);
        EditorBuffer& buffer = *ring_[place];
        try {
            buffer.GetText().SetName("");
            ReadRecoveredText(fd.Get(), buffer.GetText());
        } catch (const FileException&) {
            RemoveBuffer(place);
            continue;
        }
        RecoveryState::Entry& entry = recovery_->entries[&buffer];
        entry.name = FreshName(*recovery_, "");
        entry.onDisk = rename(file.c_str(), (recovery_->directory + "/" + entry.name).c_str()) == 0;
        entry.lastWrite = std::time(nullptr);
        if (!entry.onDisk) {
            entry.name.clear();
            entry.serial = 1;
            entry.since = entry.lastWrite;
        }
        startNote_ = "Recovered text of an unnamed buffer from " + ShownTime(header.written) + ".";
    }
}

void Editor::ForgetRecovery(const EditorBuffer* buffer) {
    if (!recovery_ || buffer == nullptr)
        return;
    RecoveryState& state = *recovery_;
    if (state.lastCurrent == buffer)
        state.lastCurrent = nullptr;
    const auto found = state.entries.find(buffer);
    if (found == state.entries.end())
        return;
    RemoveFiles(state, buffer, found->second);
    state.entries.erase(found);
}

void Editor::RemoveRecoveryFiles() {
    if (!recovery_)
        return;
    RecoveryState& state = *recovery_;
    for (auto& [buffer, entry] : state.entries)
        RemoveFiles(state, buffer, entry);
    state.writer.Cancel();
    state.writing = nullptr;
    state.entries.clear();
}

void Editor::StartRecoveryWrite(EditorBuffer& buffer) {
    RecoveryState& state = *recovery_;
    RecoveryState::Entry& entry = state.entries[&buffer];
    const Buffer& text = buffer.GetText();
    const std::string path = NameOf(text);
    const time_t now = std::time(nullptr);
    entry.lastWrite = now;
    // The name follows the document's: an unnamed text written to a file
    // is then that file's.
    std::string name = entry.name;
    if (name.empty() || name.compare(0, RecoveryNamePrefix(path).size(), RecoveryNamePrefix(path)) != 0)
        name = FreshName(state, path);
    RecoveryHeader header;
    header.path = path;
    const DiskState disk = DiskState::Of(path.c_str());
    header.fileExisted = disk.exists;
    header.fileSize = disk.size;
    header.fileSeconds = disk.modified.tv_sec;
    header.fileNanoseconds = disk.modified.tv_nsec;
    header.written = now;
    header.process = getpid();
    header.codePage = text.GetCodePage();
    MakeDirectories(state.directory, 0700);
    const RecoveryBufferText source(text);
    if (!state.writer.Start(state.directory, name, FormatRecoveryHeader(header), source)) {
        ReportRecoveryFailure("Cannot write recovery file", errno);
        return;
    }
    state.writing = &buffer;
    state.writingSerial = entry.serial;
    if (name != entry.name) {
        // The file of the old name goes once the new one is written.
        if (entry.onDisk)
            entry.oldName = entry.name;
        entry.name = name;
        entry.onDisk = false;
    }
}

void Editor::CheckRecovery() {
    if (!recovery_)
        return;
    RecoveryState& state = *recovery_;
    // A finished write.
    const RecoveryWriter::State written = state.writer.Poll();
    if ((written == RecoveryWriter::State::Done || written == RecoveryWriter::State::Failed) &&
        state.writing != nullptr) {
        RecoveryState::Entry& entry = state.entries[state.writing];
        if (written == RecoveryWriter::State::Done) {
            entry.onDisk = true;
            entry.writtenSerial = state.writingSerial;
            if (!entry.oldName.empty()) {
                unlink((state.directory + "/" + entry.oldName).c_str());
                entry.oldName.clear();
            }
        } else if (state.writer.Error() != EINTR) {
            ReportRecoveryFailure("Cannot write recovery file", state.writer.Error());
        }
        state.writing = nullptr;
    }
    // Which buffer changed since the last look: the one shown then or now.
    EditorBuffer* current = current_ > 0 && current_ < BufferCount() ? ring_[current_].get() : nullptr;
    auto mark = [&](const EditorBuffer* buffer) {
        if (buffer == nullptr)
            return;
        RecoveryState::Entry& entry = state.entries[buffer];
        if (entry.serial == entry.writtenSerial)
            entry.since = std::time(nullptr);
        ++entry.serial;
    };
    const uint64_t changes = Paragraph::ChangeCount();
    if (changes != state.changes) {
        mark(state.lastCurrent);
        if (current != state.lastCurrent)
            mark(current);
    } else if (current != nullptr && current == state.lastCurrent &&
               (current->GetText().GetCount() != state.lastLines ||
                current->GetText().IsModified() != state.lastModified)) {
        mark(current);
    }
    state.changes = changes;
    state.lastCurrent = current;
    state.lastLines = current != nullptr ? current->GetText().GetCount() : 0;
    state.lastModified = current != nullptr ? current->GetText().IsModified() : 0;

    // Documents back as saved lose their files; the longest waiting of the
    // others is written next.
    const time_t now = std::time(nullptr);
    EditorBuffer* due = nullptr;
    time_t dueSince = 0;
    for (int place = 1; place < BufferCount(); ++place) {
        EditorBuffer* buffer = ring_[place].get();
        if (buffer == nullptr || !IsDocument(buffer->GetText()))
            continue;
        const auto found = state.entries.find(buffer);
        if (found == state.entries.end())
            continue;
        RecoveryState::Entry& entry = found->second;
        if (!buffer->GetText().IsModified()) {
            RemoveFiles(state, buffer, entry);
            state.entries.erase(found);
            continue;
        }
        if (entry.serial == entry.writtenSerial || state.writing == buffer)
            continue;
        const time_t base = entry.lastWrite != 0 ? entry.lastWrite : entry.since;
        if (now - base >= state.interval && (due == nullptr || base < dueSince)) {
            due = buffer;
            dueSince = base;
        }
    }
    if (due != nullptr && !state.writer.Running())
        StartRecoveryWrite(*due);

    if (!state.message.empty() && waitingForKey_) {
        ShowMessage("%s", state.message.c_str());
        state.message.clear();
        if (Terminal* terminal = GetTerminal())
            terminal->Flush();
    }
}
