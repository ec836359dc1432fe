// An INI file from the fuzzer: read it, change keys in it, write it and read
// it back; then load it as the editor's settings and save a session of
// random buffers into it, which a fresh load must restore as it was saved.

#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "config/Ini.h"
#include "config/SessionEditor.h"
#include "config/Settings.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "text/Buffer.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "IniFuzz: %s\n", what);
    std::abort();
}

// Prints a text with every byte outside printable ASCII escaped.
void Show(const char* label, const std::string& text) {
    std::fprintf(stderr, "%s: \"", label);
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\')
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02x", c);
    }
    std::fprintf(stderr, "\"\n");
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// Names and values drawn from a few likely words and random bytes, so that
// the changes meet the keys the file already has.
std::string Word(FuzzedDataProvider& input) {
    static const char* const words[] = {"Editor Settings", "Editor Session", "Tab Width", "File0001", "File0001 Pos",
                                        "Default Buffer",  "Search String",  "a",         "A",        ""};
    if (input.ConsumeBool())
        return words[input.ConsumeIntegralInRange<size_t>(0, std::size(words) - 1)];
    return input.ConsumeRandomLengthString(24);
}

struct Position {
    uint32_t line = 0, column = 0, topLine = 0, leftColumn = 0;
    bool operator==(const Position&) const = default;
};

// The editor as a session sees it: named buffers with positions.
class FakeEditor : public SessionEditor {
public:
    FakeEditor() { Add(nullptr, {}); }
    void ShowMessage(const char* format, ...) override {
        char text[PATH_MAX + 100];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    int LoadFile(const char* path, bool) override { return Add(path, {}); }
    void SetBufferPosition(int index, uint32_t line, uint32_t column, uint32_t topLine, uint32_t leftColumn) override {
        positions_.at(static_cast<size_t>(index)) = {line, column, topLine, leftColumn};
    }
    int BufferCount() const override { return static_cast<int>(buffers_.size()); }
    const Buffer& GetBuffer(int index) const override { return *buffers_.at(static_cast<size_t>(index)); }
    void GetBufferPosition(int index, uint32_t& line, uint32_t& column, uint32_t& topLine,
                           uint32_t& leftColumn) const override {
        const Position& p = positions_.at(static_cast<size_t>(index));
        line = p.line;
        column = p.column;
        topLine = p.topLine;
        leftColumn = p.leftColumn;
    }
    int Add(const char* name, Position position) {
        buffers_.push_back(std::make_unique<Buffer>());
        buffers_.back()->SetName(name);
        positions_.push_back(position);
        return BufferCount() - 1;
    }
    std::string Name(int index) const {
        const char* name = GetBuffer(index).GetName();
        return name != nullptr ? name : "";
    }
    const Position& PositionOf(int index) const { return positions_.at(static_cast<size_t>(index)); }

private:
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::vector<Position> positions_;
};

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// True when the text uses one line end throughout and holds no other
// carriage return: only such a text is kept exactly by a read.
bool OneLineEnd(const std::string& text) {
    size_t lf = 0, cr = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        lf += text[i] == '\n';
        cr += text[i] == '\r';
        crlf += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    }
    return cr == 0 || (cr == crlf && crlf == lf);
}

