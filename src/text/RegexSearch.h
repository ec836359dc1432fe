#pragma once
// A RegexSearch is one compiled regular expression (PCRE2 with its JIT, in
// UTF mode) and the search of a text with it, line by line: a pattern never
// matches across a line end, `^` and `$` anchor at the line's start and end.
// Bytes that are not valid UTF-8 (a binary or Latin-1 file) are allowed in
// the text; a match simply never includes them.
//
// The compiled pattern is kept until a different pattern or case rule is
// asked for, so a search compiles once, not once per line. Every match is
// bounded by a match limit: a pattern that backtracks without end stops with
// TooComplex instead of hanging.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class Buffer;

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

class RegexSearch {
public:
    enum class Result {
        Found,
        NotFound,
        TooComplex,  // a limit of the library was reached; StopReason says which
        Cancelled,   // the cancel test of Find said so
    };

    // The steps of the library's matcher one match may take.
    static constexpr uint32_t MatchLimit = 10'000'000;

    RegexSearch();
    RegexSearch(const RegexSearch&) = delete;
    RegexSearch& operator=(const RegexSearch&) = delete;
    ~RegexSearch();

    // Compiles `pattern` (UTF-8), caseless for every script unless
    // `caseSensitive`, unless it is already the compiled one. false when it
    // does not compile: `error` then holds the reason for the user
    // ("Invalid pattern at 4: missing closing parenthesis.") and the pattern
    // compiled before is gone.
    bool Compile(const std::string& pattern, bool caseSensitive, std::string& error);
    bool IsCompiled() const { return code_ != nullptr; }

    // The first match in subject[0..length) that begins at byte `start` or
    // later; the subject's start and end are the line's, whatever `start`.
    // A match that begins or ends inside a character (between a letter and
    // its combining mark, say) is passed over.
    Result Match(const char* subject, size_t length, size_t start);
    // Forward through the lines of `text` from byte `index` of `line`, each
    // line a subject of its own. `cancel`, when given, is asked after every
    // megabyte or few thousand lines searched; true ends with Cancelled.
    Result Find(const Buffer& text, uint32_t line, uint32_t index, const std::function<bool()>& cancel,
                uint32_t& foundLine);

    // The bytes of the last match (Found) in its line: [MatchStart, MatchEnd).
    size_t MatchStart() const;
    size_t MatchEnd() const;

    // Appends the replacement for the last match of `subject` (the line it
    // was found in, unchanged since) to `out`: $0 to $9 and ${name} (or
    // ${number}) become the group's text, empty for a group that took no
    // part; $$ is one dollar. Anything else, a reference to a group the
    // pattern does not have included, stays as written.
    void AppendReplacement(const std::string& replacement, const char* subject, std::string& out) const;

    // Why the last match ended with TooComplex, for "Search stopped: %s.".
    const std::string& StopReason() const { return stopReason_; }

    // The index after the character at text[index] (index < length): a whole
    // UTF-8 sequence, or the one byte that does not begin one.
    static size_t NextCharacter(const char* text, size_t length, size_t index);

private:
    void Free();
    // Match without the check of character boundaries.
    Result MatchCodePoints(const char* subject, size_t length, size_t start);
    // The text of the group `number` of the last match appended to `out`.
    void AppendGroup(uint32_t number, const char* subject, std::string& out) const;

    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    pcre2_real_match_context_8* context_ = nullptr;
    pcre2_real_jit_stack_8* jitStack_ = nullptr;
    bool jit_ = false;           // the JIT compiled the pattern
    std::string pattern_;        // the compiled pattern, as given
    bool caseSensitive_ = true;  // the rule it was compiled with
    uint32_t groups_ = 0;        // capture groups, $0 not counted
    // A byte every match must contain (in either case when `filterOther_`
    // differs): lines without it are passed over without running the matcher.
    bool hasFilter_ = false;
    bool filterIsFirst_ = false;  // every match begins with that byte
    // Plain text every match begins with (two bytes or more; ASCII letters
    // other than k and s in either case when caseless): the matcher starts
    // at its first occurrence, found as fast as plain search finds text.
    std::string prefix_;
    unsigned char filter_ = 0;
    unsigned char filterOther_ = 0;
    std::string stopReason_;
};
