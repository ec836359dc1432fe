// The parse of a text and the styles of its lines, on tree-sitter.
#include "syntax/Highlighter.h"
#include "syntax/Language.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "text/Buffer.h"
#include "text/Paragraph.h"

void Highlighter::SetAutomaticLanguage(bool automatic) {
    automatic_ = automatic;
    detectedName_.clear();
    detectedFirst_.clear();
}

void Highlighter::DetectFrom(const Buffer& buffer) {
    const char* name = buffer.GetName();
    std::string_view nameText = name ? name : "";
    std::string_view first;
    if (buffer.GetCount() > 0) {
        const Paragraph& p = buffer.GetParagraph(0);
        if (p.GetLength() >= 2 && p.Data()[0] == '#' && p.Data()[1] == '!')
            first = std::string_view(p.Data(), std::min<uint32_t>(p.GetLength(), 256));
    }
    if (nameText == detectedName_ && first == detectedFirst_)
        return;
    detectedName_ = nameText;
    detectedFirst_ = first;
    SetLanguage(DetectLanguage(nameText, first));
}

#if K_SYNTAX

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <tree_sitter/api.h>

#include "syntax/GrammarTable.h"

namespace {

// The memory a parse may take, in bytes a byte of source, at most.
constexpr uint64_t ParseBytesPerByte = 48;

// One text predicate of a query pattern (#eq?, #match?, #any-of? and their
// negations); the others (#set!, #is-not?, ...) do not decide a colour and
// are taken as true.
struct Predicate {
    enum Kind { Equal, Match, AnyOf } kind = Equal;
    bool negate = false;
    bool any = false;  // any node of a quantified capture suffices
    uint32_t capture = 0;
    int64_t otherCapture = -1;  // #eq? between two captures
    std::vector<std::string> values;
    pcre2_code* regex = nullptr;
};

// A language's parser and its compiled highlight queries, made on first use
// and kept for the run (they are never changed after that).
struct Grammar {
    const TSLanguage* language = nullptr;
    TSQuery* query = nullptr;
    std::vector<std::vector<Predicate>> predicates;  // by pattern
    std::vector<std::string> captureNames;           // by capture id
    // The grammar of text embedded in this one's nodes, parsed separately
    // (Markdown's paragraphs and headings in its inline grammar), with the
    // query that finds those nodes; null when none.
    const Grammar* inner = nullptr;
    TSQuery* innerNodes = nullptr;

    Grammar() = default;
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;
    ~Grammar() {
        for (auto& pattern : predicates)
            for (Predicate& p : pattern)
                pcre2_code_free(p.regex);
        if (query)
            ts_query_delete(query);
        if (innerNodes)
            ts_query_delete(innerNodes);
    }
};

// Grammars whose nodes hold text of another grammar: the outer one, the
// nodes (a query with one capture) and the inner one.
struct Embedding {
    const char* outer;
    const char* nodes;
    const char* inner;
};
constexpr Embedding Embeddings[] = {
    {"markdown", "(inline) @inline", "markdown_inline"},
};

void CompilePredicates(Grammar& grammar) {
    uint32_t patterns = ts_query_pattern_count(grammar.query);
    grammar.predicates.resize(patterns);
    for (uint32_t pattern = 0; pattern < patterns; ++pattern) {
        uint32_t count = 0;
        const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(grammar.query, pattern, &count);
        uint32_t at = 0;
        while (at < count) {
            uint32_t end = at;
            while (end < count && steps[end].type != TSQueryPredicateStepTypeDone)
                ++end;
            if (end > at + 1 && steps[at].type == TSQueryPredicateStepTypeString &&
                steps[at + 1].type == TSQueryPredicateStepTypeCapture) {
                uint32_t length = 0;
                std::string op = ts_query_string_value_for_id(grammar.query, steps[at].value_id, &length);
                Predicate p;
                p.capture = steps[at + 1].value_id;
                bool known = true;
                std::string base = op;
                if (base.rfind("not-", 0) == 0) {
                    p.negate = true;
                    base.erase(0, 4);
                }
                if (base.rfind("any-", 0) == 0 && base != "any-of?") {
                    p.any = true;
                    base.erase(0, 4);
                }
                if (base == "eq?")
                    p.kind = Predicate::Equal;
                else if (base == "match?")
                    p.kind = Predicate::Match;
                else if (base == "any-of?")
                    p.kind = Predicate::AnyOf;
                else
                    known = false;
                for (uint32_t i = at + 2; i < end && known; ++i) {
                    if (steps[i].type == TSQueryPredicateStepTypeCapture) {
                        p.otherCapture = steps[i].value_id;
                    } else {
                        const char* value = ts_query_string_value_for_id(grammar.query, steps[i].value_id, &length);
                        p.values.emplace_back(value, length);
                    }
                }
                if (known && p.kind == Predicate::Match && !p.values.empty()) {
                    int error = 0;
                    PCRE2_SIZE offset = 0;
                    p.regex = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.values[0].data()), p.values[0].size(),
                                            PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
                }
                if (known)
                    grammar.predicates[pattern].push_back(std::move(p));
            }
            at = end + 1;
        }
    }
}

