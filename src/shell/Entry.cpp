#include "shell/Entry.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "config/Ini.h"
#include "config/Settings.h"
#include "console/Console.h"
#include "console/Terminal.h"
#include "editor/Editor.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "platform/PrintableText.h"
#include "shell/Signals.h"
#include "shell/Usage.h"
#include "text/Paragraph.h"

namespace {

constexpr size_t MaxPathLength = PATH_MAX - 1;

bool IsUsableIniName(const char* value) {
    return value != nullptr && *value != '\0' && std::strlen(value) <= MaxPathLength && FileExists(value);
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The redirected standard input is kept on a descriptor of its own and the
// controlling terminal becomes standard input, so that the keyboard still
// reaches the editor. Returns false after printing the reason.
bool TakeRedirectedInput(int& inputFd) {
    inputFd = -1;
    if (isatty(STDIN_FILENO)) {
        return true;
    }
    inputFd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);  // -1 when standard input is closed
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) {
        std::fputs("Cannot open standard input.\n", stderr);
        return false;
    }
    if (tty != STDIN_FILENO) {
        if (dup2(tty, STDIN_FILENO) < 0) {
            std::fputs("Cannot set standard input.\n", stderr);
            close(tty);
            return false;
        }
        close(tty);
    }
    return true;
}

// An argument as it may be printed on standard error.
std::string Printable(const std::string& text) {
    return PrintableText(text);
}
// The line printed for an error of the editor's types that reached the entry.
std::string ErrorLine(const Exception& error) {
    return std::string(error.Kind()) + ": " + Printable(error.GetText()) + "\n";
}

// Destroys the editor, which writes the session unless told not to; the INI
// file's folder is made first when it does not exist yet.
void FinishEditor(std::unique_ptr<Editor>& editor, const std::string& iniPath) {
    Editor::ArmCrashDump(nullptr);
    if (!editor) {
        return;
    }
    if (editor->GetSaveSettings()) {
        MakeParentDirectories(iniPath);
    }
    editor.reset();
}

// The editor's screen on the terminal, begun when the guard is made. Restore
// (at the latest the guard's end, however the entry is left) gives back the
// screen as it was, the window title and the terminal's own modes.
class ScreenGuard {
public:
    ScreenGuard() : savedTitle_(GetTerminal() != nullptr ? GetTerminal()->GetTitle() : std::string()) { BeginScreen(); }
    ~ScreenGuard() {
        try {
            Restore();
        } catch (...) {
            // Nothing more can be done for the terminal while leaving.
        }
    }
    ScreenGuard(const ScreenGuard&) = delete;
    ScreenGuard& operator=(const ScreenGuard&) = delete;

    void Restore() {
        if (restored_) {
            return;
        }
        restored_ = true;
        EndScreen();
        if (!savedTitle_.empty()) {
            SetTitle(savedTitle_);
        }
        ConsoleShutdown();
    }

private:
    std::string savedTitle_;  // empty when the terminal did not tell it
    bool restored_ = false;
};

// The files an argument names: the argument itself when a file (or a
// link) of that name exists, even if it looks like a pattern ("a[1].txt");
// otherwise what it matches as a wildcard pattern; none when nothing matches.
std::optional<std::vector<std::string>> NamesOfArgument(const std::string& argument) {
    if (NameIsTaken(argument)) {
        return std::vector<std::string>{argument};
    }
    return ExpandWildcards(argument);
}

}  // namespace

std::string ChooseIniPath(const EnvironmentLookup& environment, const std::string& programDirectory) {
    // A shell cannot export a name with a dot, hence the second spelling.
    const char* named = environment("TOVEK.INI");
    if (named == nullptr) {
        named = environment("TOVEK_INI");
    }
    if (IsUsableIniName(named)) {
        return named;
    }
    // The INI file beside the program only when it is there and the user's
    // own (a portable personal copy): a shared copy's directory, even one
    // root may write, never gets the user's session.
    if (!programDirectory.empty()) {
        std::string beside = programDirectory + "k.ini";
        struct stat info;
        if (FileExists(beside) && stat(beside.c_str(), &info) == 0 && info.st_uid == geteuid()) {
            return beside;
        }
    }
    // An installed program in a system directory keeps its INI file with the
    // user's configuration.
    std::string configuration;
    const char* xdg = environment("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        configuration = xdg;
    } else {
        const char* home = environment("HOME");
        configuration = std::string(home != nullptr ? home : "") + "/.config";
    }
    if (configuration.empty() || configuration.back() != '/') {
        configuration += '/';
    }
    return configuration + "k/k.ini";
}

bool MakeParentDirectories(const std::string& path) {
    return MakeDirectories(DirectoryOf(path), 0777);
}

bool IsOptionArgument(const char* argument) {
    return argument[0] == '-';
}

int CountFileArguments(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (!IsOptionArgument(argv[i])) {
            ++count;
        }
    }
    return count;
}

std::vector<std::string> LoadDocuments(Editor& editor, int argc, char** argv, int inputFd) {
    std::vector<std::string> invalidOptions;
    LoadDocuments(editor, argc, argv, inputFd, invalidOptions);
    return invalidOptions;
}

