// A text read with Buffer::Read (from a regular file or from a pipe, in one
// or two reads), then changed by a run of random edits. Written straight
// after the read, the text must be the bytes read. A plain model of the lines
// (their bytes and their line ends) follows every step and the buffer must
// agree with it after each one; copies, searches and a write followed by a
// fresh read must agree as well.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/Utf8.h"
#include "text/Buffer.h"
#include "text/ByteStream.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"

namespace {

struct Line {
    std::string text;
    int lineEnd = LineEndNone;
};
using Model = std::vector<Line>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "BufferFuzz: %s\n", what);
    std::abort();
}

std::string TextOf(const Paragraph& p) {
    return p.GetLength() == 0 ? std::string() : std::string(p.Data(), p.GetLength());
}

void Check(const Buffer& buffer, const Model& model, const char* step) {
    if (buffer.GetCount() != model.size()) {
        std::fprintf(stderr, "after %s: %u lines, the model has %zu\n", step, buffer.GetCount(), model.size());
        Fail("line count differs");
    }
    // Looked at without making records, so that lines read and not yet
    // asked for stay as they are between the steps.
    for (uint32_t i = 0; i < buffer.GetCount(); ++i) {
        if (buffer.GetLineText(i) != model[i].text || buffer.GetLineEnd(i) != model[i].lineEnd) {
            std::fprintf(stderr, "after %s: line %u differs\n", step, i);
            Fail("line differs");
        }
    }
}

// Check, through the lines' paragraphs.
void CheckParagraphs(const Buffer& buffer, const Model& model, const char* step) {
    Check(buffer, model, step);
    for (uint32_t i = 0; i < buffer.GetCount(); ++i) {
        const Paragraph& p = buffer.GetParagraph(i);
        if (TextOf(p) != model[i].text || p.GetLineEnd() != model[i].lineEnd) {
            std::fprintf(stderr, "after %s: paragraph %u differs\n", step, i);
            Fail("paragraph differs");
        }
    }
}

// Appends bytes as AppendText (`read` false) and Read do: each LF ends the
// last line and starts a new one; Read takes a CR right before the LF into
// the line end, AppendText keeps it as text. AppendText gives an empty text
// its first line even for no bytes at all; Read only when something was read.
void ModelAppend(Model& model, const std::string& bytes, bool read, bool ensureLine = false) {
    if (ensureLine && model.empty())
        model.push_back({});
    for (char c : bytes) {
        if (model.empty())
            model.push_back({});
        if (c == '\n') {
            Line& last = model.back();
            last.lineEnd = LineEndLF;
            if (read && !last.text.empty() && last.text.back() == '\r') {
                last.text.pop_back();
                last.lineEnd = LineEndCRLF;
            }
            model.push_back({});
        } else {
            model.back().text += c;
        }
    }
}

// The line end a split gives the first half: the first terminated line's,
// else the default.
int ModelNewLineEnd(const Model& model, int defaultLineEnd) {
    for (const Line& line : model) {
        if (line.lineEnd != LineEndNone)
            return line.lineEnd;
    }
    return defaultLineEnd;
}

// The text's size, which the edits keep small: inserting a text into itself
// doubles it.
size_t SizeOf(const Model& model) {
    size_t size = 0;
    for (const Line& line : model)
        size += line.text.size() + 1;
    return size;
}

// A descriptor from which `bytes` can be read: a regular file in memory, or
// a pipe that already holds them (when they are short enough to fit).
int SourceOf(const std::string& bytes, bool pipeSource) {
    int fd = -1;
    if (pipeSource && bytes.size() <= 16384) {
        int fds[2];
        if (pipe(fds) != 0)
            Fail("pipe");
        if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            Fail("write to the pipe");
        close(fds[1]);
        fd = fds[0];
    } else {
        fd = memfd_create("text", 0);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            Fail("memfd");
        lseek(fd, 0, SEEK_SET);
    }
    return fd;
}

void ReadInto(Buffer& buffer, const std::string& bytes, bool pipeSource) {
    int fd = SourceOf(bytes, pipeSource);
    {
        InputStream stream(fd);
        buffer.Read(stream);
    }
    close(fd);
}

// What Write must produce for the model.
std::string Serialized(const Model& model) {
    std::string out;
    for (const Line& line : model) {
        out += line.text;
        if (line.lineEnd == LineEndCRLF)
            out += "\r\n";
        else if (line.lineEnd == LineEndLF)
            out += "\n";
    }
    return out;
}

