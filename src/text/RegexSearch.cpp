// Regular-expression search with PCRE2: compiling with the user's reason on
// failure, matching one line at a time with a cheap pre-test, and expanding
// the replacement's group references.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/RegexSearch.h"

#include <pcre2.h>

#include <cstring>
#include <new>

#include "platform/Exception.h"
#include "platform/Utf8.h"
#include "text/Buffer.h"
#include "text/Paragraph.h"

namespace {

// How much is searched between two questions to the cancel test.
constexpr size_t CancelBytes = size_t{1} << 20;
constexpr uint32_t CancelLines = 4096;

// The JIT's stack grows up to this; past it a match counts as too complex.
constexpr size_t JitStackStart = 32 * 1024;
constexpr size_t JitStackMax = 4 * 1024 * 1024;

std::string ErrorText(int code) {
    PCRE2_UCHAR text[256];
    if (pcre2_get_error_message(code, text, sizeof text) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(text);
}

bool IsAsciiLetter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first of either byte in p[0..n), or null.
const char* FindEither(const char* p, size_t n, unsigned char a, unsigned char b) {
    if (n == 0)
        return nullptr;
    const void* first = std::memchr(p, a, n);
    if (a == b)
        return static_cast<const char*>(first);
    size_t limit = first ? static_cast<size_t>(static_cast<const char*>(first) - p) : n;
    const void* second = std::memchr(p, b, limit);
    return static_cast<const char*>(second ? second : first);
}

// The plain characters a pattern begins with, when every match must begin
// with them: none after an alternation anywhere (its other branch need not),
// and a character that a quantifier follows is left out. Caseless, only
// ASCII letters whose other case is ASCII and other ASCII characters count.
std::string LiteralPrefix(const std::string& pattern, bool caseSensitive) {
    if (pattern.find('|') != std::string::npos)
        return std::string();
    static const char special[] = "\\^$.|?*+()[]{}";
    size_t end = 0;
    while (end < pattern.size() && std::strchr(special, pattern[end]) == nullptr && pattern[end] != '\0') {
        unsigned char c = static_cast<unsigned char>(pattern[end]);
        if (!caseSensitive && (c >= 0x80 || (c | 0x20) == 'k' || (c | 0x20) == 's'))
            break;
        ++end;
    }
    if (end < pattern.size() && std::strchr("?*{", pattern[end]) != nullptr && end > 0) {
        // The quantifier belongs to the last character, a whole UTF-8 one.
        --end;
        while (end > 0 && (static_cast<unsigned char>(pattern[end]) & 0xC0) == 0x80)
            --end;
    }
    return pattern.substr(0, end);
}

bool SameText(const char* text, const std::string& prefix, bool caseSensitive) {
    if (caseSensitive)
        return std::memcmp(text, prefix.data(), prefix.size()) == 0;
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (a != b && !(IsAsciiLetter(a) && (a ^ 0x20) == b))
            return false;
    }
    return true;
}

}  // namespace

RegexSearch::RegexSearch() = default;

RegexSearch::~RegexSearch() {
    Free();
    if (context_)
        pcre2_match_context_free(context_);
    if (jitStack_)
        pcre2_jit_stack_free(jitStack_);
}

void RegexSearch::Free() {
    if (matchData_)
        pcre2_match_data_free(matchData_);
    if (code_)
        pcre2_code_free(code_);
    matchData_ = nullptr;
    code_ = nullptr;
    jit_ = false;
    hasFilter_ = false;
    prefix_.clear();
    pattern_.clear();
}

