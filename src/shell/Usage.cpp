/*
 * Builds the usage, help and version texts and answers the command-line options that ask for one
 * of the last two. RunEntry calls AnswerInformationOptions before it touches the terminal or
 * standard input, and goes on to the editor only on a negative result. The usage line is also the
 * head of the help text, and RunEntry prints it alone when no file was opened.
 */
#include "shell/Usage.h"

#include <cstdio>
#include <cstring>

#include "platform/PrintableText.h"

// The line ends without a newline: HelpText and RunEntry each add their own.
std::string UsageLine(const std::string& programName) {
    return "usage: " + PrintableText(programName) +
           " [-readonly] [-noreadonly] [-nosavesettings] [--help] [--version] FILE...";
}

std::string HelpText(const std::string& programName) {
    return UsageLine(programName) +
           "\n"
           "\n"
           "A full-screen text editor for terminals. Each FILE (a wildcard pattern\n"
           "such as *.txt opens every match) is opened in a buffer of its own; text on\n"
           "a redirected standard input is read into one buffer instead. Without a\n"
           "FILE the previous session is opened again.\n"
           "\n"
           "Options:\n"
           "  -readonly        open the files named after it read-only\n"
           "  -noreadonly      open the files named after it writable again\n"
           "  -nosavesettings  leave the INI file untouched at the end\n"
           "  --help           print this text and exit\n"
           "  --version        print the version and exit\n"
           "\n"
           "Main keys:\n"
           "  Alt+E  open a file        Alt+W  write the text or the marked block\n"
           "  Alt+R  read a file in     Alt+X  exit (asks when buffers are unsaved)\n"
           "  Alt+N  next buffer        Alt+B  the buffer list\n"
           "  Alt+M  mark characters    Alt+L  mark lines       Alt+C  mark a column\n"
           "  Alt+U  undo               Ctrl+Y redo\n"
           "  Alt+S  search             Alt+T  translate (search and replace)\n"
           "  Alt+G  go to a line       Alt+H  the help buffer\n"
           "\n"
           "The INI file is named by the environment variable TOVEK_INI, or is k.ini\n"
           "beside the program or in ~/.config/k. See k(1) for the rest.\n";
}

// K_VERSION must be a macro for a string literal, since the compiler joins it to its neighbours.
std::string VersionLine() {
    return "k " K_VERSION "\n";
}

// The first match wins wherever it stands: "k a.txt --version --help" prints the version and opens
// nothing.
int AnswerInformationOptions(int argc, char** argv) {
    const char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : "k";
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) {
            continue;
        }
        std::string text;
        if (std::strcmp(argv[i], "--help") == 0) {
            text = HelpText(programName);
        } else if (std::strcmp(argv[i], "--version") == 0) {
            text = VersionLine();
        } else {
            continue;
        }
        std::fputs(text.c_str(), stdout);
        // Buffered output may fail only when flushed, so a full disk yields 1 here instead of a
        // false success.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Negative, because 0 and 1 are exit statuses.
    return -1;
}
