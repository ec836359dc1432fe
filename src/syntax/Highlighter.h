#pragma once
// A Highlighter keeps the parse of one text in one language and gives the
// styles of the bytes of the lines shown. It holds a copy of the text as last
// parsed; Update compares the Buffer with it line by line and hands tree-sitter
// only the changed stretch (an edit of the old tree and a reparse that reuses
// the rest), then reports which lines may have changed colour. Styles are
// worked out by running the highlight queries over the window's lines only;
// text a grammar leaves to another (Markdown's inline text) is parsed in that
// one for those lines alone.
//
// The Buffer is not held between calls: each Update is given it. Built
// without K_SYNTAX, a Highlighter never has a language and every text is
// plain.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "syntax/SyntaxColours.h"

class Buffer;

// A run of bytes [start, end) of one line in one style.
struct StyleRun {
    uint32_t start = 0;
    uint32_t end = 0;
    TextStyle style;
};

// Lines first..last of a text; empty when first > last.
struct LineRange {
    uint32_t first = 1;
    uint32_t last = 0;

    bool Empty() const { return first > last; }
    static LineRange All() { return {0, UINT32_MAX}; }
};

class Highlighter {
public:
    Highlighter();
    ~Highlighter();
    Highlighter(const Highlighter&) = delete;
    Highlighter& operator=(const Highlighter&) = delete;

    // Whether this build has grammars at all.
    static bool Available();
    // Whether a grammar for the language named is built in.
    static bool HasGrammar(const std::string& language);

    // Takes the language by name (see Language.h); "" or a language without
    // a grammar leaves the text plain. Forgets the parse when it changes.
    void SetLanguage(const std::string& language);
    const std::string& GetLanguage() const { return language_; }
    // With `automatic`, each Update takes the language from the text's name
    // and, when its first line begins with "#!", that line (DetectLanguage),
    // whenever those changed.
    void SetAutomaticLanguage(bool automatic);
    // Colours to use; not owned, must outlive the Highlighter or be replaced.
    // Null: the default colours.
    void SetColours(const SyntaxColours* colours);
    // Highlighting on or off, and the largest text (in bytes) that is parsed.
    void SetEnabled(bool enabled);
    void SetLimit(uint64_t bytes);

    // Brings the parse up to `buffer`'s text, and returns the lines whose
    // styles may now differ from what the previous styles said: none when
    // the text is unchanged, else all of them (an edit may change the
    // colours of lines far from it, and a view repaints only its window). Cheap when no line's bytes changed anywhere
    // since the last call and the number of lines is the same; `compareAll` compares the text all the same (a change of
    // line ends alone is seen only then).
    LineRange Update(const Buffer& buffer, bool compareAll = false);
    // Forgets the parse, so that the next Update parses the whole text.
    void Reset();
    // The text has a parse: LineStyles may give styles.
    bool IsActive() const;
    // True once each time Update finds the text above the limit (it is then
    // shown plain).
    bool TakeLimitNotice();

    // The styled runs of `line` as of the last Update, in ascending order,
    // plain bytes left out; empty for a line without a parse. The styles of
    // lines windowFirst..windowLast (which should hold `line`) are worked out
    // together and kept until the parse or the window changes. A line of
    // more than LongLine bytes is styled alone and only in its bytes
    // from..to (those shown), each time it is asked for. The runs stay
    // valid until the next call.
    const std::vector<StyleRun>& LineStyles(uint32_t line, uint32_t windowFirst, uint32_t windowLast, uint32_t from = 0,
                                            uint32_t to = UINT32_MAX);
    static constexpr uint32_t LongLine = 4096;

    // Bytes of the text as last parsed.
    uint64_t ParsedSize() const;

private:
    struct State;
    // Takes the language from the text's name and first line when they
    // changed since the last time.
    void DetectFrom(const Buffer& buffer);

    std::unique_ptr<State> state_;
    std::string language_;
    bool automatic_ = false;
    std::string detectedName_;  // what the language was last detected from
    std::string detectedFirst_;
};