bool RegexSearch::Compile(const std::string& pattern, bool caseSensitive, std::string& error) {
    if (code_ && pattern == pattern_ && caseSensitive == caseSensitive_)
        return true;
    Free();
    if (!context_) {
        context_ = pcre2_match_context_create(nullptr);
        jitStack_ = pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr);
        if (!context_ || !jitStack_)
            throw MemoryException("RegexSearch::Compile");
        pcre2_set_match_limit(context_, MatchLimit);
        pcre2_jit_stack_assign(context_, nullptr, jitStack_);
    }

    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &code, &offset,
                          nullptr);
    if (!code_) {
        if (code == PCRE2_ERROR_NOMEMORY)
            throw MemoryException("RegexSearch::Compile");
        error = "Invalid pattern at " + std::to_string(offset) + ": " + ErrorText(code) + ".";
        return false;
    }
    matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (!matchData_) {
        Free();
        throw MemoryException("RegexSearch::Compile");
    }
    // Without the JIT (a pattern too big for it, or no JIT on this machine)
    // the interpreter matches, more slowly but alike.
    jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
    pattern_ = pattern;
    caseSensitive_ = caseSensitive;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &groups_);

    // The pre-test byte: the first code unit of every match, else the last
    // literal one every match holds. Caseless, only ASCII letters whose other
    // case is ASCII too qualify: k and s also match the Kelvin sign and the
    // long s, and a non-ASCII byte's other case may be a different byte.
    uint32_t type = 0;
    uint32_t unit = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_FIRSTCODETYPE, &type);
    // An anchored pattern (\G) must be tried at the start given: the filter
    // may only tell whether the line can match at all.
    uint32_t all = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_ALLOPTIONS, &all);
    filterIsFirst_ = type == 1 && (all & PCRE2_ANCHORED) == 0;
    if (type == 1) {
        pcre2_pattern_info(code_, PCRE2_INFO_FIRSTCODEUNIT, &unit);
    } else {
        pcre2_pattern_info(code_, PCRE2_INFO_LASTCODETYPE, &type);
        if (type == 1)
            pcre2_pattern_info(code_, PCRE2_INFO_LASTCODEUNIT, &unit);
    }
    hasFilter_ = type == 1;
    filter_ = static_cast<unsigned char>(unit);
    filterOther_ = filter_;
    // An option set inside the pattern, (?i) say, may make any part of it
    // caseless.
    if (hasFilter_ && (!caseSensitive || pattern.find("(?") != std::string::npos)) {
        uint32_t lower = unit | 0x20;
        if (unit >= 0x80 || lower == 'k' || lower == 's')
            hasFilter_ = false;
        else if (IsAsciiLetter(unit))
            filterOther_ = static_cast<unsigned char>(unit ^ 0x20);
    }
    prefix_ = LiteralPrefix(pattern, caseSensitive);
    if (prefix_.size() < 2) {
        prefix_.clear();
    } else {
        filter_ = static_cast<unsigned char>(prefix_[0]);
        filterOther_ = !caseSensitive && IsAsciiLetter(filter_) ? filter_ ^ 0x20 : filter_;
    }
    return true;
}

RegexSearch::Result RegexSearch::Match(const char* subject, size_t length, size_t start) {
    for (;;) {
        const Result result = MatchCodePoints(subject, length, start);
        if (result != Result::Found || length == 0)
            return result;
        const auto size = static_cast<uint32_t>(length);
        const auto begin = static_cast<uint32_t>(MatchStart());
        const auto end = static_cast<uint32_t>(MatchEnd());
        if (utf8::CharacterStart(subject, size, begin) == begin && utf8::CharacterStart(subject, size, end) == end)
            return result;
        // On from the character after the one the match began in.
        const uint32_t held = utf8::CharacterStart(subject, size, begin);
        start = held < size ? utf8::NextCharacter(subject, size, held) : size;
        if (start <= begin)
            start = begin + 1;
        if (start > length)
            return Result::NotFound;
    }
}

RegexSearch::Result RegexSearch::MatchCodePoints(const char* subject, size_t length, size_t start) {
    if (!code_ || start > length)
        return Result::NotFound;
    if (!prefix_.empty()) {
        if (length - start < prefix_.size())
            return Result::NotFound;
        const char* last = subject + (length - prefix_.size());  // the last place it could begin
        const char* at = subject + start;
        for (;;) {
            at = FindEither(at, static_cast<size_t>(last - at) + 1, filter_, filterOther_);
            if (!at)
                return Result::NotFound;
            if (SameText(at, prefix_, caseSensitive_))
                break;
            if (at == last)
                return Result::NotFound;
            ++at;
        }
        start = static_cast<size_t>(at - subject);
    } else if (hasFilter_) {
        const char* at = FindEither(subject + start, length - start, filter_, filterOther_);
        if (!at)
            return Result::NotFound;
        if (filterIsFirst_)
            start = static_cast<size_t>(at - subject);
    }
    // An empty line has no bytes; the library wants a pointer all the same.
    auto text = reinterpret_cast<PCRE2_SPTR>(subject ? subject : "");
    int rc = jit_ ? pcre2_jit_match(code_, text, length, start, 0, matchData_, context_)
                  : pcre2_match(code_, text, length, start, 0, matchData_, context_);
    if (rc >= 0)
        return Result::Found;
    if (rc == PCRE2_ERROR_NOMATCH)
        return Result::NotFound;
    if (rc == PCRE2_ERROR_NOMEMORY)
        throw MemoryException("RegexSearch::Match");
    switch (rc) {
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT: stopReason_ = "pattern too complex"; break;
    default: stopReason_ = ErrorText(rc); break;
    }
    return Result::TooComplex;
}