// The grammar of a language, or null when there is none or its queries do
// not compile.
const Grammar* FindGrammar(const std::string& name) {
    static std::map<std::string, Grammar> grammars;
    auto found = grammars.find(name);
    if (found != grammars.end())
        return found->second.query ? &found->second : nullptr;
    Grammar& grammar = grammars[name];
    for (const GrammarEntry* entry = GrammarTable; entry->name; ++entry) {
        if (name != entry->name)
            continue;
        grammar.language = entry->language();
        uint32_t offset = 0;
        TSQueryError error = TSQueryErrorNone;
        grammar.query = ts_query_new(grammar.language, entry->highlights,
                                     static_cast<uint32_t>(std::strlen(entry->highlights)), &offset, &error);
        if (!grammar.query)
            return nullptr;
        CompilePredicates(grammar);
        uint32_t captures = ts_query_capture_count(grammar.query);
        for (uint32_t id = 0; id < captures; ++id) {
            uint32_t length = 0;
            const char* text = ts_query_capture_name_for_id(grammar.query, id, &length);
            grammar.captureNames.emplace_back(text, length);
        }
        for (const Embedding& embedding : Embeddings) {
            if (name != embedding.outer)
                continue;
            grammar.innerNodes = ts_query_new(grammar.language, embedding.nodes,
                                              static_cast<uint32_t>(std::strlen(embedding.nodes)), &offset, &error);
            grammar.inner = grammar.innerNodes ? FindGrammar(embedding.inner) : nullptr;
        }
        return &grammar;
    }
    return nullptr;
}

}  // namespace

struct Highlighter::State {
    const Grammar* grammar = nullptr;
    const SyntaxColours* colours = nullptr;
    std::vector<TextStyle> captureStyles;  // by capture id
    std::vector<TextStyle> innerStyles;    // by capture id of the inner grammar
    bool enabled = true;
    uint64_t limit = 16u << 20;

    TSParser* parser = nullptr;
    TSTree* tree = nullptr;
    TSQueryCursor* cursor = nullptr;
    TSParser* innerParser = nullptr;  // for the inner grammar, made when first needed
    pcre2_match_data* matchData = nullptr;
    std::string text;                  // the text as last parsed
    std::vector<uint32_t> lineStarts;  // byte offset of each line, and the text's size at the end

    // What the last Update saw, to tell an unchanged text cheaply.
    const Buffer* buffer = nullptr;
    uint64_t changes = 0;
    uint32_t lineCount = 0;
    bool seen = false;

    bool tooLarge = false;
    bool limitNotice = false;
    uint64_t probedSize = 0;  // the text's size when room for its parse was last found

    // The styles of the window last asked for.
    uint64_t generation = 0;  // counts the trees
    uint64_t stylesGeneration = UINT64_MAX;
    uint32_t stylesFirst = 1;
    uint32_t stylesLast = 0;
    std::vector<std::vector<StyleRun>> styles;
    std::vector<std::vector<StyleRun>> longLine;  // the part of a long line last asked for
    std::vector<StyleRun> none;