void FuzzIniFile(FuzzedDataProvider& input, const std::string& text) {
    IniFile ini;
    ini.SetText(text);
    if (text.find('\r') == std::string::npos && ini.GetText() != text)
        Fail("a file without carriage returns did not read back as it was");
    // A file that uses CR LF throughout reads back as it was too. (Stray
    // carriage returns in a file of another line end are not kept exactly.)
    if (text.find('\n') != std::string::npos) {
        std::string crlf;
        for (char c : text) {
            if (c == '\r')
                continue;
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        IniFile windows;
        windows.SetText(crlf);
        if (windows.GetText() != crlf)
            Fail("a CR LF file did not read back as it was");
    }

    struct Entry {
        std::string section, key, value;
    };
    std::vector<Entry> set;
    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        std::string section = Word(input);
        std::string key = Word(input);
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
        case 1: {
            std::string value = input.ConsumeRandomLengthString(40);
            // A bystander key keeps its value unless it is the one being set.
            std::string otherSection = Word(input);
            std::string otherKey = Word(input);
            std::optional<std::string> before = ini.GetString(otherSection, otherKey);
            if (ini.SetString(section, key, value)) {
                if (ini.GetString(section, key) != value)
                    Fail("a key set does not read back");
                if (!(SameName(section, otherSection) && SameName(key, otherKey)) &&
                    ini.GetString(otherSection, otherKey) != before)
                    Fail("setting a key changed another one");
                std::erase_if(set,
                              [&](const Entry& e) { return SameName(e.section, section) && SameName(e.key, key); });
                set.push_back({section, key, value});
            }
            break;
        }
        case 2:
            if (ini.DeleteKey(section, key))
                std::erase_if(set,
                              [&](const Entry& e) { return SameName(e.section, section) && SameName(e.key, key); });
            break;
        case 3:
            if (ini.DeleteSection(section))
                std::erase_if(set, [&](const Entry& e) { return SameName(e.section, section); });
            break;
        }
    }

    // What was set, and not deleted since, survives a write and a read.
    if (!ini.Save("fuzz.ini"))
        Fail("Save failed");
    IniFile loaded;
    if (!loaded.Load("fuzz.ini"))
        Fail("Load failed");
    if (OneLineEnd(ini.GetText()) && loaded.GetText() != ini.GetText()) {
        Show("written", ini.GetText());
        Show("read back", loaded.GetText());
        Fail("the file written does not read back as its text");
    }
    for (const Entry& e : set) {
        std::optional<std::string> value = loaded.GetString(e.section, e.key);
        // A later deletion of a duplicate may uncover an older entry; only a
        // key that is still present must hold the value set.
        if (value && *value != e.value && ini.GetString(e.section, e.key) == e.value)
            Fail("a key set was lost in the file");
    }
}

void FuzzSession(FuzzedDataProvider& input, const std::string& text) {
    WriteFile("k.ini", text);
    Settings settings;
    try {
        settings.Load("k.ini");
    } catch (const InvalidParamException&) {
        if (settings.tabWidth_ >= 1 && settings.tabWidth_ <= 80)
            Fail("a tab width in range was refused");
        return;
    }
    if (settings.tabWidth_ < 1 || settings.tabWidth_ > 80)
        Fail("a tab width out of range was accepted");
    if (settings.searchString_.size() >= Settings::SearchStringSize ||
        settings.translateString_.size() >= Settings::SearchStringSize || settings.helpFile_.size() >= PATH_MAX)
        Fail("a string longer than its area");

    FakeEditor saved;
    const int buffers = input.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < buffers; ++i) {
        std::string name = input.ConsumeRandomLengthString(40);
        name = name.substr(0, name.find('\0'));
        Position p{input.ConsumeIntegralInRange<uint32_t>(0, 99999999), input.ConsumeIntegral<uint16_t>(),
                   input.ConsumeIntegral<uint16_t>(), input.ConsumeIntegral<uint16_t>()};
        saved.Add(name.c_str(), p);
    }
    settings.defaultBuffer_ = input.ConsumeIntegralInRange(0, buffers);
    settings.searchString_ = input.ConsumeRandomLengthString(80);
    settings.SaveSession(saved);
    settings.Save();

    Settings reread;
    reread.Load("k.ini");
    FakeEditor restored;
    reread.RestoreSession(restored);
    // Every buffer up to the first one whose name cannot be stored (empty,
    // or holding a line break) comes back with its position.
    int expected = 1;
    while (expected < saved.BufferCount()) {
        std::string name = saved.Name(expected);
        if (name.empty() || name.find_first_of("\r\n") != std::string::npos)
            break;
        ++expected;
    }
    if (restored.BufferCount() < expected)
        Fail("a saved buffer was not restored");
    for (int i = 1; i < expected; ++i) {
        std::string full;
        if (FullPathName(saved.Name(i), full) == 0)
            full = saved.Name(i);
        if (restored.Name(i) != full)
            Fail("a restored name differs from the saved one");
        if (!(restored.PositionOf(i) == saved.PositionOf(i)))
            Fail("a restored position differs from the saved one");
    }
    if (reread.defaultBuffer_ != (settings.defaultBuffer_ == 0 ? 1 : settings.defaultBuffer_))
        Fail("the default buffer differs");
    if (settings.searchString_.find_first_of("\r\n") == std::string::npos &&
        reread.searchString_ != settings.searchString_)
        Fail("the search string differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string text = input.ConsumeRandomLengthString(4096);
    if (input.ConsumeBool())
        FuzzIniFile(input, text);
    else
        FuzzSession(input, text);
    return 0;
}
