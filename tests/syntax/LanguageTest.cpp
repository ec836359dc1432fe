/*
 * Checks which language a path and a first line of text lead to, and that the highlighter has a
 * grammar for each language it may then be handed. The first test is a table run through
 * DetectLanguage, where an empty string as the answer means no language. The second walks
 * KnownLanguages and skips itself in a build without grammars.
 */
#include <gtest/gtest.h>

#include "syntax/Highlighter.h"
#include "syntax/Language.h"

namespace {

TEST(Language, DetectsFromNameThenFirstLine) {
    struct Case {
        const char* path;
        const char* firstLine;
        const char* language;
    };
    // A dot counts only in the last part of the path and only with something before it:
    // "dir.c/file" and ".c" give nothing, while ".bashrc" is known as a whole name. Letter case is
    // ignored, as "x.HPP" shows.
    static const Case cases[] = {
        {"main.c", "", "c"},
        {"/src/k/include/View.h", "", "c"},
        {"View.cpp", "", "cpp"},
        {"x.HPP", "", "cpp"},
        {"a.cc", "", "cpp"},
        {"tool.py", "", "python"},
        {"build.sh", "", "bash"},
        {".bashrc", "", "bash"},
        {"data.json", "", "json"},
        {"app.js", "", "javascript"},
        {"app.mjs", "", "javascript"},
        {"app.ts", "", "typescript"},
        {"App.tsx", "", "tsx"},
        {"main.go", "", "go"},
        {"lib.rs", "", "rust"},
        {"Main.java", "", "java"},
        {"index.html", "", "html"},
        {"site.css", "", "css"},
        {"ci.yml", "", "yaml"},
        {"ci.yaml", "", "yaml"},
        {"Cargo.toml", "", "toml"},
        {"README.md", "", "markdown"},
        {"init.lua", "", "lua"},
        // The name wins over the first line.
        {"notes.py", "#!/bin/sh", "python"},
        // No grammar for these.
        {"notes.txt", "", ""},
        {"Makefile", "all:", ""},
        {"CMakeLists.txt", "project(k)", ""},
        {"archive.tar.gz", "", ""},
        {"noextension", "", ""},
        {"dir.c/file", "", ""},
        {".c", "", ""},
        // "#!" lines, with and without env, options and versions.
        {"script", "#!/bin/sh", "bash"},
        {"script", "#! /bin/bash -e", "bash"},
        {"script", "#!/usr/bin/env python3", "python"},
        {"script", "#!/usr/bin/python3.11", "python"},
        {"script", "#!/usr/bin/env -S LANG=C node --harmony", "javascript"},
        {"script", "#!/usr/bin/lua5.4", "lua"},
        {"script", "#!/usr/bin/perl", ""},
        {"script", "# not a #! line", ""},
        {"script", "#!", ""},
        {"script", "#!/usr/bin/env", ""},
    };
    for (const Case& c : cases) {
        // The path alone would not tell the rows apart, since many are called "script".
        SCOPED_TRACE(std::string(c.path) + " / " + c.firstLine);
        EXPECT_EQ(DetectLanguage(c.path, c.firstLine), c.language);
    }
}

TEST(Language, EveryDetectedLanguageHasItsGrammar) {
    if (!Highlighter::Available())
        GTEST_SKIP() << "built without grammars";
    for (const std::string& language : KnownLanguages()) {
        SCOPED_TRACE(language);
        // The queries of every language compile against its grammar.
        EXPECT_TRUE(Highlighter::HasGrammar(language));
    }
    // An unknown name and DetectLanguage's empty answer must both be refused.
    EXPECT_FALSE(Highlighter::HasGrammar("cobol"));
    EXPECT_FALSE(Highlighter::HasGrammar(""));
}

}  // namespace
