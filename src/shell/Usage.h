#pragma once
// What the command line tells about the program without starting it: the
// usage line, the help text of "--help" and the version of "--version".

#include <string>

// "usage: NAME [options] FILE...", one line with every option, no line end.
std::string UsageLine(const std::string& programName);
// The usage line, the options and the main keys, ending with a line end.
std::string HelpText(const std::string& programName);
// "k VERSION", ending with a line end.
std::string VersionLine();

// When the arguments ask for "--help" or "--version" (the first such one
// counts), prints its text on standard output and returns 0; otherwise -1.
// Touches neither the terminal nor the INI file.
int AnswerInformationOptions(int argc, char** argv);