RegexSearch::Result RegexSearch::Find(const Buffer& text, uint32_t line, uint32_t index,
                                      const std::function<bool()>& cancel, uint32_t& foundLine) {
    size_t bytes = 0;
    uint32_t lines = 0;
    for (uint32_t l = line; l < text.GetCount(); ++l) {
        const std::string_view paragraph = text.GetLineText(l);
        const uint32_t length = static_cast<uint32_t>(paragraph.size());
        const uint32_t start = l == line ? index : 0;
        if (start <= length) {
            Result result = Match(paragraph.data(), length, start);
            if (result == Result::Found)
                foundLine = l;
            if (result != Result::NotFound)
                return result;
        }
        bytes += length;
        if (cancel && (bytes >= CancelBytes || ++lines >= CancelLines)) {
            bytes = 0;
            lines = 0;
            if (cancel())
                return Result::Cancelled;
        }
    }
    return Result::NotFound;
}

size_t RegexSearch::MatchStart() const {
    return pcre2_get_ovector_pointer(matchData_)[0];
}

size_t RegexSearch::MatchEnd() const {
    // \K could report an end before the start; the library refuses it where
    // that can happen, and a match is never taken as running backwards.
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData_);
    return vector[1] < vector[0] ? vector[0] : vector[1];
}

void RegexSearch::AppendGroup(uint32_t number, const char* subject, std::string& out) const {
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData_);
    if (number >= pcre2_get_ovector_count(matchData_))
        return;
    PCRE2_SIZE begin = vector[2 * number];
    PCRE2_SIZE end = vector[2 * number + 1];
    if (begin != PCRE2_UNSET && end != PCRE2_UNSET && end >= begin)
        out.append(subject + begin, end - begin);
}

void RegexSearch::AppendReplacement(const std::string& replacement, const char* subject, std::string& out) const {
    try {
        const size_t n = replacement.size();
        size_t i = 0;
        while (i < n) {
            char c = replacement[i];
            if (c != '$' || i + 1 >= n) {
                out += c;
                ++i;
                continue;
            }
            char next = replacement[i + 1];
            if (next == '$') {
                out += '$';
                i += 2;
            } else if (next >= '0' && next <= '9' && static_cast<uint32_t>(next - '0') <= groups_) {
                AppendGroup(static_cast<uint32_t>(next - '0'), subject, out);
                i += 2;
            } else if (next == '{' && replacement.find('}', i + 2) != std::string::npos) {
                size_t close = replacement.find('}', i + 2);
                std::string name = replacement.substr(i + 2, close - i - 2);
                int number = -1;
                if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
                    if (name.size() <= 5 && std::stoul(name) <= groups_)
                        number = static_cast<int>(std::stoul(name));
                } else if (!name.empty()) {
                    number = pcre2_substring_number_from_name(code_, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
                }
                if (number < 0) {
                    out += c;  // not a group of this pattern: literal
                    ++i;
                    continue;
                }
                AppendGroup(static_cast<uint32_t>(number), subject, out);
                i = close + 1;
            } else {
                out += c;
                ++i;
            }
        }
    } catch (const std::bad_alloc&) {
        throw MemoryException("RegexSearch::AppendReplacement");
    }
}

size_t RegexSearch::NextCharacter(const char* text, size_t length, size_t index) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(index);
    size_t size = lead < 0x80                    ? 1
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 1;
    if (size == 1 || index + size > length)
        return index + 1;
    for (size_t i = 1; i < size; ++i) {
        if ((byte(index + i) & 0xC0) != 0x80)
            return index + 1;
    }
    // Overlong three- and four-byte forms, surrogates and code points past
    // U+10FFFF are no characters.
    unsigned char second = byte(index + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return index + 1;
    return index + size;
}
