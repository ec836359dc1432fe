// The dump a crash signal's handler makes: it runs on a process that may be
// broken anywhere, so it reads the line records as they are, writes with
// system calls only and keeps its report in static storage.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "editor/Editor.h"

namespace {

// Dumps the modified documents of the armed editor and tells afterwards how each went.
// ArmCrashDump publishes the editor through an atomic pointer; DumpForCrash takes it, walks the
// buffers and fills the static entries and both counters. ReportCrashDump reads only those, so it
// must run after the dump but needs no editor.
constexpr int ReportedDumps = 16;

struct CrashDump {
    bool ok;
    char document[PATH_MAX];
    char file[PATH_MAX + 16];
};

std::atomic<Editor*> armedEditor{nullptr};
CrashDump dumps[ReportedDumps];
// Goes on counting past ReportedDumps, so it must be capped before it indexes dumps.
int tried = 0;
int dumped = 0;

void Put(int fd, const char* text, size_t size) noexcept {
    while (size > 0) {
        // A write may take only part of the text, and the loop sends the rest; an error or a zero
        // result drops what is left.
        ssize_t n = write(fd, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

void Put(int fd, const char* text) noexcept {
    Put(fd, text, std::strlen(text));
}

// A name as it may reach the terminal: control bytes become "?".
void PutName(int fd, const char* name) noexcept {
    char shown[256];
    size_t used = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        shown[used++] = *p < 0x20 || *p == 0x7f || (*p >= 0x80 && *p < 0xa0) ? '?' : static_cast<char>(*p);
        if (used == sizeof shown) {
            Put(fd, shown, used);
            used = 0;
        }
    }
    Put(fd, shown, used);
}

void PutNumber(int fd, int number) noexcept {
    char digits[12];
    int count = 0;
    // Digits come lowest first, 120 as 0, 2, 1, and are reversed below; testing at the end lets 0
    // print a digit.
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    char out[12];
    for (int i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    Put(fd, out, static_cast<size_t>(count));
}

}  // namespace

void Editor::ArmCrashDump(Editor* editor) {
    armedEditor.store(editor);
}

void Editor::DumpForCrash() noexcept {
    // Taking the pointer out makes a further call return at once until an editor is armed again.
    Editor* editor = armedEditor.exchange(nullptr);
    if (editor == nullptr)
        return;
    const size_t count = editor->ring_.size();
    // Place 0 is the buffer list, not a document.
    for (size_t place = 1; place < count; ++place) {
        const EditorBuffer* buffer = editor->ring_[place].get();
        if (buffer == nullptr)
            continue;
        const Buffer& text = buffer->GetText();
        const char* name = text.GetName() != nullptr ? text.GetName() : "";
        if (!text.IsModified() || std::strcmp(name, "<help>") == 0)
            continue;
        CrashDump scratch;
        // From the 17th document on the dump is still made and counted, but its names go to
        // scratch and are not listed.
        CrashDump& entry = tried < ReportedDumps ? dumps[tried] : scratch;
        entry.ok = text.DumpInSignal(entry.file, sizeof entry.file);
        size_t length = std::strlen(name);
        if (length >= sizeof entry.document)
            length = sizeof entry.document - 1;
        std::memcpy(entry.document, name, length);
        entry.document[length] = '\0';
        ++tried;
        dumped += entry.ok;
    }
}

void Editor::ReportCrashDump(int fd) noexcept {
    if (tried == 0)
        return;
    // With 18 tried and 17 dumped, 16 are listed and the last line still says 17 of 18.
    const int listed = tried < ReportedDumps ? tried : ReportedDumps;
    for (int i = 0; i < listed; ++i) {
        if (dumps[i].ok) {
            Put(fd, "Dumped '");
            PutName(fd, dumps[i].document);
            Put(fd, "' to '");
            PutName(fd, dumps[i].file);
            Put(fd, "'.\n");
        } else {
            Put(fd, "Could not dump '");
            PutName(fd, dumps[i].document);
            Put(fd, "'.\n");
        }
    }
    PutNumber(fd, dumped);
    Put(fd, " of ");
    PutNumber(fd, tried);
    Put(fd, " modified documents dumped.\n");
}
