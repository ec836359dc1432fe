#pragma once
// An Editor on an 80 by 25 headless screen, with its documents and its INI
// file in a temporary directory of its own. Commands are dispatched as key
// codes; answers to questions are pushed as terminal bytes, which the line
// editors read.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Utf8.h"
#include "console/Console.h"
#include "console/Keyboard.h"
#include "editor/Editor.h"
#include "text/Buffer.h"
#include "text/Paragraph.h"
#include "views/View.h"
#include "support/Files.h"
#include "support/HeadlessConsole.h"
#include "support/ScratchDirectory.h"

namespace editortest {

namespace fs = std::filesystem;

class EditorTest : public ::testing::Test, public ScratchDirectory {
protected:
    EditorTest() : ScratchDirectory("k-editor") {}

    void SetUp() override {
        BuildCharTables();
        ConsoleOpen();
        ini_ = (dir_ / "k.ini").string();
        // Clipboard commands must not reach the user's clipboard or wait for
        // a desktop's helper: only the clipboard file, in the test's directory.
        for (const char* name : kClipboardVariables) {
            const char* value = std::getenv(name);
            savedEnvironment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    }

    void TearDown() override {
        editor_.reset();
        for (const auto& [name, value] : savedEnvironment_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        savedEnvironment_.clear();
    }

    static constexpr const char* kClipboardVariables[] = {"XDG_STATE_HOME", "DISPLAY", "WAYLAND_DISPLAY", "TMUX"};
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    std::string MakeFile(const std::string& name, const std::string& contents) {
        support::WriteFile(PathOf(name), contents);
        return PathOf(name);
    }

    static std::string ReadFile(const std::string& path) { return support::ReadFile(path); }

    void WriteIni(const std::string& text) { support::WriteFile(ini_, text); }

    // Builds the editor (no session restored) and loads the named files,
    // made in the temporary directory with the given contents.
    Editor& Start(std::initializer_list<std::pair<std::string, std::string>> files = {}) {
        editor_ = std::make_unique<Editor>(ini_, false);
        for (const auto& [name, contents] : files) {
            editor_->LoadFile(MakeFile(name, contents).c_str(), false);
        }
        if (editor_->BufferCount() > 1) {
            editor_->GetCurrentBuffer().Activate(true);
        }
        return *editor_;
    }

    int Key(CommandCode code) { return editor_->Dispatch(MakeKey(code)); }

    // Types UTF-8 text, a character key per code point.
    void Type(const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            uint32_t size = 1;
            const char32_t c = utf8::Decode(text.data() + i, text.size() - i, size);
            editor_->Dispatch(MakeCharacterKey(utf8::IsInvalidByte(c) ? utf8::InvalidByteValue(c) : c));
            i += size;
        }
    }

    // Bytes the next question reads from the terminal.
    void Answer(const std::string& bytes) { terminal_.PushBytes(bytes); }

    // The 49-column message field, without trailing blanks.
    std::string Message() const {
        std::string row = terminal_.Row(24).substr(0, 49);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    std::string Row(int y) const {
        std::string row = terminal_.Row(y);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    // The text of a buffer, lines joined with '\n' (a terminated line's end
    // shows as '\n').
    static std::string TextOf(const Buffer& text) {
        std::string result;
        for (uint32_t i = 0; i < text.GetCount(); ++i) {
            const Paragraph& line = text.GetParagraph(i);
            result.append(line.Data() == nullptr ? "" : std::string(line.Data(), line.GetLength()));
            if (line.GetLineEnd() != 0) {
                result += '\n';
            }
        }
        return result;
    }

    std::string CurrentText() { return TextOf(editor_->GetCurrentBuffer().GetText()); }

    // The help buffer's text after the list of keys it begins with (up to
    // the list's empty last line): the help file's text.
    std::string HelpFileText() {
        const std::string text = CurrentText();
        const size_t end = text.find("\n\n");
        return end == std::string::npos ? text : text.substr(end + 2);
    }

    // The view position of the current buffer as "line:column", 0-based.
    std::string Position() {
        uint32_t line = 0;
        uint32_t column = 0;
        editor_->GetCurrentBuffer().GetView().GetPosition(line, column);
        return std::to_string(line) + ":" + std::to_string(column);
    }

    std::string CurrentName() {
        const char* name = editor_->GetCurrentBuffer().GetText().GetName();
        return name == nullptr ? "" : fs::path(name).filename().string();
    }

    support::HeadlessConsole terminal_{80, 25};
    std::string ini_;
    std::unique_ptr<Editor> editor_;
};

}  // namespace editortest