    ~State() {
        Drop();
        if (cursor)
            ts_query_cursor_delete(cursor);
        if (parser)
            ts_parser_delete(parser);
        if (innerParser)
            ts_parser_delete(innerParser);
        if (matchData)
            pcre2_match_data_free(matchData);
    }

    void Drop() {
        if (tree)
            ts_tree_delete(tree);
        tree = nullptr;
        text.clear();
        text.shrink_to_fit();
        lineStarts.clear();
        lineStarts.shrink_to_fit();
        ++generation;
    }

    void ComputeCaptureStyles() {
        captureStyles.clear();
        innerStyles.clear();
        if (!grammar)
            return;
        static const SyntaxColours defaults;
        const SyntaxColours& map = colours ? *colours : defaults;
        for (const std::string& name : grammar->captureNames)
            captureStyles.push_back(map.For(name));
        if (grammar->inner)
            for (const std::string& name : grammar->inner->captureNames)
                innerStyles.push_back(map.For(name));
    }

    // The byte offset of line `line`'s end of content (before LF or CR LF).
    uint32_t ContentEnd(uint32_t line) const {
        uint32_t end = lineStarts[line + 1];
        if (end > lineStarts[line] && text[end - 1] == '\n')
            --end;
        return end;
    }

    TSPoint PointOf(uint32_t line) const {
        uint32_t count = static_cast<uint32_t>(lineStarts.size() - 1);
        if (line < count)
            return {line, 0};
        if (count > 0 && lineStarts[count] > lineStarts[count - 1] && text[lineStarts[count] - 1] == '\n')
            return {count, 0};
        if (count == 0)
            return {0, 0};
        return {count - 1, lineStarts[count] - lineStarts[count - 1]};
    }

    bool Parse(TSTree* old) {
        TSTree* tree2 = ts_parser_parse_string(parser, old, text.data(), static_cast<uint32_t>(text.size()));
        if (!tree2)
            return false;
        tree = tree2;
        ++generation;
        return true;
    }

    std::string_view NodeText(TSNode node) const {
        uint32_t start = ts_node_start_byte(node);
        uint32_t end = ts_node_end_byte(node);
        if (start > text.size() || end > text.size() || end < start)
            return {};
        return std::string_view(text).substr(start, end - start);
    }

