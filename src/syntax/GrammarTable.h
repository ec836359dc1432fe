#pragma once
// The grammars compiled into the program (generated from deps/grammars.txt
// into the tree-sitter library): each language's parser and its highlight
// queries as one text. The table ends with an entry whose name is null.
// Only built with K_SYNTAX.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TSLanguage TSLanguage;

struct GrammarEntry {
    const char* name;  // the language's name in k ("c", "python", ...)
    const TSLanguage* (*language)(void);
    const char* highlights;  // the highlight queries, nul-terminated
};

extern const struct GrammarEntry GrammarTable[];

#ifdef __cplusplus
}
#endif