std::string Written(Buffer& buffer) {
    int fd = memfd_create("out", 0);
    if (fd < 0)
        Fail("memfd");
    {
        OutputStream stream(fd);
        buffer.Write(stream);
    }
    std::string out;
    lseek(fd, 0, SEEK_SET);
    char block[4096];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0)
        out.append(block, static_cast<size_t>(got));
    close(fd);
    return out;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameBytes(const std::string& a, size_t at, const std::string& pattern, bool caseSensitive) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        char x = a[at + i];
        char y = pattern[i];
        if (caseSensitive ? x != y : Lower(x) != Lower(y))
            return false;
    }
    return true;
}

bool ModelFind(const Model& model, const std::string& pattern, uint32_t line, uint32_t start, bool caseSensitive,
               uint32_t& foundLine, uint32_t& foundIndex) {
    for (size_t l = line; l < model.size(); ++l) {
        const std::string& text = model[l].text;
        for (size_t at = l == line ? start : 0; at + pattern.size() <= text.size(); ++at) {
            if (SameBytes(text, at, pattern, caseSensitive)) {
                foundLine = static_cast<uint32_t>(l);
                foundIndex = static_cast<uint32_t>(at);
                return true;
            }
        }
    }
    return false;
}

// A byte for the text: never a line feed, which only AppendText and Read
// bring in; a CR is an ordinary character.
char TextByte(FuzzedDataProvider& input) {
    char c = input.ConsumeIntegral<char>();
    return c == '\n' ? 'x' : c;
}

std::string TextBytes(FuzzedDataProvider& input, size_t max) {
    std::string text = input.ConsumeRandomLengthString(max);
    for (char& c : text) {
        if (c == '\n')
            c = 'y';
    }
    return text;
}

// Whether every line of the text is valid UTF-8.
bool AllValid(const Buffer& buffer) {
    for (uint32_t i = 0; i < buffer.GetCount(); ++i) {
        const Paragraph& p = buffer.GetParagraph(i);
        if (!utf8::IsValid(p.Data(), p.GetLength()))
            return false;
    }
    return true;
}