    bool Holds(const Predicate& p, const TSQueryMatch& match) {
        bool anyTrue = false;
        bool allTrue = true;
        bool seenCapture = false;
        for (uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index != p.capture)
                continue;
            seenCapture = true;
            std::string_view value = NodeText(match.captures[i].node);
            bool holds = false;
            switch (p.kind) {
            case Predicate::Equal:
                if (p.otherCapture >= 0) {
                    for (uint16_t j = 0; j < match.capture_count; ++j)
                        if (match.captures[j].index == p.otherCapture)
                            holds = value == NodeText(match.captures[j].node);
                } else {
                    holds = !p.values.empty() && value == p.values[0];
                }
                break;
            case Predicate::Match:
                if (p.regex) {
                    if (!matchData)
                        matchData = pcre2_match_data_create(1, nullptr);
                    holds = pcre2_match(p.regex, reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0, 0,
                                        matchData, nullptr) >= 0;
                }
                break;
            case Predicate::AnyOf: holds = std::find(p.values.begin(), p.values.end(), value) != p.values.end(); break;
            }
            if (p.negate)
                holds = !holds;
            anyTrue = anyTrue || holds;
            allTrue = allTrue && holds;
        }
        if (!seenCapture)
            return true;
        return p.any ? anyTrue : allTrue;
    }

    bool MatchHolds(const Grammar& of, const TSQueryMatch& match) {
        for (const Predicate& p : of.predicates[match.pattern_index])
            if (!Holds(p, match))
                return false;
        return true;
    }

    bool IsLong(uint32_t line) const { return lineStarts[line + 1] - lineStarts[line] > Highlighter::LongLine; }

    // Bytes of an inner grammar's text parsed beyond those asked for, at
    // most, on either side.
    static constexpr uint32_t InnerMargin = 4096;

    // The row and column of a byte offset of the text.
    TSPoint PointAt(uint32_t byte) const {
        auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), byte);
        const uint32_t row = static_cast<uint32_t>(after - lineStarts.begin()) - 1;
        return {row, byte - lineStarts[row]};
    }

    // The text of the inner grammar within [rangeStart, rangeEnd): the outer
    // nodes that hold it are parsed, for these bytes only, as one text of
    // the inner grammar, and its captures are claimed over the outer ones
    // (they lie inside them).
    template <typename Claimer>
    void ClaimInner(uint32_t rangeStart, uint32_t rangeEnd, Claimer& claimCaptures) {
        std::vector<TSRange> ranges;
        ts_query_cursor_set_byte_range(cursor, rangeStart, rangeEnd);
        ts_query_cursor_exec(cursor, grammar->innerNodes, ts_tree_root_node(tree));
        TSQueryMatch match;
        uint32_t captureIndex = 0;
        while (ts_query_cursor_next_capture(cursor, &match, &captureIndex)) {
            TSNode node = match.captures[captureIndex].node;
            // A node reaching far outside the bytes asked for (a paragraph of
            // a megabyte on one line) is parsed only near them.
            const uint32_t low = rangeStart > InnerMargin ? rangeStart - InnerMargin : 0;
            const uint32_t high = rangeEnd + std::min<uint32_t>(InnerMargin, UINT32_MAX - rangeEnd);
            const uint32_t start = std::max(ts_node_start_byte(node), low);
            const uint32_t end = std::min(ts_node_end_byte(node), high);
            TSRange range{PointAt(start), PointAt(end), start, end};
            // Ranges must ascend without overlapping.
            if (!ranges.empty() && range.start_byte < ranges.back().end_byte)
                continue;
            if (range.end_byte > range.start_byte)
                ranges.push_back(range);
        }
        if (ranges.empty())
            return;
        if (!innerParser) {
            innerParser = ts_parser_new();
            if (!ts_parser_set_language(innerParser, grammar->inner->language)) {
                ts_parser_delete(innerParser);
                innerParser = nullptr;
                return;
            }
        }
        if (!ts_parser_set_included_ranges(innerParser, ranges.data(), static_cast<uint32_t>(ranges.size())))
            return;
        TSTree* inner = ts_parser_parse_string(innerParser, nullptr, text.data(), static_cast<uint32_t>(text.size()));
        if (!inner)
            return;
        claimCaptures(*grammar->inner, inner, innerStyles);
        ts_tree_delete(inner);
    }

    // Styles the bytes [rangeStart, rangeEnd) of the text, and appends to
    // out[line - first] the runs of each line from `first` to `last` that
    // fall in them.
    void StyleRange(uint32_t rangeStart, uint32_t rangeEnd, uint32_t first, uint32_t last,
                    std::vector<std::vector<StyleRun>>& out) {
        if (rangeEnd <= rangeStart)
            return;
        // Which capture owns each byte: the captures come in the order of
        // their nodes' starts, and for one node in the order of the
        // patterns; a later capture wins unless its node is larger (an outer
        // node never covers an inner one's colour), so that for one node the
        // last pattern, the most particular, decides.
        struct Claim {
            const void* node;
            uint32_t length;
            TextStyle style;
        };
        std::vector<Claim> claims;
        std::vector<int32_t> owner(rangeEnd - rangeStart, -1);
        auto claimCaptures = [&](const Grammar& of, TSTree* in, const std::vector<TextStyle>& styles) {
            ts_query_cursor_set_byte_range(cursor, rangeStart, rangeEnd);
            ts_query_cursor_exec(cursor, of.query, ts_tree_root_node(in));
            TSQueryMatch match;
            uint32_t captureIndex = 0;
            while (ts_query_cursor_next_capture(cursor, &match, &captureIndex)) {
                const TSQueryCapture& capture = match.captures[captureIndex];
                if (!MatchHolds(of, match))
                    continue;
                uint32_t start = std::max(ts_node_start_byte(capture.node), rangeStart);
                uint32_t end = std::min(ts_node_end_byte(capture.node), rangeEnd);
                if (start >= end)
                    continue;
                Claim claim{capture.node.id, ts_node_end_byte(capture.node) - ts_node_start_byte(capture.node),
                            styles[capture.index]};
                int32_t index = static_cast<int32_t>(claims.size());
                claims.push_back(claim);
                for (uint32_t b = start; b < end; ++b) {
                    int32_t& o = owner[b - rangeStart];
                    if (o < 0 || claims[o].node == claim.node || claim.length <= claims[o].length)
                        o = index;
                }
            }
        };
        claimCaptures(*grammar, tree, captureStyles);
        if (grammar->inner)
            ClaimInner(rangeStart, rangeEnd, claimCaptures);
        for (uint32_t line = first; line <= last; ++line) {
            std::vector<StyleRun>& runs = out[line - first];
            uint32_t lineStart = lineStarts[line];
            uint32_t from = std::max(lineStart, rangeStart);
            uint32_t end = std::min(ContentEnd(line), rangeEnd);
            for (uint32_t b = from; b < end; ++b) {
                int32_t o = owner[b - rangeStart];
                if (o < 0 || claims[o].style.IsPlain())
                    continue;
                const TextStyle& style = claims[o].style;
                uint32_t index = b - lineStart;
                if (!runs.empty() && runs.back().end == index && runs.back().style == style)
                    runs.back().end = index + 1;
                else
                    runs.push_back({index, index + 1, style});
            }
        }
    }

    // The styles of the window's lines, kept in `styles`. Stretches of short
    // lines are styled whole, each with one query; a long line is left to
    // LineStyles, which styles only the part of it that is asked for.
    void ComputeStyles(uint32_t first, uint32_t last) {
        uint32_t count = static_cast<uint32_t>(lineStarts.size() - 1);
        last = std::min(last, count - 1);
        styles.assign(last - first + 1, {});
        stylesFirst = first;
        stylesLast = last;
        stylesGeneration = generation;
        std::vector<std::vector<StyleRun>> part;
        for (uint32_t a = first; a <= last;) {
            if (IsLong(a)) {
                ++a;
                continue;
            }
            uint32_t b = a;
            while (b < last && !IsLong(b + 1))
                ++b;
            part.assign(b - a + 1, {});
            StyleRange(lineStarts[a], lineStarts[b + 1], a, b, part);
            for (uint32_t line = a; line <= b; ++line)
                styles[line - first] = std::move(part[line - a]);
            a = b + 1;
        }
    }
};

