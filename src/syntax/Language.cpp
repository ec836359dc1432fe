// Language detection from file names and "#!" lines.
#include "syntax/Language.h"

#include <algorithm>

namespace {

// Finds a language by linear search through three constant tables, where the first match ends the
// search. DetectLanguage tries the whole file name, then the extension after the last dot, and
// only then the program that Interpreter takes from the "#!" line. NameRule is the row of all
// three tables, and its suffix is the key to compare with. The helpers work on views into the
// caller's text, and only the result is a new string.
struct NameRule {
    std::string_view suffix;  // an extension with its dot, or a whole name
    std::string_view language;
};

// Extensions are matched without regard to case; whole names exactly.
constexpr NameRule Extensions[] = {
    {".c", "c"},
    {".h", "c"},
    {".cc", "cpp"},
    {".cpp", "cpp"},
    {".cxx", "cpp"},
    {".c++", "cpp"},
    {".hh", "cpp"},
    {".hpp", "cpp"},
    {".hxx", "cpp"},
    {".h++", "cpp"},
    {".ipp", "cpp"},
    {".inl", "cpp"},
    {".py", "python"},
    {".pyw", "python"},
    {".pyi", "python"},
    {".sh", "bash"},
    {".bash", "bash"},
    {".zsh", "bash"},
    {".ksh", "bash"},
    {".json", "json"},
    {".js", "javascript"},
    {".mjs", "javascript"},
    {".cjs", "javascript"},
    {".jsx", "javascript"},
    {".ts", "typescript"},
    {".mts", "typescript"},
    {".cts", "typescript"},
    {".tsx", "tsx"},
    {".go", "go"},
    {".rs", "rust"},
    {".java", "java"},
    {".html", "html"},
    {".htm", "html"},
    {".xhtml", "html"},
    {".css", "css"},
    {".yaml", "yaml"},
    {".yml", "yaml"},
    {".toml", "toml"},
    {".md", "markdown"},
    {".markdown", "markdown"},
    {".lua", "lua"},
};

// Names whose only dot comes first, such as ".bashrc", have to stand here to be known by name,
// since DetectLanguage takes no extension from them.
constexpr NameRule WholeNames[] = {
    {".bashrc", "bash"},  {".bash_profile", "bash"}, {".profile", "bash"}, {".zshrc", "bash"},
    {"PKGBUILD", "bash"}, {"Cargo.lock", "toml"},    {"Pipfile", "toml"},  {"package.json", "json"},
};

// Interpreters of a "#!" line.
constexpr NameRule Interpreters[] = {
    {"sh", "bash"},         {"bash", "bash"},         {"dash", "bash"},       {"ksh", "bash"},
    {"zsh", "bash"},        {"python", "python"},     {"python2", "python"},  {"python3", "python"},
    {"node", "javascript"}, {"nodejs", "javascript"}, {"deno", "typescript"}, {"lua", "lua"},
    {"luajit", "lua"},
};

// Only ASCII letters are folded. The sizes are compared first, which also keeps std::equal from
// reading past the end of b.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// A path that ends in a slash gives an empty name, which matches no rule.
std::string_view LastComponent(std::string_view path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The interpreter a "#!" line names: the program's last component, or the
// first argument of /usr/bin/env (skipping its options and assignments);
// a version suffix such as "3.11" is dropped.
std::string_view Interpreter(std::string_view line) {
    if (line.substr(0, 2) != "#!")
        return {};
    line.remove_prefix(2);
    // Takes the next word off the front of `line`, so each call goes on where the last one
    // stopped; an empty view means that no word is left.
    auto nextWord = [&line]() {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            return std::string_view{};
        size_t end = line.find_first_of(" \t", start);
        std::string_view word = line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
        return word;
    };
    std::string_view program = LastComponent(nextWord());
    if (program == "env") {
        // For "#!/usr/bin/env -S LANG=C lua" this passes over "-S" and "LANG=C" and stops at
        // "lua". The test for an empty word ends the loop when the line runs out.
        do
            program = nextWord();
        while (!program.empty() && (program.front() == '-' || program.find('=') != std::string_view::npos));
        program = LastComponent(program);
    }
    // "python3.11" is cut from the end down to "python"; a name of digits and dots alone becomes
    // empty.
    while (!program.empty() && ((program.back() >= '0' && program.back() <= '9') || program.back() == '.'))
        program.remove_suffix(1);
    return program;
}

}  // namespace

std::string DetectLanguage(std::string_view path, std::string_view firstLine) {
    std::string_view name = LastComponent(path);
    for (const NameRule& rule : WholeNames)
        if (name == rule.suffix)
            return std::string(rule.language);
    size_t dot = name.find_last_of('.');
    // A dot in first place marks a hidden file, not an extension.
    if (dot != std::string_view::npos && dot > 0) {
        std::string_view extension = name.substr(dot);
        for (const NameRule& rule : Extensions)
            if (EqualsIgnoringCase(extension, rule.suffix))
                return std::string(rule.language);
    }
    // Also reached when the extension is unknown, so "run.foo" starting with "#!/bin/sh" gives
    // "bash".
    std::string_view interpreter = Interpreter(firstLine);
    if (!interpreter.empty())
        for (const NameRule& rule : Interpreters)
            if (interpreter == rule.suffix)
                return std::string(rule.language);
    return {};
}

const std::vector<std::string>& KnownLanguages() {
    // Built on the first call and kept, so the reference stays valid. A language added to the
    // tables above must be added here by hand.
    static const std::vector<std::string> names = {"c",          "cpp",  "python", "bash",     "json", "javascript",
                                                   "typescript", "tsx",  "go",     "rust",     "java", "html",
                                                   "css",        "yaml", "toml",   "markdown", "lua"};
    return names;
}