void LoadDocuments(Editor& editor, int argc, char** argv, int inputFd, std::vector<std::string>& invalidOptions) {
    if (inputFd >= 0) {
        // File names and the other options are ignored with redirected
        // input, but "-nosavesettings" is still honoured: otherwise the saved
        // session would be replaced by one without the user's files.
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "-nosavesettings") == 0)
                editor.SetSaveSettings(false);
        }
        editor.ShowMessage("Reading standard input...");
        editor.LoadInputStream(inputFd);
        return;
    }
    bool readOnly = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-readonly") == 0) {
            readOnly = true;
        } else if (std::strcmp(argument, "-noreadonly") == 0) {
            readOnly = false;
        } else if (std::strcmp(argument, "-nosavesettings") == 0) {
            editor.SetSaveSettings(false);
        } else if (IsOptionArgument(argument)) {
            invalidOptions.push_back(argument);
        } else if (auto names = NamesOfArgument(argument)) {
            for (const std::string& name : *names) {
                std::string path;
                if (FullPathName(name, path) == 0) {
                    editor.ShowMessage("Invalid file name '%s'...", name.c_str());
                    continue;
                }
                editor.ShowMessage("Reading file '%s'...", path.c_str());
                editor.LoadFile(path.c_str(), readOnly);
            }
        } else {
            std::string path;
            if (FullPathName(argument, path) == 0 || !IsValidFileName(path)) {
                editor.ShowMessage("Invalid file name '%s'...", path.empty() ? argument : path.c_str());
                continue;
            }
            editor.ShowMessage("Reading file '%s'...", path.c_str());
            editor.LoadFile(path.c_str(), readOnly);
        }
    }
}

int RunEntry(int argc, char** argv) {
    const char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : "k";
    // Answered before anything touches the terminal or the INI file.
    if (int status = AnswerInformationOptions(argc, argv); status >= 0) {
        return status;
    }

    int inputFd = -1;
    if (!TakeRedirectedInput(inputFd)) {
        return ExitError;
    }
    // The INI file is chosen first (it touches nothing), because its code
    // page decides the terminal's glyphs. The text in memory is UTF-8, so
    // the 8-bit character tables stay the identity: "Display Char
    // Conversion" changes no byte of a UTF-8 file.
    std::string iniPath = ChooseIniPath([](const char* name) { return std::getenv(name); }, ProgramDirectory());
    int consoleCodePage = 437;
    try {
        consoleCodePage = ReadIniInt(iniPath, "Editor Settings", "Console Code Page", consoleCodePage);
    } catch (const std::bad_alloc&) {
        // Too large to read: the settings' own reading reports it below.
    }
    try {
        ConsoleStartup(consoleCodePage);
    } catch (const ConsoleOpenError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return ExitConsoleFailed;
    }
    // After the terminal's own handlers, which would end the process at once.
    InstallSignalHandlers();
    SetCrashDump(&Editor::DumpForCrash, &Editor::ReportCrashDump);
    Editor::UseRecoveryFiles(true);
    ScreenGuard screen;

    bool restoreSession = CountFileArguments(argc, argv) == 0 && inputFd < 0;
    std::unique_ptr<Editor> editor;
    std::vector<std::string> invalidOptions;
    std::string errorLine;
    std::vector<std::string> dumpReport;  // printed once the screen is back
    std::vector<std::string> openRefusals;
    bool noFile = false;
    int status = 0;
    try {
        try {
            editor = std::make_unique<Editor>(iniPath, restoreSession);
            Editor::ArmCrashDump(editor.get());
            LoadDocuments(*editor, argc, argv, inputFd, invalidOptions);
            editor->RecoverUnnamedTexts();
            openRefusals = editor->GetOpenRefusals();
            if (editor->BufferCount() < 2) {
                noFile = true;
            } else {
                editor->Run();
                // Left on purpose: nothing is to be recovered.
                editor->RemoveRecoveryFiles();
            }
            FinishEditor(editor, iniPath);
        } catch (const EditorStop&) {
            // The modified documents have been dumped; the session is kept.
            int signal = ReceivedStopSignal();
            status = signal != 0 ? 128 + signal : ExitError;
            if (editor) {
                dumpReport = editor->GetDumpReport();
                if (!dumpReport.empty()) {
                    dumpReport.back().insert(0, "Stopped: ");
                }
            }
            FinishEditor(editor, iniPath);
        } catch (const Exception& error) {
            FinishEditor(editor, iniPath);
            errorLine = ErrorLine(error);
            status = ExitError;
        }
    } catch (const EditorEmergency& emergency) {
        // Run has dumped every document already; the state is not to be trusted,
        // so the session is not written.
        Editor::ArmCrashDump(nullptr);
        if (editor) {
            dumpReport = editor->GetDumpReport();
            editor->SetSaveSettings(false);
        }
        editor.reset();
        errorLine = "Unexpected failure: " + Printable(emergency.what) + ".\n";
        status = ExitEmergency;
    } catch (...) {
        const std::string what = CurrentExceptionText();
        Editor::ArmCrashDump(nullptr);
        if (editor) {
            editor->DumpDocuments(false);
            dumpReport = editor->GetDumpReport();
            editor->SetSaveSettings(false);
        }
        editor.reset();
        errorLine = "Unexpected failure: " + Printable(what) + ".\n";
        status = ExitEmergency;
    }
    if (inputFd >= 0) {
        close(inputFd);
    }

    screen.Restore();

    std::string iniFailure = TakeIniWriteFailure();
    if (!iniFailure.empty()) {
        std::fprintf(stderr, "%s\n", Printable(iniFailure).c_str());
    }
    for (const std::string& option : invalidOptions) {
        std::fprintf(stderr, "Invalid option: %s\n", Printable(option).c_str());
    }
    if (!errorLine.empty()) {
        std::fputs(errorLine.c_str(), stderr);
    }
    if (!openRefusals.empty()) {
        // The screen showed only the last of them, and it is gone now.
        for (const std::string& line : openRefusals) {
            std::fprintf(stderr, "%s\n", Printable(line).c_str());
        }
    }
    for (const std::string& line : dumpReport) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (noFile && status == 0) {
        std::fputs("No file specified.\n", stderr);
        std::fprintf(stderr, "%s\n", UsageLine(programName).c_str());
    }
    return status;
}