// Edits through a Cursor, a whole character at a time: a text that is
// valid UTF-8 stays valid after each, and the cursor stays on a character's
// start.
void CharacterEdits(Buffer& buffer, FuzzedDataProvider& input) {
    if (buffer.IsEmpty())
        return;
    const bool valid = AllValid(buffer);
    static const char* const characters[] = {
        "a", "\xC3\xA9", "\xCC\x81", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xE2\x80\x8D", "\t", " "};
    Cursor cursor(buffer);
    cursor.SetTabs(input.ConsumeIntegralInRange<uint32_t>(1, 8), input.ConsumeBool());
    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
        const int op = input.ConsumeIntegralInRange(0, 6);
        switch (op) {
        case 0: cursor.MoveRight(); break;
        case 1: cursor.MoveLeft(); break;
        case 2: cursor.DeleteChar(); break;
        case 3: cursor.InsertCharacter(characters[input.ConsumeIntegralInRange(0, 7)]); break;
        case 4: cursor.ReplaceCharacter(characters[input.ConsumeIntegralInRange(0, 7)]); break;
        case 5: cursor.SplitLine(); break;
        case 6: {
            const uint32_t count = buffer.GetCount();
            cursor.SetPosition(input.ConsumeIntegralInRange<uint32_t>(0, count - 1),
                               input.ConsumeIntegralInRange<uint32_t>(0, 64));
            break;
        }
        }
        if (valid && !AllValid(buffer))
            Fail("a character edit broke valid UTF-8");
        // An edit leaves the cursor where it was (inside a tab's span the
        // column may then be stale); a positioning puts both in step.
        const bool positioned = op == 0 || op == 1 || op == 5 || op == 6;
        if (positioned && cursor.GetIndex() != cursor.ColumnToIndex(cursor.GetLine(), cursor.GetColumn()))
            Fail("the cursor's index and column disagree");
        const Paragraph& p = buffer.GetParagraph(cursor.GetLine());
        if (cursor.GetIndex() < p.GetLength() &&
            utf8::CharacterStart(p.Data(), p.GetLength(), cursor.GetIndex()) != cursor.GetIndex())
            Fail("the cursor stands inside a character");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool pipeSource = input.ConsumeBool();
    const std::string file = input.ConsumeRandomLengthString(2048);

    const int defaultLineEnd = input.ConsumeBool() ? LineEndCRLF : LineEndLF;

    Buffer buffer;
    buffer.SetDefaultLineEnd(defaultLineEnd);
    Model model;
    ReadInto(buffer, file, pipeSource);
    ModelAppend(model, file, true);
    Check(buffer, model, "Read");
    if ((buffer.IsModified() != 0) != !file.empty())
        Fail("the modified flag after Read");
    if (Written(buffer) != file)
        Fail("Read then Write changed the bytes");

    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
        const uint32_t count = static_cast<uint32_t>(model.size());
        const uint32_t line = count == 0 ? 0 : input.ConsumeIntegralInRange<uint32_t>(0, count - 1);
        const uint32_t length = count == 0 ? 0 : static_cast<uint32_t>(model[line].text.size());
        const char* name = "";
        switch (input.ConsumeIntegralInRange(0, 14)) {
        case 0: {  // InsertChar
            name = "InsertChar";
            if (count == 0)
                break;
            uint32_t index = input.ConsumeIntegralInRange<uint32_t>(0, length);
            char c = TextByte(input);
            buffer.InsertChar(c, line, index);
            model[line].text.insert(index, 1, c);
            break;
        }
        case 1: {  // DeleteChar
            name = "DeleteChar";
            if (length == 0)
                break;
            uint32_t index = input.ConsumeIntegralInRange<uint32_t>(0, length - 1);
            buffer.DeleteChar(line, index);
            model[line].text.erase(index, 1);
            break;
        }
        case 2: {  // SetChar
            name = "SetChar";
            if (length == 0)
                break;
            uint32_t index = input.ConsumeIntegralInRange<uint32_t>(0, length - 1);
            char c = TextByte(input);
            buffer.SetChar(c, line, index);
            model[line].text[index] = c;
            break;
        }
        case 3: {  // SplitParagraph
            name = "SplitParagraph";
            if (count == 0)
                break;
            uint32_t index = input.ConsumeIntegralInRange<uint32_t>(0, length);
            const int lineEnd = ModelNewLineEnd(model, defaultLineEnd);
            buffer.SplitParagraph(line, index);
            Line tail{model[line].text.substr(index), model[line].lineEnd};
            model[line].text.resize(index);
            model[line].lineEnd = lineEnd;
            model.insert(model.begin() + line + 1, tail);
            break;
        }
        case 4: {  // JoinParagraph
            name = "JoinParagraph";
            if (line + 1 >= count)
                break;
            buffer.JoinParagraph(line);
            model[line].text += model[line + 1].text;
            model[line].lineEnd = model[line + 1].lineEnd;
            model.erase(model.begin() + line + 1);
            break;
        }
        case 5: {  // DeleteParagraph
            name = "DeleteParagraph";
            if (count == 0)
                break;
            buffer.DeleteParagraph(line);
            model.erase(model.begin() + line);
            break;
        }
        case 6: {  // InsertParagraph: a copy of one of the buffer's own lines
            name = "InsertParagraph";
            uint32_t at = input.ConsumeIntegralInRange<uint32_t>(0, count);
            if (count == 0) {
                Paragraph fresh;
                fresh.SetText("new", 3);
                buffer.InsertParagraph(fresh, at);
                model.insert(model.begin() + at, Line{"new", LineEndNone});
            } else {
                buffer.InsertParagraph(buffer.GetParagraph(line), at);
                model.insert(model.begin() + at, Line(model[line]));
            }
            break;
        }
        case 7: {  // SetParagraph from another line
            name = "SetParagraph";
            if (count == 0)
                break;
            uint32_t from = input.ConsumeIntegralInRange<uint32_t>(0, count - 1);
            buffer.SetParagraph(buffer.GetParagraph(from), line);
            model[line] = Line(model[from]);
            break;
        }
        case 8: {  // AppendText, line breaks included
            name = "AppendText";
            std::string text = input.ConsumeRandomLengthString(64);
            buffer.AppendText(text.data(), static_cast<uint32_t>(text.size()));
            ModelAppend(model, text, false, true);
            break;
        }
        case 9: {  // InsertBuffer: a piece of the same text or of a new one
            name = "InsertBuffer";
            if (count == 0)
                break;
            uint32_t index = input.ConsumeIntegralInRange<uint32_t>(0, length);
            Buffer source;
            Model sourceModel;
            if (input.ConsumeBool()) {
                std::string text = input.ConsumeRandomLengthString(32);
                source.AppendText(text.data(), static_cast<uint32_t>(text.size()));
                ModelAppend(sourceModel, text, false, true);
            }
            const bool self = sourceModel.empty() && input.ConsumeBool() && SizeOf(model) < 8192;
            if (self)
                sourceModel = model;
            if (sourceModel.empty())
                break;
            buffer.InsertBuffer(self ? buffer : source, line, index);
            Line old = model[line];
            Model result(model.begin(), model.begin() + line);
            Model inserted = sourceModel;
            inserted.front().text = old.text.substr(0, index) + inserted.front().text;
            if (inserted.back().lineEnd != LineEndNone) {
                inserted.push_back(Line{old.text.substr(index), old.lineEnd});
            } else {
                inserted.back().text += old.text.substr(index);
                inserted.back().lineEnd = old.lineEnd;
            }
            result.insert(result.end(), inserted.begin(), inserted.end());
            result.insert(result.end(), model.begin() + line + 1, model.end());
            model = std::move(result);
            break;
        }
        case 10: {  // Replace
            name = "Replace";
            if (count == 0)
                break;
            uint32_t index = input.ConsumeIntegralInRange<uint32_t>(0, length);
            uint32_t m = input.ConsumeIntegralInRange<uint32_t>(0, length - index);
            std::string replacement = TextBytes(input, 16);
            std::string pattern = model[line].text.substr(index, m);
            buffer.Replace(pattern.data(), m, replacement.data(), static_cast<uint32_t>(replacement.size()), line,
                           index);
            model[line].text.replace(index, m, replacement);
            break;
        }
        case 11: {  // Find forward, checked against a plain search
            name = "Find";
            std::string pattern = TextBytes(input, 4);
            if (pattern.empty())
                break;
            uint32_t start = input.ConsumeIntegralInRange<uint32_t>(0, length);
            bool caseSensitive = input.ConsumeBool();
            uint32_t gotLine = 0, gotIndex = 0, wantLine = 0, wantIndex = 0;
            bool got = buffer.Find(pattern.data(), static_cast<uint32_t>(pattern.size()), line, start, true,
                                   caseSensitive, gotLine, gotIndex);
            if (utf8::IsAscii(pattern)) {
                bool want = ModelFind(model, pattern, line, start, caseSensitive, wantLine, wantIndex);
                if (got != want || (got && (gotLine != wantLine || gotIndex != wantIndex)))
                    Fail("Find differs from a plain search");
            } else if (got) {
                // A pattern beyond ASCII matches whole characters: its bytes
                // (folded or not) at a character's start.
                const std::string& text = model[gotLine].text;
                const auto n = static_cast<uint32_t>(text.size());
                if (gotIndex + pattern.size() > text.size() ||
                    (caseSensitive && text.compare(gotIndex, pattern.size(), pattern) != 0) ||
                    utf8::CharacterStart(text.data(), n, gotIndex) != gotIndex)
                    Fail("Find matched no whole characters");
            }
            uint32_t back = input.ConsumeIntegralInRange<uint32_t>(0, length);
            buffer.Find(pattern.data(), static_cast<uint32_t>(pattern.size()), line, back, false, caseSensitive,
                        gotLine, gotIndex);
            break;
        }
        case 12: {  // Read more text onto the end
            name = "Read";
            std::string more = input.ConsumeRandomLengthString(256);
            ReadInto(buffer, more, input.ConsumeBool());
            ModelAppend(model, more, true);
            break;
        }
        case 13: {  // Copies and assignments, self-assignment included
            name = "copy";
            Buffer copy(buffer);
            Check(copy, model, "the copy constructor");
            Buffer moved(std::move(copy));
            Check(moved, model, "the move constructor");
            Buffer& alias = buffer;
            buffer = alias;
            Check(buffer, model, "self-assignment");
            Buffer other;
            other.AppendText("z\n", 2);
            other = moved;
            Check(other, model, "assignment");
            buffer = std::move(other);
            break;
        }
        case 14: {  // Write, then a fresh read of what was written
            name = "Write";
            std::string written = Written(buffer);
            if (written != Serialized(model))
                Fail("Write differs from the model");
            Buffer again;
            ReadInto(again, written, input.ConsumeBool());
            Model reread;
            ModelAppend(reread, written, true);
            Check(again, reread, "reading back what was written");
            break;
        }
        }
        Check(buffer, model, name);
        if (Written(buffer) != Serialized(model))
            Fail("Write differs from the model");
    }
    CheckParagraphs(buffer, model, "the last step");
    CharacterEdits(buffer, input);
    return 0;
}