Highlighter::Highlighter() : state_(std::make_unique<State>()) {}

Highlighter::~Highlighter() = default;

bool Highlighter::Available() {
    return true;
}

bool Highlighter::HasGrammar(const std::string& language) {
    return !language.empty() && FindGrammar(language) != nullptr;
}

void Highlighter::SetLanguage(const std::string& language) {
    if (language == language_)
        return;
    language_ = language;
    state_->Drop();
    state_->seen = false;
    state_->grammar = language.empty() ? nullptr : FindGrammar(language);
    if (state_->grammar) {
        if (!state_->parser)
            state_->parser = ts_parser_new();
        if (!state_->cursor)
            state_->cursor = ts_query_cursor_new();
        if (!ts_parser_set_language(state_->parser, state_->grammar->language))
            state_->grammar = nullptr;
    }
    state_->ComputeCaptureStyles();
}

void Highlighter::SetColours(const SyntaxColours* colours) {
    state_->colours = colours;
    state_->ComputeCaptureStyles();
    state_->stylesGeneration = UINT64_MAX;
}

void Highlighter::SetEnabled(bool enabled) {
    if (enabled == state_->enabled)
        return;
    state_->enabled = enabled;
    state_->seen = false;
}

void Highlighter::SetLimit(uint64_t bytes) {
    // Offsets into a parsed text are 32-bit.
    state_->limit = std::min<uint64_t>(bytes, UINT32_MAX - 1);
    state_->seen = false;
}

void Highlighter::Reset() {
    state_->Drop();
    state_->seen = false;
}

bool Highlighter::IsActive() const {
    return state_->tree != nullptr;
}

