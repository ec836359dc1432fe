#pragma once
// Which language a text is in, for highlighting: from the file's name (its
// extension, or a few whole names such as "Makefile"), else from a "#!" first
// line naming an interpreter. The names are those of the grammars ("c",
// "cpp", "python", ...); an empty name means plain text.

#include <string>
#include <string_view>
#include <vector>

// The language of a file named `path` (only its last component counts)
// whose first line is `firstLine` (without its line end); "" when none.
std::string DetectLanguage(std::string_view path, std::string_view firstLine);

// Every language name DetectLanguage can give, in the order the user
// documentation lists them.
const std::vector<std::string>& KnownLanguages();