bool Highlighter::TakeLimitNotice() {
    bool notice = state_->limitNotice;
    state_->limitNotice = false;
    return notice;
}

uint64_t Highlighter::ParsedSize() const {
    return state_->text.size();
}

LineRange Highlighter::Update(const Buffer& buffer, bool compareAll) {
    State& s = *state_;
    const bool had = s.tree != nullptr;
    if (automatic_ && s.enabled)
        DetectFrom(buffer);
    if (!s.enabled || !s.grammar) {
        // Plain now: the rows that had colours lose them.
        if (!had)
            return {};
        s.Drop();
        return LineRange::All();
    }
    const uint64_t changes = Paragraph::ChangeCount();
    const uint32_t count = buffer.GetCount();
    if (!compareAll && s.seen && s.buffer == &buffer && s.changes == changes && s.lineCount == count)
        return {};
    s.seen = true;
    s.buffer = &buffer;
    s.changes = changes;
    s.lineCount = count;

    auto terminator = [](const Paragraph& p) -> std::string_view {
        switch (p.GetLineEnd()) {
        case LineEndLF: return "\n";
        case LineEndCRLF: return "\r\n";
        default: return "";
        }
    };
    uint64_t size = 0;
    for (uint32_t line = 0; line < count; ++line) {
        const Paragraph& p = buffer.GetParagraph(line);
        size += p.GetLength() + terminator(p).size();
    }
    // A text above the limit, or one whose parse would not fit in the
    // memory the process may still take (a tree takes some 25 bytes a byte
    // of source, more in some grammars, and tree-sitter ends the program
    // when an allocation fails), is shown plain.
    // The room is looked for before a first parse and whenever the text has
    // grown by a megabyte since (a large paste).
    bool fits = size <= s.limit;
    if (fits && (!s.tree || size > s.probedSize + (1u << 20))) {
        void* room = std::malloc(static_cast<size_t>(size) * ParseBytesPerByte + (16u << 20));
        fits = room != nullptr;
        std::free(room);
        s.probedSize = fits ? size : 0;
    }
    if (!fits) {
        s.Drop();
        if (!s.tooLarge)
            s.limitNotice = true;
        s.tooLarge = true;
        return had ? LineRange::All() : LineRange{};
    }
    s.tooLarge = false;

    auto lineBytes = [&](uint32_t line, std::string& out) {
        const Paragraph& p = buffer.GetParagraph(line);
        if (p.GetLength() > 0)
            out.append(p.Data(), p.GetLength());
        out.append(terminator(p));
    };
    if (!s.tree) {
        s.text.clear();
        s.text.reserve(size);
        s.lineStarts.assign(1, 0);
        for (uint32_t line = 0; line < count; ++line) {
            lineBytes(line, s.text);
            s.lineStarts.push_back(static_cast<uint32_t>(s.text.size()));
        }
        if (!s.Parse(nullptr))
            s.Drop();
        return LineRange::All();
    }

    // The lines that differ: a common run at the start and one at the end
    // are kept, the stretch between is replaced.
    const uint32_t oldCount = static_cast<uint32_t>(s.lineStarts.size() - 1);
    auto same = [&](uint32_t newLine, uint32_t oldLine) {
        const Paragraph& p = buffer.GetParagraph(newLine);
        std::string_view end = terminator(p);
        uint32_t start = s.lineStarts[oldLine];
        uint32_t length = s.lineStarts[oldLine + 1] - start;
        if (length != p.GetLength() + end.size())
            return false;
        return (p.GetLength() == 0 || std::memcmp(s.text.data() + start, p.Data(), p.GetLength()) == 0) &&
               std::memcmp(s.text.data() + start + p.GetLength(), end.data(), end.size()) == 0;
    };
    uint32_t head = 0;
    while (head < oldCount && head < count && same(head, head))
        ++head;
    if (head == oldCount && head == count)
        return {};
    uint32_t tail = 0;
    while (tail < oldCount - head && tail < count - head && same(count - 1 - tail, oldCount - 1 - tail))
        ++tail;
    const uint32_t oldEndLine = oldCount - tail;
    const uint32_t newEndLine = count - tail;

    TSInputEdit edit{};
    edit.start_byte = s.lineStarts[head];
    edit.old_end_byte = s.lineStarts[oldEndLine];
    edit.start_point = s.PointOf(head);
    edit.old_end_point = s.PointOf(oldEndLine);

    std::string middle;
    for (uint32_t line = head; line < newEndLine; ++line)
        lineBytes(line, middle);
    s.text.replace(edit.start_byte, edit.old_end_byte - edit.start_byte, middle);
    std::vector<uint32_t> starts;
    starts.reserve(newEndLine - head);
    uint32_t at = edit.start_byte;
    for (uint32_t line = head; line < newEndLine; ++line) {
        const Paragraph& p = buffer.GetParagraph(line);
        at += static_cast<uint32_t>(p.GetLength() + terminator(p).size());
        starts.push_back(at);
    }
    const int64_t shift = static_cast<int64_t>(middle.size()) - (edit.old_end_byte - edit.start_byte);
    std::vector<uint32_t> rest(s.lineStarts.begin() + oldEndLine + 1, s.lineStarts.end());
    s.lineStarts.resize(head + 1);
    s.lineStarts.insert(s.lineStarts.end(), starts.begin(), starts.end());
    for (uint32_t value : rest)
        s.lineStarts.push_back(static_cast<uint32_t>(value + shift));

    edit.new_end_byte = static_cast<uint32_t>(edit.start_byte + middle.size());
    edit.new_end_point = s.PointOf(newEndLine);
    ts_tree_edit(s.tree, &edit);
    TSTree* old = s.tree;
    s.tree = nullptr;
    if (!s.Parse(old)) {
        ts_tree_delete(old);
        s.Drop();
        return LineRange::All();
    }

    ts_tree_delete(old);
    // Any line may have changed colour, above the edit too (a token read
    // anew); asking tree-sitter which costs more than the window's rows
    // take to repaint, and only those are drawn.
    return LineRange::All();
}

const std::vector<StyleRun>& Highlighter::LineStyles(uint32_t line, uint32_t windowFirst, uint32_t windowLast,
                                                     uint32_t from, uint32_t to) {
    State& s = *state_;
    if (!s.tree || !s.grammar || s.lineStarts.size() < 2 || line >= s.lineStarts.size() - 1)
        return s.none;
    if (s.IsLong(line)) {
        const uint32_t start = s.lineStarts[line];
        const uint32_t length = s.ContentEnd(line) - start;
        from = std::min(from, length);
        to = std::max(std::min(to, length), from);
        s.longLine.assign(1, {});
        s.StyleRange(start + from, start + to, line, line, s.longLine);
        return s.longLine[0];
    }
    if (s.stylesGeneration != s.generation || line < s.stylesFirst || line > s.stylesLast) {
        if (windowFirst > line || windowLast < line || windowLast - windowFirst > 1000) {
            windowFirst = line;
            windowLast = line;
        }
        s.ComputeStyles(windowFirst, windowLast);
    }
    return s.styles[line - s.stylesFirst];
}

#else  // no grammars in this build: every text is plain

struct Highlighter::State {
    std::vector<StyleRun> none;
};

Highlighter::Highlighter() : state_(std::make_unique<State>()) {}
Highlighter::~Highlighter() = default;
bool Highlighter::Available() {
    return false;
}
bool Highlighter::HasGrammar(const std::string&) {
    return false;
}
void Highlighter::SetLanguage(const std::string& language) {
    language_ = language;
}
void Highlighter::SetColours(const SyntaxColours*) {}
void Highlighter::SetEnabled(bool) {}
void Highlighter::SetLimit(uint64_t) {}
LineRange Highlighter::Update(const Buffer& buffer, bool) {
    if (automatic_)
        DetectFrom(buffer);
    return {};
}
void Highlighter::Reset() {}
bool Highlighter::IsActive() const {
    return false;
}
bool Highlighter::TakeLimitNotice() {
    return false;
}
uint64_t Highlighter::ParsedSize() const {
    return 0;
}
const std::vector<StyleRun>& Highlighter::LineStyles(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    return state_->none;
}

#endif
