/*
 * Finds the message ids that C++ sources ask of UserMessageAccessor objects, and the groups they
 * are asked in, by reading tokens instead of compiling. Scanner::scan hands the collected sources
 * to a Program, which tokenizes the files, gathers functions, classes and constants, and then
 * walks the function bodies. Collecting rounds first learn which parameters and functions carry
 * groups; one last walk records the asked ids and the groups that calls hand over. A group from
 * outside a function stays a placeholder until the end, when the handed values replace it.
 * Expressions that cannot be read are reported as dynamics, placeholders nobody fills as unhanded.
 */
#include "MessageIdScanner.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

namespace msgscan
{
namespace
{
//==============================================================================
// Tokens

enum class Kind
{
    // Keywords are words as well; the parser tells them apart by their value.
    word,
    text,
    // Character literals get this kind too, so that 'a' is not taken for a message text or joined
    // to a string beside it.
    number,
    symbol
};

// The smallest piece the parser sees. Comments, white space and preprocessor directives leave no
// token, so neighbours in the list may be far apart in the source.
struct Token
{
    Kind kind;
    std::string value;  // a text token holds the literal's characters, escapes resolved
    int line;
};

// The cast is needed because the character functions of the C library are undefined for negative
// values, which a plain char holds for bytes above 127 where it is signed.
bool isWordStart (char c) { return std::isalpha ((unsigned char) c) || c == '_'; }
bool isWordChar (char c) { return std::isalnum ((unsigned char) c) || c == '_'; }

// Makes one pass in which each branch consumes a whole token or a skipped stretch. The order of
// the branches matters: comments and directives go before symbols, and words before literals
// because a literal may have a prefix.
std::vector<Token> tokenize (const std::string& s)
{
    std::vector<Token> tokens;
    const size_t n = s.size();
    size_t i = 0;
    int line = 1;
    bool lineStart = true;

    // "a" followed by "b" becomes one text token "ab" that keeps the line of the first. Later code
    // can therefore take a message id split over several lines as a single token.
    const auto push = [&tokens, &line] (Kind kind, std::string value)
    {
        // Adjacent literals are one literal.
        if (kind == Kind::text && ! tokens.empty() && tokens.back().kind == Kind::text)
            tokens.back().value += value;
        else
            tokens.push_back ({ kind, std::move (value), line });
    };

    while (i < n)
    {
        const char c = s[i];
        // The zero at the end of the text lets the two-character tests below go without a bounds
        // check of their own.
        const char next = i + 1 < n ? s[i + 1] : '\0';
        if (c == '\n')
        {
            ++line;
            // Stays true over leading blanks and turns false at the first token of the line, so
            // that a "#" further on is not read as a directive.
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace ((unsigned char) c))
        {
            ++i;
            continue;
        }
        if (c == '/' && next == '/')
        {
            // Stops in front of the line break, which the main loop then counts.
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && next == '*')
        {
            i += 2;
            while (i + 1 < n && ! (s[i] == '*' && s[i + 1] == '/'))
                line += s[i++] == '\n' ? 1 : 0;
            i += 2;
            continue;
        }
        if (c == '#' && lineStart)
        {
            // A directive, with its continued lines.
            while (i < n && s[i] != '\n')
            {
                // A backslash at the end of a line carries the directive on, so a macro body of
                // several lines is dropped whole. Without this its later lines would be parsed as
                // declarations.
                if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n')
                {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;

        if (isWordStart (c))
        {
            size_t j = i;
            while (j < n && isWordChar (s[j]))
                ++j;
            const auto word = s.substr (i, j - i);
            // The prefix counts only when the quote follows directly; otherwise R or L is an
            // ordinary name.
            const bool rawString = j < n && s[j] == '"' && (word == "R" || word == "u8R" || word == "LR" || word == "uR" || word == "UR");
            const bool prefixedString = j < n && s[j] == '"' && (word == "u8" || word == "L" || word == "u" || word == "U");
            if (rawString)
            {
                const auto open = s.find ('(', j);
                // In R"x(a"b)x" the delimiter becomes )x" and the value a"b: quotes and
                // backslashes inside are plain characters. Without a closing delimiter the value
                // runs to the end of the text.
                const auto delimiter = ")" + s.substr (j + 1, open - j - 1) + "\"";
                const auto close = s.find (delimiter, open);
                const auto end = close == std::string::npos ? n : close;
                std::string value = s.substr (open + 1, end - open - 1);
                line += (int) std::count (value.begin(), value.end(), '\n');
                push (Kind::text, value);
                i = end == n ? n : end + delimiter.size();
                continue;
            }
            if (! prefixedString)
            {
                push (Kind::word, word);
                i = j;
                continue;
            }
            i = j;  // the literal follows
        }

        // Reads s[i] and not c, because a skipped prefix has moved i on to the quote.
        if (s[i] == '"' || s[i] == '\'')
        {
            const char quote = s[i++];
            std::string value;
            // A line break ends the literal too, so an apostrophe without its partner swallows no
            // more than the rest of its line.
            while (i < n && s[i] != quote && s[i] != '\n')
            {
                if (s[i] == '\\' && i + 1 < n)
                {
                    const char e = s[i + 1];
                    value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    i += 2;
                    continue;
                }
                value += s[i++];
            }
            ++i;
            push (quote == '"' ? Kind::text : Kind::number, value);
            continue;
        }

        if (std::isdigit ((unsigned char) c) || (c == '.' && std::isdigit ((unsigned char) next)))
        {
            size_t j = i;
            // Takes in digit separators, suffixes and exponent signs, so 1'000, 0x1Fu and 1.5e-3
            // are one token each. Looking at s[j - 1] is in range because the first character is a
            // digit or a point.
            while (j < n && (isWordChar (s[j]) || s[j] == '.' || s[j] == '\''
                             || ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E'))))
                ++j;
            push (Kind::number, s.substr (i, j - i));
            i = j;
            continue;
        }

        // ">>" is left out on purpose of the angle matching: the end of vector<vector<int>> has to
        // arrive as two single ">". "->" and "<<" are pairs, so their angle characters are not
        // counted as brackets.
        static const char* const pairs[] = { "::", "->", "<<", "&&", "||", "==", "!=", "<=", ">=", "+=", "-=", "++", "--" };
        bool matched = false;
        for (const auto* pair : pairs)
            if (c == pair[0] && next == pair[1])
            {
                push (Kind::symbol, pair);
                i += 2;
                matched = true;
                break;
            }
        if (! matched)
            push (Kind::symbol, std::string (1, c)), ++i;
    }
    return tokens;
}

//==============================================================================
// What the sources declare

struct Range
{
    // An index range means nothing without its file's token list; whoever keeps a Range also keeps
    // the file index. Equal bounds mean nothing is there.
    size_t begin = 0, end = 0;  // token indexes, end excluded
    bool empty() const { return begin >= end; }
};

// The type keeps words only, without "&", "*" and "::", so const juce::String& id gives the type
// const, juce, String and the name id. An unnamed parameter has an empty name.
struct Param
{
    std::vector<std::string> type;
    std::string name;
};

// One function with a body. Mere declarations are not kept, so a call to a function defined
// outside the given sources finds no parameters to hand groups to.
struct Function
{
    int file = 0;
    std::string name;
    std::string cls;  // the class it belongs to, empty for a free function
    std::vector<std::string> returnType;
    std::vector<Param> params;
    Range init;  // a constructor's initialiser list
    Range body;
    bool isConstructor = false;
    bool fileLocal = false;  // a free function of a source file: called from that file only
};

// A non-static UserMessageAccessor member of a class. Its initialiser is a token range in the file
// that declares the class, which need not be the file that uses the member.
struct Member
{
    bool handed = true;  // no initialiser: filled by the constructor from what it is given
    int file = 0;
    Range init;
};

// Classes are known by their last name without namespaces, so definitions that share a name share
// this entry, with the bases and members of both.
struct ClassInfo
{
    std::vector<std::string> bases;
    std::map<std::string, Member> accessorMembers;
};

// A name bound to one string literal. The class is empty for a constant at namespace scope.
struct Constant
{
    int file;
    std::string cls;
    std::string name;
    std::string value;
};

struct File
{
    std::string path;
    std::string name;  // without folders
    // Header and source of one unit share the stem, which lets code in Panel.cpp find the
    // constants of Panel.h.
    std::string stem;  // without folders and extension
    bool isSource = false;
    std::vector<Token> tokens;
};

bool isSymbol (const Token& t, const char* s) { return t.kind == Kind::symbol && t.value == s; }
bool isWord (const Token& t, const char* s) { return t.kind == Kind::word && t.value == s; }

bool contains (const std::vector<std::string>& words, const char* word)
{
    return std::find (words.begin(), words.end(), word) != words.end();
}

bool isAllCaps (const std::string& word)
{
    // Three characters at least, so short names such as T or ID followed by a bracket are still
    // parsed as declarations.
    return word.size() > 2 && std::all_of (word.begin(), word.end(), [] (char c) { return std::isupper ((unsigned char) c) || std::isdigit ((unsigned char) c) || c == '_'; });
}

std::string joined (const std::vector<Token>& t, Range r)
{
    std::string text;
    for (size_t i = r.begin; i < r.end && i < t.size(); ++i)
    {
        if (! text.empty())
            text += ' ';
        // The quotes come back because the result is shown to people in reports; escapes stay
        // resolved.
        text += t[i].kind == Kind::text ? "\"" + t[i].value + "\"" : t[i].value;
    }
    return text;
}

/** The index of the bracket closing the one at open, or the end of the tokens. */
size_t matching (const std::vector<Token>& t, size_t open)
{
    // Only the kind of bracket found at open is counted, and only in symbol tokens, so a bracket
    // inside a text does not disturb the depth. The token at open must itself be a bracket.
    // Callers have to expect the token count as the result and either clamp it or compare it.
    const auto& o = t[open].value;
    const char* close = o == "(" ? ")" : o == "[" ? "]" : "}";
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i)
    {
        if (t[i].kind != Kind::symbol)
            continue;
        if (t[i].value == o)
            ++depth;
        else if (t[i].value == close && --depth == 0)
            return i;
    }
    return t.size();
}

/** The index of the ">" closing the "<" at open; brackets inside are skipped. */
size_t matchingAngle (const std::vector<Token>& t, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i)
    {
        if (isSymbol (t[i], "(") || isSymbol (t[i], "[") || isSymbol (t[i], "{"))
        {
            i = matching (t, i);
            continue;
        }
        // These tokens cannot stand inside a template argument list, so the "<" was a comparison,
        // as in a < b; and the caller gets the end of the tokens as "no match".
        if (isSymbol (t[i], ";") || isSymbol (t[i], ")") || isSymbol (t[i], "}"))
            return t.size();
        if (isSymbol (t[i], "<"))
            ++depth;
        else if (isSymbol (t[i], ">") && --depth == 0)
            return i;
    }
    return t.size();
}

/** The arguments of a bracket group: split at its top-level commas. */
std::vector<Range> splitArguments (const std::vector<Token>& t, size_t open, size_t close)
{
    std::vector<Range> parts;
    // An empty pair of brackets gives no arguments at all, not one empty argument; the counting in
    // site and ask depends on that. For (a, f (b, c)) the result is two ranges, a and f (b, c).
    if (close <= open + 1)
        return parts;
    size_t start = open + 1;
    for (size_t i = open + 1; i < close; ++i)
    {
        if (isSymbol (t[i], "(") || isSymbol (t[i], "[") || isSymbol (t[i], "{"))
            i = matching (t, i);
        else if (isSymbol (t[i], ","))
        {
            parts.push_back ({ start, i });
            start = i + 1;
        }
    }
    parts.push_back ({ start, close });
    return parts;
}

/** Skips to the ";" that ends a declaration, over bracket groups; returns the index after it. */
size_t skipDeclaration (const std::vector<Token>& t, size_t i, size_t end)
{
    while (i < end)
    {
        // Jumping over groups keeps the semicolons inside a body or a for header from ending the
        // declaration early.
        if (isSymbol (t[i], "(") || isSymbol (t[i], "[") || isSymbol (t[i], "{"))
            i = matching (t, i) + 1;
        else if (isSymbol (t[i], ";"))
            return i + 1;
        else if (isSymbol (t[i], "}"))
            return i;  // the end of the enclosing scope
        else
            ++i;
    }
    return end;
}

//==============================================================================
class Program
{
public:
    // Tokenizes every file before parsing any, then builds the look-up tables from the finished
    // lists. The sources are only read here; scan works on the tables.
    explicit Program (const std::vector<std::pair<std::string, std::string>>& sources)
    {
        for (const auto& [path, text] : sources)
        {
            File f;
            f.path = path;
            // Without a slash the search gives npos, and npos + 1 is 0, so the whole path is the
            // name. "ui/Panel.cpp" gives the name "Panel.cpp" and the stem "Panel".
            f.name = path.substr (path.find_last_of ('/') + 1);
            f.stem = f.name.substr (0, f.name.find_last_of ('.'));
            const auto extension = f.name.substr (f.name.find_last_of ('.') + 1);
            f.isSource = extension == "cpp" || extension == "cc" || extension == "mm";
            f.tokens = tokenize (text);
            files_.push_back (std::move (f));
        }
        for (int i = 0; i < (int) files_.size(); ++i)
            parseScope (i, 0, files_[(size_t) i].tokens.size(), {}, false);

        // The table holds pointers into constants_, so it can be filled only after the last
        // constant was added: a growing vector would move its elements.
        for (const auto& k : constants_)
            constantsByName_[k.name].push_back (&k);
        for (size_t i = 0; i < functions_.size(); ++i)
        {
            const auto& f = functions_[i];
            functionsByEntity_[entityOf (f, files_[(size_t) f.file])].push_back (i);
            // Constructors are looked up through their class instead. Several overloads or
            // definitions in one class list that class once.
            if (! f.cls.empty() && ! f.isConstructor)
            {
                auto& classes = methodClasses_[f.name];
                if (std::find (classes.begin(), classes.end(), f.cls) == classes.end())
                    classes.push_back (f.cls);
            }
        }
    }

    Result scan()
    {
        // The parameters that carry a group are found from how they are used, which can
        // depend on other parameters: a few rounds settle them.
        for (int round = 0; round < 6; ++round)
        {
            // The three tables only grow, so their total size shows whether a round learned
            // something new. A chain in which one function passes a group on to the next may need
            // a round for each link.
            const auto before = groupParams_.size() + forwarders_.size() + accessorFunctions_.size();
            collecting_ = true;
            // The cached overloads were built from the group parameters known at that time and
            // would hide those found since.
            overloads_.clear();
            for (const auto& function : functions_)
                walk (function);
            // The first round cannot end the loop, because what it found takes effect in functions
            // walked earlier only in the next round.
            if (groupParams_.size() + forwarders_.size() + accessorFunctions_.size() == before && round > 0)
                break;
        }

        // From here on ask, hand and addDynamic record what they meet. Doing so in the rounds
        // above would repeat each finding per round and report expressions that a later round can
        // read.
        collecting_ = false;
        overloads_.clear();
        for (const auto& function : functions_)
            walk (function);

        Result result;
        // A set, because one asked id can meet the same missing key by several ways; the report
        // then names it once and in sorted order.
        std::set<std::string> unhanded;
        for (const auto& pending : pending_)
        {
            std::set<std::string> visiting;
            std::vector<std::string> missingKeys;
            // One asked id gives one use for each group it can have: handed groups "editor" and
            // "mixer" with the id "title" give "editor/title" and "mixer/title".
            for (const auto& group : expand (pending.group, visiting, missingKeys))
                result.uses.push_back ({ joinId (group, pending.id), pending.arguments, pending.where });
            for (const auto& key : missingKeys)
                unhanded.insert (key + " (asked at " + pending.where + ")");
        }
        result.dynamics = dynamics_;
        result.unhanded.assign (unhanded.begin(), unhanded.end());
        return result;
    }

private:
    //==========================================================================
    // Declarations

    void parseScope (int fileIndex, size_t begin, size_t end, const std::string& cls, bool anonymous)
    {
        // Each branch handles one item of the scope and moves i behind it. The function calls
        // itself for namespaces and, through parseClass, for class bodies, with cls naming the
        // class whose members are being read.
        const auto& t = files_[(size_t) fileIndex].tokens;
        size_t i = begin;
        while (i < end)
        {
            const auto& token = t[i];
            // Helpers may stop in front of a closing bracket; stepping over it here guarantees
            // that the loop moves on.
            if (isSymbol (token, ";") || isSymbol (token, "}"))
            {
                ++i;
                continue;
            }
            if (isWord (token, "namespace"))
            {
                size_t j = i + 1;
                // Passes a name of any depth, such as a::b. An alias ends at "=" and a directive
                // at ";", so neither opens a scope.
                while (j < end && ! isSymbol (t[j], "{") && ! isSymbol (t[j], ";") && ! isSymbol (t[j], "="))
                    ++j;
                if (j < end && isSymbol (t[j], "{"))
                {
                    const auto close = std::min (matching (t, j), end);
                    // A bracket directly after the keyword means an unnamed namespace. The flag is
                    // passed down, so functions in namespaces nested in it count as file-local as
                    // well.
                    parseScope (fileIndex, j + 1, close, {}, anonymous || j == i + 1);
                    i = close + 1;
                }
                else
                    i = skipDeclaration (t, j, end);
                continue;
            }
            if (isWord (token, "template") && i + 1 < end && isSymbol (t[i + 1], "<"))
            {
                // Only the template head is skipped; the class or function behind it is read in
                // the next turn like any other.
                i = std::min (matchingAngle (t, i + 1), end) + 1;
                continue;
            }
            if ((isWord (token, "public") || isWord (token, "private") || isWord (token, "protected")) && i + 1 < end
                && isSymbol (t[i + 1], ":"))
            {
                i += 2;
                continue;
            }
            if (isWord (token, "using") || isWord (token, "typedef") || isWord (token, "friend") || isWord (token, "static_assert")
                || isWord (token, "enum"))
            {
                // None of these hold code or constants that the walk uses. Skipping an enum as a
                // whole also keeps its enumerators from being read as variables.
                i = skipDeclaration (t, i, end);
                continue;
            }
            if (isWord (token, "extern") && i + 2 < end && t[i + 1].kind == Kind::text && isSymbol (t[i + 2], "{"))
            {
                const auto close = std::min (matching (t, i + 2), end);
                parseScope (fileIndex, i + 3, close, cls, anonymous);
                i = close + 1;
                continue;
            }
            if ((isWord (token, "class") || isWord (token, "struct") || isWord (token, "union")) && i + 1 < end && t[i + 1].kind == Kind::word)
            {
                // Gets no value for something like struct Point origin; or a function that returns
                // a struct, which then goes on to parseDeclaration.
                if (const auto next = parseClass (fileIndex, i, end))
                {
                    i = *next;
                    continue;
                }
            }
            if (token.kind == Kind::word && isAllCaps (token.value) && i + 1 < end && isSymbol (t[i + 1], "("))
            {
                // A macro such as JUCE_DECLARE_NON_COPYABLE (X), with or without a ";".
                i = matching (t, i + 1) + 1;
                continue;
            }
            i = parseDeclaration (fileIndex, i, end, cls, anonymous);
        }
    }

    /** A class definition at i: its bases and members. The index after it, or none when
        it is only named (a declaration, an elaborated type). */
    std::optional<size_t> parseClass (int fileIndex, size_t i, size_t end)
    {
        const auto& t = files_[(size_t) fileIndex].tokens;
        const auto name = t[i + 1].value;
        size_t j = i + 2;
        std::vector<std::string> bases;
        while (j < end && ! isSymbol (t[j], "{") && ! isSymbol (t[j], ";"))
        {
            // Such a symbol before any "{" shows that the class name is part of another
            // declaration, for example a return type in front of a parameter list. A comma is
            // allowed once a base was found, since it then separates bases.
            if (isSymbol (t[j], "(") || isSymbol (t[j], ")") || isSymbol (t[j], ">") || isSymbol (t[j], "=") || isSymbol (t[j], ","))
            {
                if (! (isSymbol (t[j], ",") && ! bases.empty()))
                    return std::nullopt;
            }
            if (isSymbol (t[j], "<"))
            {
                j = matchingAngle (t, j);
                if (j >= end)
                    return std::nullopt;
            }
            else if (t[j].kind == Kind::word && j + 1 < end && (isSymbol (t[j + 1], "{") || isSymbol (t[j + 1], ",") || isSymbol (t[j + 1], "<")))
            {
                // A base is the last word before ",", "<" or "{": public juce::Component, private
                // List<Item> gives Component and List. The position test keeps "final" in class
                // Panel final { from counting as a base.
                if (j > i + 2)
                    bases.push_back (t[j].value);
            }
            ++j;
        }
        if (j >= end || ! isSymbol (t[j], "{"))
            return std::nullopt;

        const auto close = std::min (matching (t, j), end);
        auto& info = classes_[name];
        // Adds to what is there instead of replacing it, because another definition of the same
        // name may have filled the entry already.
        info.bases.insert (info.bases.end(), bases.begin(), bases.end());
        parseScope (fileIndex, j + 1, close, name, false);
        // Runs on to the semicolon, and so also passes a variable declared between the closing
        // bracket and the semicolon.
        return skipDeclaration (t, close + 1, end);
    }

    // Decides between a function and a variable by looking for the first "(" that follows a word
    // outside template arguments and before any "=". Returns the index where the enclosing scope
    // goes on.
    size_t parseDeclaration (int fileIndex, size_t i, size_t end, const std::string& cls, bool anonymous)
    {
        const auto& t = files_[(size_t) fileIndex].tokens;
        size_t j = i;
        size_t paren = std::string::npos;
        bool assigned = false;
        while (j < end)
        {
            if (isWord (t[j], "operator"))
            {
                // The parameter list follows the operator's symbol; "()" is that symbol.
                size_t k = j + 1;
                if (k + 1 < end && isSymbol (t[k], "(") && isSymbol (t[k + 1], ")"))
                    k += 2;
                while (k < end && ! isSymbol (t[k], "("))
                    ++k;
                if (! assigned && paren == std::string::npos)
                    paren = k;
                // The next turn finds the "(" at k, sees that it is the recorded parameter list
                // and leaves the loop.
                j = k;
                continue;
            }
            if (isSymbol (t[j], "("))
            {
                if (paren == std::string::npos && ! assigned && j > i && t[j - 1].kind == Kind::word)
                    paren = j;
                if (paren != std::string::npos && paren == j)
                    break;
                j = matching (t, j) + 1;
                continue;
            }
            if (isSymbol (t[j], "["))
            {
                j = matching (t, j) + 1;
                continue;
            }
            // Without this jump the bracket in std::function<void (int)> done; would be taken for
            // a parameter list and the member for a function called void.
            if (isSymbol (t[j], "<") && j > i && t[j - 1].kind == Kind::word && ! assigned)
            {
                const auto close = matchingAngle (t, j);
                if (close < end)
                {
                    j = close + 1;
                    continue;
                }
            }
            // Brackets after "=" belong to the value, so auto size = measure (1); stays a
            // variable.
            if (isSymbol (t[j], "="))
                assigned = true;
            if (isSymbol (t[j], ";") || isSymbol (t[j], "{") || isSymbol (t[j], "}"))
                break;
            ++j;
        }

        if (paren != std::string::npos && paren < end)
        {
            // const juce::String name ("text"); is a constant, not a function.
            if (paren + 2 < end && t[paren + 1].kind == Kind::text && isSymbol (t[paren + 2], ")"))
            {
                recordVariable (fileIndex, { i, paren + 3 }, cls);
                return skipDeclaration (t, paren + 3, end);
            }
            return parseFunction (fileIndex, i, paren, end, cls, anonymous);
        }

        // A variable: a string constant, or an accessor member of a class.
        size_t last = j;
        // A braced initialiser is part of the variable and must be inside the range, or the text
        // in name { "text" } would not be seen.
        if (j < end && isSymbol (t[j], "{"))
            last = matching (t, j) + 1;
        recordVariable (fileIndex, { i, std::min (last, end) }, cls);
        if (j < end && isSymbol (t[j], "}"))
            return j;  // the end of the scope, left to the caller
        return skipDeclaration (t, j, end);
    }

    // Goes through the words of a declaration and keeps those passed so far as its type, until one
    // is followed by an initialiser that fits. For static const char* title = "Main" the words
    // static, const and char are collected, then title is recorded with the value Main.
    void recordVariable (int fileIndex, Range r, const std::string& cls)
    {
        const auto& t = files_[(size_t) fileIndex].tokens;
        std::vector<std::string> words;
        for (size_t k = r.begin; k < r.end; ++k)
        {
            if (t[k].kind != Kind::word)
            {
                if (isSymbol (t[k], "=") || isSymbol (t[k], "(") || isSymbol (t[k], "{"))
                    break;
                continue;
            }
            const auto& name = t[k].value;
            const auto next = k + 1;
            if (next >= t.size())
                break;
            const bool stringType = contains (words, "char") || contains (words, "String") || contains (words, "string")
                                    || contains (words, "string_view") || contains (words, "auto") || contains (words, "StringRef");
            if (stringType && ! words.empty())
            {
                // name = "text";  name ("text");  name { "text" };
                const bool byAssign = isSymbol (t[next], "=") && next + 1 < t.size() && t[next + 1].kind == Kind::text;
                // The literal must be alone between the brackets; a text followed by further
                // arguments is not taken as the constant's value.
                const bool byBracket = (isSymbol (t[next], "(") || isSymbol (t[next], "{")) && next + 2 < t.size()
                                       && t[next + 1].kind == Kind::text && (isSymbol (t[next + 2], ")") || isSymbol (t[next + 2], "}"));
                if (byAssign || byBracket)
                {
                    constants_.push_back ({ fileIndex, cls, name, t[next + 1].value });
                    return;
                }
            }
            // Static accessors are left out, because a constructor does not fill them.
            if (contains (words, "UserMessageAccessor") && ! cls.empty() && ! contains (words, "static"))
            {
                Member member;
                member.file = fileIndex;
                if (isSymbol (t[next], "{") || isSymbol (t[next], "("))
                {
                    member.handed = false;
                    member.init = { next + 1, matching (t, next) };
                }
                else if (isSymbol (t[next], "="))
                {
                    member.handed = false;
                    member.init = { next + 1, r.end };
                }
                // A member without initialiser has to end right after its name; anything else
                // there means the word was not the name of a member.
                if (member.handed && ! isSymbol (t[next], ";"))
                    return;
                classes_[cls].accessorMembers[name] = member;
                return;
            }
            words.push_back (name);
        }
    }

    // Splits a function head into name, class, return type and parameters, then looks behind the
    // parameter list for an initialiser list and a body. The function is stored only when a body
    // is found.
    size_t parseFunction (int fileIndex, size_t i, size_t paren, size_t end, const std::string& cls, bool anonymous)
    {
        const auto& t = files_[(size_t) fileIndex].tokens;
        const auto close = matching (t, paren);
        Function f;
        f.file = fileIndex;

        // The name, its qualifiers and the return type before them.
        size_t nameAt = paren - 1;
        if (isWord (t[nameAt], "operator") || (nameAt > i && isWord (t[nameAt - 1], "operator")))
            f.name = "operator";
        else
            f.name = t[nameAt].value;
        if (nameAt > i && isSymbol (t[nameAt - 1], "~"))
        {
            // The "~" keeps the destructor's name different from the class name, so it is not
            // taken for a constructor; nameAt steps back so that the qualifiers are found in front
            // of the "~".
            f.name = "~" + f.name;
            --nameAt;
        }
        std::vector<std::string> qualifiers;
        size_t q = nameAt;
        // Collects from right to left but keeps the source order: void ui::Panel::show gives the
        // qualifiers ui and Panel, the name show and the return type void.
        while (q >= i + 2 && isSymbol (t[q - 1], "::") && t[q - 2].kind == Kind::word)
        {
            qualifiers.insert (qualifiers.begin(), t[q - 2].value);
            q -= 2;
        }
        for (size_t k = i; k < q; ++k)
            if (t[k].kind == Kind::word)
                f.returnType.push_back (t[k].value);

        f.cls = cls;
        // Outside a class the last qualifier is taken as the class, even if no such class was
        // parsed. Inside a class body the surrounding class stays, unless the qualifier names a
        // known class.
        if (! qualifiers.empty() && (cls.empty() || classes_.count (qualifiers.back()) != 0))
            f.cls = qualifiers.back();
        f.isConstructor = ! f.cls.empty() && f.name == f.cls;
        // Unnamed namespaces and static functions in a header are not counted as file-local, since
        // several sources may include it.
        f.fileLocal = f.cls.empty() && (anonymous || contains (f.returnType, "static")) && files_[(size_t) fileIndex].isSource;

        for (const auto& part : splitArguments (t, paren, close))
        {
            Param p;
            size_t stop = part.end;
            for (size_t k = part.begin; k < part.end; ++k)
                if (isSymbol (t[k], "="))
                {
                    stop = k;
                    break;
                }
            for (size_t k = part.begin; k < stop; ++k)
                if (t[k].kind == Kind::word)
                    p.type.push_back (t[k].value);
            // A single word such as int is a type without a name; with two or more, the last word
            // is the name if it stands directly before the end or the "=".
            if (! p.type.empty() && stop > part.begin && t[stop - 1].kind == Kind::word && p.type.size() > 1)
            {
                p.name = p.type.back();
                p.type.pop_back();
            }
            f.params.push_back (p);
        }

        // What follows the parameter list: qualifiers, then a body, an initialiser list or nothing.
        size_t k = close + 1;
        while (k < end)
        {
            if (isWord (t[k], "const") || isWord (t[k], "override") || isWord (t[k], "final") || isWord (t[k], "mutable")
                || isWord (t[k], "volatile") || isSymbol (t[k], "&") || isSymbol (t[k], "&&"))
                ++k;
            else if (isWord (t[k], "noexcept"))
                k = (k + 1 < end && isSymbol (t[k + 1], "(")) ? matching (t, k + 1) + 1 : k + 1;
            else if (isSymbol (t[k], "->"))
            {
                ++k;
                while (k < end && ! isSymbol (t[k], "{") && ! isSymbol (t[k], ";") && ! isSymbol (t[k], "="))
                    k = isSymbol (t[k], "<") ? matchingAngle (t, k) + 1 : k + 1;
            }
            else
                break;
        }
        if (k >= end)
            return end;
        if (isSymbol (t[k], ":"))
        {
            // The initialiser list: "name (...)" or "name { ... }" items up to the body.
            size_t m = k + 1;
            const auto initBegin = m;
            // A "{" after a name opens an item's value; one after a closing bracket opens the
            // body. In : a (1), b { 2 } { the second "{" is the body.
            while (m < end && ! (isSymbol (t[m], "{") && (isSymbol (t[m - 1], ")") || isSymbol (t[m - 1], "}"))))
            {
                if (isSymbol (t[m], "(") || isSymbol (t[m], "{"))
                    m = matching (t, m) + 1;
                else if (isSymbol (t[m], "<"))
                    m = matchingAngle (t, m) + 1;
                else
                    ++m;
            }
            // The range begins right behind the ":"; walk counts on that when it passes the index
            // of the ":" as an opening bracket.
            f.init = { initBegin, m };
            k = m;
        }
        if (k < end && isSymbol (t[k], "{"))
        {
            const auto bodyEnd = std::min (matching (t, k), end);
            f.body = { k + 1, bodyEnd };
            functions_.push_back (f);
            return bodyEnd + 1;
        }
        // Ends here for plain declarations and for = default, = delete and = 0, none of which have
        // code to walk.
        return skipDeclaration (t, k, end);
    }

    //==========================================================================
    // Values

    /** What an expression stands for: groups, ids or accessors' groups. A group handed from
        outside is written "@key@" followed by what the code adds to it. */
    using Values = std::set<std::string>;

    // What the walk knows about a name in scope. An opaque entry is more than a missing one: it
    // hides a member or constant of the same name, so that the look-up does not answer with the
    // wrong text.
    struct Local
    {
        enum Type
        {
            accessor,
            text,
            opaque
        } type;
        Values values;
        // The position in the function's parameter list, or -1 for a variable declared in the
        // body.
        int paramIndex = -1;
    };

    // The place from which an expression is read: file, function and the open blocks, innermost
    // last.
    struct Context
    {
        const File* file;
        int fileIndex;
        const Function* function;
        std::vector<std::map<std::string, Local>> scopes;

        const Local* find (const std::string& name) const
        {
            // Searches from the innermost block outwards, so that an inner declaration shadows an
            // outer one.
            for (auto s = scopes.rbegin(); s != scopes.rend(); ++s)
                if (const auto found = s->find (name); found != s->end())
                    return &found->second;
            return nullptr;
        }
    };

    static std::string entityOf (const Function& f, const File& file)
    {
        // Gives keys such as "class:Panel", "fn:Panel::show", "fn:Tool.cpp:label" and "fn:label".
        // Overloads share a key, so parameters of the same name in them share their groups. The
        // file name keeps equally named local helpers of two sources apart.
        if (f.isConstructor)
            return "class:" + f.cls;
        if (! f.cls.empty())
            return "fn:" + f.cls + "::" + f.name;
        if (f.fileLocal)
            return "fn:" + file.name + ":" + f.name;
        return "fn:" + f.name;
    }

    std::string paramKey (const Context& c, const std::string& name) const
    {
        // For a constructor this has the same form as the key of an accessor member, so a
        // parameter and a member that share a name share their handed groups. expand copes with
        // the resulting self-reference.
        return entityOf (*c.function, *c.file) + "." + name;
    }

    static std::string symbolic (const std::string& key) { return "@" + key + "@"; }

    /** A string constant by name, as the compiler would find it from the code's class and file. */
    std::optional<std::string> constant (const Context& c, const std::string& qualifier, const std::string& name) const
    {
        const auto named = constantsByName_.find (name);
        if (named == constantsByName_.end())
            return std::nullopt;
        const auto& candidates = named->second;

        const auto inClass = [&] (const std::string& cls) -> const Constant*
        {
            // Searches the class and then its bases. The set of seen names ends the search when a
            // base is reachable twice or classes that share a name seem to derive from each other.
            std::vector<std::string> pending { cls };
            std::set<std::string> seen;
            while (! pending.empty())
            {
                const auto current = pending.back();
                pending.pop_back();
                if (current.empty() || ! seen.insert (current).second)
                    continue;
                for (const auto* k : candidates)
                    if (k->cls == current)
                        return k;
                if (const auto found = classes_.find (current); found != classes_.end())
                    pending.insert (pending.end(), found->second.bases.begin(), found->second.bases.end());
            }
            return nullptr;
        };

        // A qualifier may also be a namespace. It then matches no class, and the search goes on as
        // for an unqualified name.
        if (! qualifier.empty())
            if (const auto* k = inClass (qualifier))
                return k->value;
        if (c.function != nullptr)
            if (const auto* k = inClass (c.function->cls))
                return k->value;
        for (const auto* k : candidates)
            if (k->file == c.fileIndex && k->cls.empty())
                return k->value;
        // Next come constants of the header or source with the same stem, as Panel.cpp commonly
        // includes Panel.h.
        for (const auto* k : candidates)
            if (files_[(size_t) k->file].stem == c.file->stem && k->cls.empty())
                return k->value;
        // Includes are not followed, so several constants of this name may be left. If they all
        // hold the same text it does not matter which is meant; if they differ, no answer is
        // better than a wrong id.
        const auto& first = candidates.front()->value;
        if (std::all_of (candidates.begin(), candidates.end(), [&first] (const Constant* k) { return k->value == first; }))
            return first;
        return std::nullopt;
    }

    /** The accessor a member of the code's class stands for. */
    std::optional<Values> memberAccessor (const Context& c, const std::string& name)
    {
        if (c.function == nullptr)
            return std::nullopt;
        std::vector<std::string> pending { c.function->cls };
        std::set<std::string> seen;
        while (! pending.empty())
        {
            const auto cls = pending.back();
            pending.pop_back();
            if (cls.empty() || ! seen.insert (cls).second)
                continue;
            const auto found = classes_.find (cls);
            if (found == classes_.end())
                continue;
            if (const auto member = found->second.accessorMembers.find (name); member != found->second.accessorMembers.end())
            {
                // The groups come from the constructor's callers, so the member is answered by a
                // placeholder that expand fills later.
                if (member->second.handed)
                    return Values { symbolic ("class:" + cls + "." + name) };
                // The initialiser is read in its own class.
                Function owner;
                // A bare Function with class and file is enough for the look-ups: names in the
                // initialiser then resolve from the declaring class, even if the member is used in
                // a derived one.
                owner.cls = cls;
                owner.file = member->second.file;
                Context memberContext { &files_[(size_t) member->second.file], member->second.file, &owner, { {} } };
                return resolve (memberContext, files_[(size_t) member->second.file].tokens, member->second.init, true, false);
            }
            pending.insert (pending.end(), found->second.bases.begin(), found->second.bases.end());
        }
        return std::nullopt;
    }

    std::optional<Values> accessorFunction (const Context& c, const std::string& name) const
    {
        // The first key that is known wins: a function local to the file, then a free function,
        // then methods of the class and its bases.
        std::vector<std::string> keys { "fn:" + c.file->name + ":" + name, "fn:" + name };
        for (const auto& cls : lineageOf (c.function != nullptr ? c.function->cls : std::string()))
            keys.push_back ("fn:" + cls + "::" + name);
        for (const auto& key : keys)
            if (const auto found = accessorFunctions_.find (key); found != accessorFunctions_.end())
                return found->second;
        return std::nullopt;
    }

    static Values concatenate (const Values& left, const Values& right)
    {
        // Joins each left text with each right one: "a/" and "b/" with "x" give "a/x" and "b/x".
        // An empty side gives an empty result.
        Values out;
        for (const auto& a : left)
            for (const auto& b : right)
                out.insert (a + b);
        return out;
    }

    /** Marks a parameter of the code's function as one that carries a group. */
    void noteGroupParameter (const Context& c, const std::string& name)
    {
        // Works only in the collecting rounds, and only for names that are parameters. From the
        // next round on, walk declares such a parameter as a placeholder text instead of an opaque
        // local.
        if (collecting_ && c.function != nullptr)
            for (size_t i = 0; i < c.function->params.size(); ++i)
                if (c.function->params[i].name == name)
                    groupParams_.insert (paramKey (c, name));
    }

    /** The values of an expression: a text, a group or an accessor (which stands for its
        group). None when the scanner cannot tell. */
    std::optional<Values> resolve (Context& c, const std::vector<Token>& t, Range r, bool accessorAllowed, bool noting)
    {
        // Outer parentheses and std::move.
        while (! r.empty())
        {
            // The bracket must close at the very end of the range; in (a) + (b) the first one
            // closes earlier and nothing is peeled off.
            if (isSymbol (t[r.begin], "(") && matching (t, r.begin) == r.end - 1)
                r = { r.begin + 1, r.end - 1 };
            else if (r.end - r.begin > 4 && isWord (t[r.begin], "std") && isWord (t[r.begin + 2], "move") && isSymbol (t[r.begin + 3], "(")
                     && matching (t, r.begin + 3) == r.end - 1)
                r = { r.begin + 4, r.end - 1 };
            else
                break;
        }
        if (r.empty())
            return std::nullopt;

        // cond ? a : b
        for (size_t i = r.begin; i < r.end; ++i)
        {
            // A "?" inside brackets belongs to an argument, not to this expression.
            if (isSymbol (t[i], "(") || isSymbol (t[i], "[") || isSymbol (t[i], "{"))
            {
                i = matching (t, i);
                continue;
            }
            if (isSymbol (t[i], "?"))
            {
                size_t colon = i + 1;
                // Counts inner conditionals so that the right ":" is found. In a ? b ? "x" : "y" :
                // "z" the first ":" takes the depth back to 0 and the second one splits the
                // expression.
                int depth = 0;
                for (; colon < r.end; ++colon)
                {
                    if (isSymbol (t[colon], "(") || isSymbol (t[colon], "[") || isSymbol (t[colon], "{"))
                        colon = matching (t, colon);
                    else if (isSymbol (t[colon], "?"))
                        ++depth;
                    else if (isSymbol (t[colon], ":") && depth-- == 0)
                        break;
                }
                auto a = resolve (c, t, { i + 1, colon }, accessorAllowed, noting);
                auto b = resolve (c, t, { colon + 1, r.end }, accessorAllowed, noting);
                // Both branches must be readable; with only one of them the result would look
                // complete and the other id would be lost. Otherwise big ? "large" : "small" gives
                // both texts.
                if (! a || ! b)
                    return std::nullopt;
                a->insert (b->begin(), b->end());
                return a;
            }
        }

        // a + b
        std::vector<Range> terms;
        size_t start = r.begin;
        for (size_t i = r.begin; i < r.end; ++i)
        {
            if (isSymbol (t[i], "(") || isSymbol (t[i], "[") || isSymbol (t[i], "{"))
                i = matching (t, i);
            else if (isSymbol (t[i], "+") && i > start)
            {
                terms.push_back ({ start, i });
                start = i + 1;
            }
        }
        terms.push_back ({ start, r.end });
        if (terms.size() > 1)
        {
            // Starts with one empty text, not with an empty set, since joining anything to an
            // empty set gives nothing.
            Values out { std::string() };
            for (const auto& term : terms)
            {
                const auto values = resolveTerm (c, t, term, accessorAllowed, noting);
                if (! values)
                    return std::nullopt;
                out = concatenate (out, *values);
            }
            // Only a handed group may stand first: "@key@" followed by text.
            for (const auto& v : out)
                if (v.find ('@', 1) != std::string::npos && v.front() != '@')
                    return std::nullopt;
            return out;
        }
        return resolveTerm (c, t, r, accessorAllowed, noting);
    }

    // Tries the known forms of a single term one after another, the most specific first. A form
    // that is recognised but not allowed here ends the search with no value.
    std::optional<Values> resolveTerm (Context& c, const std::vector<Token>& t, Range r, bool accessorAllowed, bool noting)
    {
        const auto n = r.end - r.begin;
        if (n == 1 && t[r.begin].kind == Kind::text)
            return Values { t[r.begin].value };

        // juce::String ("text"), juce::StringRef ("text")
        size_t k = r.begin;
        // Passes namespace qualifiers, so juce::String and String are treated alike.
        while (k + 1 < r.end && t[k].kind == Kind::word && isSymbol (t[k + 1], "::"))
            k += 2;
        if (k + 1 < r.end && (isWord (t[k], "String") || isWord (t[k], "StringRef") || isWord (t[k], "string"))
            && isSymbol (t[k + 1], "(") && matching (t, k + 1) == r.end - 1)
            return resolve (c, t, { k + 2, r.end - 1 }, false, noting);

        // common::UserMessageAccessor (group): the accessor stands for its group.
        if (k < r.end && isWord (t[k], "UserMessageAccessor") && k + 1 < r.end && (isSymbol (t[k + 1], "(") || isSymbol (t[k + 1], "{"))
            && matching (t, k + 1) == r.end - 1)
        {
            // An accessor is no text: where an id is expected, it must not be answered with its
            // group.
            if (! accessorAllowed)
                return std::nullopt;
            // Without an argument the group is empty, and joinId then leaves the id as it stands.
            if (k + 2 == r.end - 1)
                return Values { std::string() };
            // Whatever is passed here is a group by definition. Noting is therefore switched on,
            // and an opaque parameter found inside becomes a group parameter.
            return resolve (c, t, { k + 2, r.end - 1 }, true, true);
        }

        // accessor.getResourceFullId ({}).upToLastOccurrenceOf ("/", ...): the accessor's group.
        if (n > 3 && t[r.begin].kind == Kind::word && isSymbol (t[r.begin + 1], ".") && isWord (t[r.begin + 2], "getResourceFullId"))
        {
            const auto call = r.begin + 3;
            // Accepts empty brackets or {} as first argument. With a real id the result would be a
            // full id and not the group.
            const bool noId = call + 1 < r.end && isSymbol (t[call], "(")
                              && (isSymbol (t[call + 1], ")") || (call + 3 < r.end && isSymbol (t[call + 1], "{") && isSymbol (t[call + 2], "}")));
            auto accessor = noId ? resolve (c, t, { r.begin, r.begin + 1 }, true, true) : std::nullopt;
            if (! accessor)
                return std::nullopt;
            Values groups;
            for (const auto& v : *accessor)
                groups.insert (v.size() > 1 && v.back() == '/' ? v.substr (0, v.size() - 1) : v);
            return groups;
        }

        // function (): an accessor made by a function.
        if (n == 3 && t[r.begin].kind == Kind::word && isSymbol (t[r.begin + 1], "(") && isSymbol (t[r.begin + 2], ")"))
        {
            if (! accessorAllowed)
                return std::nullopt;
            return accessorFunction (c, t[r.begin].value);
        }

        // names[i]: an element of a local list of texts.
        if (n >= 4 && t[r.begin].kind == Kind::word && isSymbol (t[r.begin + 1], "[") && matching (t, r.begin + 1) == r.end - 1)
        {
            // The index is not looked at: each text in the list counts as possible.
            if (const auto* local = c.find (t[r.begin].value); local != nullptr && local->type == Local::text)
                return local->values;
            return std::nullopt;
        }

        // A name: local, parameter, member or constant, maybe qualified; "this->" allowed.
        if (n >= 3 && isWord (t[r.begin], "this") && isSymbol (t[r.begin + 1], "->"))
            r.begin += 2;
        std::string qualifier;
        k = r.begin;
        while (k + 1 < r.end && t[k].kind == Kind::word && isSymbol (t[k + 1], "::"))
        {
            qualifier = t[k].value;
            k += 2;
        }
        // Tokens left over mean a call, an operator or a member access that is not understood.
        if (k + 1 != r.end || t[k].kind != Kind::word)
            return std::nullopt;
        const auto& name = t[k].value;

        if (qualifier.empty())
        {
            // Locals come before members and members before constants, as in the language itself.
            // A qualified name skips the first two.
            if (const auto* local = c.find (name))
            {
                if (local->type == Local::opaque)
                {
                    // This is where group parameters are discovered: the caller asked for a group
                    // and found a parameter not yet known to carry one. The answer is still none
                    // in this round.
                    if (noting)
                        noteGroupParameter (c, name);
                    return std::nullopt;
                }
                if (local->type == Local::accessor && ! accessorAllowed)
                    return std::nullopt;
                return local->values;
            }
            if (auto member = memberAccessor (c, name))
            {
                if (! accessorAllowed)
                    return std::nullopt;
                return member;
            }
        }
        if (auto value = constant (c, qualifier, name))
            return Values { *value };
        return std::nullopt;
    }

    //==========================================================================
    // Walking the code of a function

    struct Pending
    {
        std::string group;
        std::string id;
        int arguments;
        std::string where;
    };

    // A function that takes an id as a parameter and asks it of its own groups. Calls to it are
    // treated as if they asked the id themselves.
    struct Forwarder
    {
        std::string file;  // called from this file only
        size_t index;      // the id's parameter
        Values groups;
        int arguments;
    };

    std::string where (const Context& c, const std::vector<Token>& t, size_t i) const
    {
        // The line is 0 for an index behind the last token, as an empty range at the end of a file
        // can give.
        return c.file->path + ":" + std::to_string (i < t.size() ? t[i].line : 0);
    }

    void addDynamic (const Context& c, const std::vector<Token>& t, Range r)
    {
        if (! collecting_)
            dynamics_.push_back ({ c.file->name, joined (t, r), where (c, t, r.begin) });
    }

    /** One asked id: the accessor's groups and the call's arguments. */
    void ask (Context& c, const std::vector<Token>& t, const Values& groups, const std::vector<Range>& arguments)
    {
        if (arguments.empty())
            return;
        const auto& first = arguments.front();
        // The arguments after the id are counted, not read.
        const int count = (int) arguments.size() - 1;
        auto ids = resolve (c, t, first, false, false);
        if (! ids)
        {
            // An id handed in by the caller: the function forwards ids to these groups.
            if (first.end == first.begin + 1 && t[first.begin].kind == Kind::word && c.function != nullptr)
            {
                const auto& params = c.function->params;
                // The name must still mean the parameter at this point: if a local of the same
                // name has a known text, find returns that and this case does not apply.
                for (size_t p = 0; p < params.size(); ++p)
                    if (params[p].name == t[first.begin].value && c.find (params[p].name) != nullptr
                        && c.find (params[p].name)->type == Local::opaque)
                    {
                        if (collecting_)
                        {
                            // For label (id) { return messages (id); } the entry is stored under
                            // "label" and the file, with index 0 and the groups of messages. A
                            // call label ("ok") in that file then asks "ok" of those groups.
                            // Groups of several asks in one function add up.
                            auto& forwarder = forwarders_[c.function->name + "@" + c.file->name];
                            forwarder.file = c.file->name;
                            forwarder.index = p;
                            forwarder.groups.insert (groups.begin(), groups.end());
                            forwarder.arguments = count;
                        }
                        // Nothing is reported here even in the last walk; if a caller passes
                        // something unreadable, the finding appears at that call.
                        return;
                    }
            }
            addDynamic (c, t, first);
            return;
        }
        if (collecting_)
            return;
        // Each group is paired with each id, so two groups and two possible ids give four entries.
        for (const auto& group : groups)
            for (const auto& id : *ids)
                pending_.push_back ({ group, id, count, where (c, t, first.begin) });
    }

    // The parts of a parameter list that matter for handing over groups. The indexes ascend, and
    // the accessor indexes are also among the group indexes.
    struct Overload
    {
        std::vector<std::string> names;  // parameter names
        std::vector<size_t> groupIndexes;
        std::vector<size_t> accessorIndexes;
    };

    /** The callables that take a group or an accessor: constructors of a class, functions. */
    std::vector<Overload> overloadsOf (const std::string& entity) const
    {
        std::vector<Overload> out;
        const auto found = functionsByEntity_.find (entity);
        if (found == functionsByEntity_.end())
            return out;
        for (auto index : found->second)
        {
            const auto& f = functions_[index];
            Overload o;
            for (size_t i = 0; i < f.params.size(); ++i)
            {
                o.names.push_back (f.params[i].name);
                const bool accessor = contains (f.params[i].type, "UserMessageAccessor");
                if (accessor)
                    o.accessorIndexes.push_back (i);
                if (accessor || groupParams_.count (entity + "." + f.params[i].name) != 0)
                    o.groupIndexes.push_back (i);
            }
            // Functions without a group parameter are dropped, so site can leave at once for most
            // calls and may use the last group index without checking for an empty list.
            if (! o.groupIndexes.empty())
                out.push_back (o);
        }
        return out;
    }

    /** A call of a class's constructor or of a function at t[open]: the groups its arguments
        carry are handed to the parameters they fill. prefix is the number of leading
        arguments a wrapper (launch, make_unique) takes for itself; -1 when unknown. */
    void site (Context& c, const std::vector<Token>& t, const std::string& entity, size_t open, int prefix, bool certain = true)
    {
        const auto overloads = overloadsCache (entity);
        if (overloads.empty())
            return;
        const auto arguments = splitArguments (t, open, matching (t, open));

        // Positions cannot be matched here, so arguments are picked by what they are. Each
        // accessor found goes to the accessor parameters of all overloads, which may hand over
        // more than the real call does.
        if (prefix < 0)
        {
            // Forwarded through a wrapper whose own arguments are not known: every accessor
            // among the arguments goes to the accessor parameters.
            for (const auto& argument : arguments)
            {
                if (! isAccessorExpression (c, t, argument))
                    continue;
                if (auto values = resolve (c, t, argument, true, true))
                    for (const auto& o : overloads)
                        for (auto index : o.accessorIndexes)
                            hand (entity + "." + o.names[index], *values);
            }
            return;
        }

        const auto given = arguments.size() >= (size_t) prefix ? arguments.size() - (size_t) prefix : 0;
        bool accepted = false;
        std::optional<Range> failed;
        for (const auto& o : overloads)
        {
            // An overload fits when the call gives no more arguments than it has parameters and
            // reaches its last group parameter. With three parameters and the group at index 1,
            // two or three arguments fit, one or four do not.
            if (given > o.names.size() || given <= o.groupIndexes.back())
                continue;
            // Values are gathered first and handed over only if each group argument could be read,
            // so a failing overload leaves nothing half done.
            std::vector<std::pair<std::string, Values>> handed;
            bool resolved = true;
            for (auto index : o.groupIndexes)
            {
                const auto& argument = arguments[(size_t) prefix + index];
                auto values = resolve (c, t, argument, true, true);
                if (! values)
                {
                    resolved = false;
                    if (! failed)
                        failed = argument;
                    break;
                }
                handed.push_back ({ entity + "." + o.names[index], *values });
            }
            if (! resolved)
                continue;
            accepted = true;
            for (const auto& [key, values] : handed)
                hand (key, values);
        }
        // Reported when some overload fitted by count but none could be read. The flag is off when
        // the call may belong to a different class.
        if (! accepted && failed && certain)
            addDynamic (c, t, *failed);
    }

    const std::vector<Overload>& overloadsCache (const std::string& entity)
    {
        auto found = overloads_.find (entity);
        // References to map entries stay valid while others are added; scan clears the table
        // between rounds.
        if (found == overloads_.end())
            found = overloads_.emplace (entity, overloadsOf (entity)).first;
        return found->second;
    }

    bool isAccessorExpression (Context& c, const std::vector<Token>& t, Range r)
    {
        // Mentioning the type anywhere in the range is enough. The other checks need a lone name
        // or a call without arguments.
        for (size_t i = r.begin; i < r.end; ++i)
            if (isWord (t[i], "UserMessageAccessor"))
                return true;
        if (r.end - r.begin > 4 && isWord (t[r.begin], "std") && isWord (t[r.begin + 2], "move"))
            r = { r.begin + 4, r.end - 1 };
        if (r.end == r.begin + 1 && t[r.begin].kind == Kind::word)
        {
            if (const auto* local = c.find (t[r.begin].value))
                return local->type == Local::accessor;
            return memberAccessor (c, t[r.begin].value).has_value();
        }
        if (r.end == r.begin + 3 && t[r.begin].kind == Kind::word && isSymbol (t[r.begin + 1], "("))
            return accessorFunction (c, t[r.begin].value).has_value();
        return false;
    }

    // Adds the values to what a parameter or member may receive. A value can itself be a
    // placeholder when the caller only passes its own parameter on.
    void hand (const std::string& key, const Values& values)
    {
        if (! collecting_)
            handed_[key].insert (values.begin(), values.end());
    }

    static bool isEntityName (const std::string& word, const std::set<std::string>& names) { return names.count (word) != 0; }

    // Walks one function with its parameters as the first scope. It runs once for each round and
    // once at the end; what it records depends on collecting_.
    void walk (const Function& f)
    {
        const auto& file = files_[(size_t) f.file];
        const auto& t = file.tokens;
        Context c { &file, f.file, &f, {} };
        c.scopes.emplace_back();
        for (size_t i = 0; i < f.params.size(); ++i)
        {
            const auto& p = f.params[i];
            if (p.name.empty())
                continue;
            // An ordinary parameter is opaque. An accessor, or a parameter already known to carry
            // a group, starts as the placeholder of its own key and can be used in expressions
            // like a text.
            Local local { Local::opaque, {}, (int) i };
            const auto key = paramKey (c, p.name);
            if (contains (p.type, "UserMessageAccessor"))
                local = { Local::accessor, { symbolic (key) }, (int) i };
            else if (groupParams_.count (key) != 0)
                local = { Local::text, { symbolic (key) }, (int) i };
            c.scopes.back()[p.name] = local;
        }

        // The initialiser list: members filled from what the constructor is given, and base
        // classes built with it.
        if (! f.init.empty())
        {
            // The ":" in front of the list plays the opening bracket, since splitArguments starts
            // behind the index it is given.
            for (const auto& item : splitArguments (t, f.init.begin - 1, f.init.end))
            {
                size_t open = item.begin;
                while (open < item.end && ! isSymbol (t[open], "(") && ! isSymbol (t[open], "{"))
                    ++open;
                if (open >= item.end || open == item.begin)
                    continue;
                const auto& name = t[open - 1].value;
                const auto close = matching (t, open);
                if (classes_.count (f.cls) != 0)
                {
                    const auto& members = classes_.at (f.cls).accessorMembers;
                    if (const auto member = members.find (name); member != members.end() && member->second.handed)
                    {
                        // For Panel (const String& g) : messages (g) this hands the placeholder of
                        // g to the member messages. Callers of the constructor fill g, and expand
                        // follows both steps.
                        if (auto values = resolve (c, t, { open + 1, close }, true, true))
                            hand ("class:" + f.cls + "." + name, *values);
                        continue;
                    }
                }
                // Other members and base classes are walked as code; a base with a known
                // constructor is then treated as a constructor call there.
                walkRange (c, t, { item.begin, item.end });
            }
        }
        walkRange (c, t, f.body);

        // A function that hands out an accessor.
        if (collecting_ && contains (f.returnType, "UserMessageAccessor") && f.params.empty())
        {
            const auto key = entityOf (f, file);
            if (accessorFunctions_.count (key) == 0)
                if (auto values = returned (c, t, f.body))
                    accessorFunctions_[key] = *values;
        }
    }

    std::optional<Values> returned (Context& c, const std::vector<Token>& t, Range body)
    {
        // The locals of the body are gone after the walk: declare them again on the way.
        c.scopes.resize (1);
        // Blocks are not tracked here, so names from inner blocks simply land in the one remaining
        // scope. The first return decides the answer; later ones are not read.
        for (size_t i = body.begin; i < body.end; ++i)
        {
            if (declaration (c, t, i, body.end))
                continue;
            if (isWord (t[i], "return"))
            {
                size_t e = i + 1;
                while (e < body.end && ! isSymbol (t[e], ";"))
                    ++e;
                return resolve (c, t, { i + 1, e }, true, true);
            }
        }
        return std::nullopt;
    }

    /** A local accessor or text at i; true when one was declared there. */
    bool declaration (Context& c, const std::vector<Token>& t, size_t i, size_t end)
    {
        // The result tells the caller whether to skip ahead. Accessors give true; texts and opaque
        // locals are recorded too but give false, so that calls in their initialisers are still
        // walked.
        if (t[i].kind != Kind::word)
            return false;

        // [const] [common::]UserMessageAccessor [&] name (group) | { group } | = value
        if (t[i].value == "UserMessageAccessor")
        {
            size_t k = i + 1;
            while (k < end && (isSymbol (t[k], "&") || isSymbol (t[k], "*")))
                ++k;
            // UserMessageAccessor (group) without a name is a temporary, which walkRange and
            // resolve deal with.
            if (k + 1 >= end || t[k].kind != Kind::word)
                return false;
            const auto& name = t[k].value;
            Range init;
            if (isSymbol (t[k + 1], "(") || isSymbol (t[k + 1], "{"))
                init = { k + 2, matching (t, k + 1) };
            else if (isSymbol (t[k + 1], "="))
            {
                size_t e = k + 2;
                while (e < end && ! isSymbol (t[e], ";"))
                    e = isSymbol (t[e], "(") || isSymbol (t[e], "{") ? matching (t, e) + 1 : e + 1;
                init = { k + 2, e };
            }
            else if (isSymbol (t[k + 1], ";"))
                init = {};
            else
                return false;
            // Declared without a value, the accessor has the empty group, so its ids are already
            // complete.
            auto values = init.empty() ? std::optional<Values> (Values { std::string() }) : resolve (c, t, init, true, true);
            if (! values)
            {
                addDynamic (c, t, init);
                // Still declared, but with no groups at all: the declaration is reported once, and
                // readable ids asked of it add no uses with a guessed group.
                values = Values {};
            }
            c.scopes.back()[name] = { Local::accessor, *values, -1 };
            return true;
        }

        // auto [&] name = value;  const juce::String name = value;  const char* name = value;
        const bool typed = t[i].value == "auto" || t[i].value == "String" || t[i].value == "char" || t[i].value == "StringRef";
        // Directly after "(" or "," the word belongs to a parameter or a loop header, not to a
        // declaration with an initialiser.
        if (! typed || (i > 0 && (isSymbol (t[i - 1], "(") || isSymbol (t[i - 1], ","))))
            return false;
        size_t k = i + 1;
        while (k < end && (isSymbol (t[k], "&") || isSymbol (t[k], "*") || isWord (t[k], "const")))
            ++k;
        if (k + 1 >= end || t[k].kind != Kind::word)
            return false;
        const auto& name = t[k].value;

        // const char* const names[] = { "a", "b" }: each use of names[...] may be any of them.
        if (isSymbol (t[k + 1], "[") && t[i].value == "char")
        {
            const auto afterSize = matching (t, k + 1) + 1;
            Local local { Local::opaque, {}, -1 };
            if (afterSize + 1 < end && isSymbol (t[afterSize], "=") && isSymbol (t[afterSize + 1], "{"))
            {
                local.type = Local::text;
                const auto close = matching (t, afterSize + 1);
                for (const auto& element : splitArguments (t, afterSize + 1, close))
                {
                    if (element.end != element.begin + 1 || t[element.begin].kind != Kind::text)
                    {
                        // One element that is no plain literal makes the whole list opaque,
                        // because a partial list would hide ids.
                        local = { Local::opaque, {}, -1 };
                        break;
                    }
                    local.values.insert (t[element.begin].value);
                }
            }
            c.scopes.back()[name] = local;
            return false;
        }

        Range init;
        if (isSymbol (t[k + 1], "="))
        {
            size_t e = k + 2;
            // A comma outside brackets ends the value as well, since another variable may follow
            // in the same declaration.
            while (e < end && ! isSymbol (t[e], ";") && ! isSymbol (t[e], ","))
                e = isSymbol (t[e], "(") || isSymbol (t[e], "{") || isSymbol (t[e], "[") ? matching (t, e) + 1 : e + 1;
            init = { k + 2, e };
        }
        else if ((isSymbol (t[k + 1], "(") || isSymbol (t[k + 1], "{")) && t[i].value != "auto")
            init = { k + 2, matching (t, k + 1) };
        else
            return false;

        // Recorded even when the value cannot be read, so that the name hides members and
        // constants from here on.
        Local local { Local::opaque, {}, -1 };
        if (isAccessorExpression (c, t, init))
        {
            if (auto values = resolve (c, t, init, true, false))
                local = { Local::accessor, *values, -1 };
        }
        else if (auto values = resolve (c, t, init, false, false))
            local = { Local::text, *values, -1 };
        c.scopes.back()[name] = local;
        return false;  // the initialiser is walked as code
    }

    // Goes through the tokens one by one and looks at what each word starts. After handling a call
    // it moves on by a single token, so calls nested in the arguments are visited as well.
    void walkRange (Context& c, const std::vector<Token>& t, Range r)
    {
        for (size_t i = r.begin; i < r.end; ++i)
        {
            const auto& token = t[i];
            if (isSymbol (token, "{"))
            {
                // Every "{" opens a scope, also that of a lambda or a braced list; what matters is
                // that each has its partner.
                c.scopes.emplace_back();
                continue;
            }
            if (isSymbol (token, "}"))
            {
                // The first scope holds the parameters and stays, whatever brackets follow.
                if (c.scopes.size() > 1)
                    c.scopes.pop_back();
                continue;
            }
            if (token.kind != Kind::word)
                continue;

            // this->show () is not counted as a call on another object, so it is looked up in the
            // own class like show ().
            const bool member = i > r.begin && (isSymbol (t[i - 1], ".") || (isSymbol (t[i - 1], "->") && ! (i > r.begin + 1 && isWord (t[i - 2], "this"))));
            const bool qualified = i > r.begin && isSymbol (t[i - 1], "::");

            if (declaration (c, t, i, r.end))
            {
                // Skip to the initialiser, which is walked as code.
                while (i + 1 < r.end && t[i + 1].kind != Kind::word)
                    ++i;
                ++i;
                continue;
            }

            // common::UserMessageAccessor (group) (id, ...)
            if (token.value == "UserMessageAccessor" && i + 1 < r.end && isSymbol (t[i + 1], "("))
            {
                const auto close = matching (t, i + 1);
                // A second pair of brackets means the temporary is asked at once. Without it, it
                // is only an argument or a value, and the code around it decides what happens.
                if (close + 1 < r.end && isSymbol (t[close + 1], "("))
                {
                    auto groups = resolve (c, t, { i + 2, close }, true, true);
                    if (! groups)
                        addDynamic (c, t, { i + 2, close });
                    else
                        ask (c, t, *groups, splitArguments (t, close + 1, matching (t, close + 1)));
                }
                continue;
            }

            // name<Class> (...): launch, executeNextCommand, make_unique and other wrappers.
            if (i + 1 < r.end && isSymbol (t[i + 1], "<"))
            {
                const auto closeAngle = matchingAngle (t, i + 1);
                if (closeAngle < r.end && closeAngle + 1 < r.end && isSymbol (t[closeAngle + 1], "("))
                {
                    std::string cls;
                    // Takes the last word before the first comma: make_unique<const ui::Panel>
                    // gives Panel.
                    for (size_t k = i + 2; k < closeAngle && ! isSymbol (t[k], ","); ++k)
                        if (t[k].kind == Kind::word && t[k].value != "const")
                            cls = t[k].value;
                    const auto& wrapper = token.value;
                    // With two leading arguments, launch<Panel> (a, b, "editor") hands "editor" to
                    // the first constructor parameter. For other wrappers the number is unknown
                    // and site picks accessors by type.
                    const int prefix = wrapper == "launch" ? 2 : wrapper == "executeNextCommand" ? 1
                                     : (wrapper == "make_unique" || wrapper == "make_shared") ? 0 : -1;
                    if (! cls.empty())
                        site (c, t, "class:" + cls, closeAngle + 1, prefix);
                    // The same call may also be a function template of the sources that takes a
                    // group itself.
                    callSite (c, t, token.value, closeAngle + 1, member, qualified);
                }
                continue;
            }

            if (i + 1 >= r.end)
                continue;

            // Class name (...) | Class name { ... } | Class (...): a constructor call.
            if (classes_.count (token.value) != 0)
            {
                // Covers a temporary as well as a named object; the bracket is one token further
                // on in the second case.
                if (isSymbol (t[i + 1], "(") || isSymbol (t[i + 1], "{"))
                    site (c, t, "class:" + token.value, i + 1, 0);
                else if (t[i + 1].kind == Kind::word && i + 2 < r.end && (isSymbol (t[i + 2], "(") || isSymbol (t[i + 2], "{")))
                    site (c, t, "class:" + token.value, i + 2, 0);
            }

            if (! isSymbol (t[i + 1], "("))
                continue;
            const auto close = matching (t, i + 1);

            // accessorFunction () (id, ...)
            if (! member && close == i + 2 && close + 1 < r.end && isSymbol (t[close + 1], "("))
                if (auto groups = accessorFunction (c, token.value))
                {
                    ask (c, t, *groups, splitArguments (t, close + 1, matching (t, close + 1)));
                    continue;
                }

            // accessor (id, ...)
            if (! member && ! qualified)
            {
                std::optional<Values> groups;
                if (const auto* local = c.find (token.value))
                {
                    // A local that is no accessor leaves groups empty, and the member behind it is
                    // not considered.
                    if (local->type == Local::accessor)
                        groups = local->values;
                }
                else
                    groups = memberAccessor (c, token.value);
                if (groups)
                {
                    ask (c, t, *groups, splitArguments (t, i + 1, close));
                    continue;
                }
            }

            callSite (c, t, token.value, i + 1, member, qualified);
        }
    }

    /** A call of a function by name: a helper that forwards ids, or a function that takes
        groups. */
    void callSite (Context& c, const std::vector<Token>& t, const std::string& name, size_t open, bool member, bool qualified)
    {
        // Forwarders are known by name and file, so a function of the same name in another file is
        // not mistaken for this one.
        if (const auto found = forwarders_.find (name + "@" + c.file->name); found != forwarders_.end())
        {
            const auto arguments = splitArguments (t, open, matching (t, open));
            if (found->second.index < arguments.size())
            {
                std::vector<Range> call { arguments[found->second.index] };
                // ask takes the number of arguments from the list's length. The id's range is
                // repeated to reach the count seen in the forwarder; the copies are not read.
                for (int a = 0; a < found->second.arguments; ++a)
                    call.push_back (arguments[found->second.index]);
                ask (c, t, found->second.groups, call);
            }
        }
        // Tries the possible owners of the name in turn; site does nothing for an entity that has
        // no group parameters.
        site (c, t, "fn:" + c.file->name + ":" + name, open, 0, true);
        if (! member)
            site (c, t, "fn:" + name, open, 0, true);

        // A method: of the code's own class when it has one of that name; called on an object,
        // of any class with such a method (then an argument the scanner cannot read is no
        // finding, since the call may well be another class's).
        const auto classes = methodClassesNamed (name);
        if (! member)
        {
            // The nearest class in the line that has such a method wins, and methods of unrelated
            // classes are then not tried.
            for (const auto& cls : lineageOf (c.function != nullptr ? c.function->cls : std::string()))
                if (std::find (classes.begin(), classes.end(), cls) != classes.end())
                {
                    site (c, t, "fn:" + cls + "::" + name, open, 0, true);
                    return;
                }
        }
        if (member || qualified)
            for (const auto& cls : classes)
                site (c, t, "fn:" + cls + "::" + name, open, 0, classes.size() == 1);
    }

    /** The class and its bases, nearest first. */
    std::vector<std::string> lineageOf (const std::string& cls) const
    {
        std::vector<std::string> out;
        std::vector<std::string> pending { cls };
        while (! pending.empty())
        {
            // Taking from the front visits all direct bases before theirs. The result also serves
            // as the list of visited classes, so a shared base appears once; an empty name gives
            // an empty list.
            const auto current = pending.front();
            pending.erase (pending.begin());
            if (current.empty() || std::find (out.begin(), out.end(), current) != out.end())
                continue;
            out.push_back (current);
            if (const auto found = classes_.find (current); found != classes_.end())
                pending.insert (pending.end(), found->second.bases.begin(), found->second.bases.end());
        }
        return out;
    }

    std::vector<std::string> methodClassesNamed (const std::string& name) const
    {
        const auto found = methodClasses_.find (name);
        return found != methodClasses_.end() ? found->second : std::vector<std::string>();
    }

    //==========================================================================
    std::set<std::string> expand (const std::string& group, std::set<std::string>& visiting, std::vector<std::string>& missing) const
    {
        // Without a leading placeholder the group is finished text.
        if (group.empty() || group.front() != '@')
            return { group };
        // With "editor" handed to class:Panel.group, "@class:Panel.group@/tabs" becomes
        // "editor/tabs". If "@fn:open.root@/left" was handed instead, the next call expands
        // "@fn:open.root@/left/tabs".
        const auto close = group.find ('@', 1);
        const auto key = group.substr (1, close - 1);
        const auto suffix = group.substr (close + 1);
        // A key that is being expanded already adds nothing new. This ends the loop for recursive
        // functions and for messages (messages) in a constructor, where parameter and member have
        // the same key.
        if (! visiting.insert (key).second)
            return {};
        std::set<std::string> out;
        const auto found = handed_.find (key);
        if (found == handed_.end() || found->second.empty())
            missing.push_back (key);
        else
            for (const auto& value : found->second)
                for (const auto& expanded : expand (value + suffix, visiting, missing))
                    out.insert (expanded);
        // Taken out again, because the same key may properly turn up on another branch.
        visiting.erase (key);
        return out;
    }

    static std::string joinId (const std::string& group, const std::string& id)
    {
        // Keeps exactly one slash between the parts: "editor" and "editor/" with "title" both give
        // "editor/title", and an empty group gives "title".
        if (group.empty() || group.back() == '/')
            return group + id;
        return group + "/" + id;
    }

    // Fixed after the constructor: functions, constants and members refer to files by index, and
    // the walk holds references to the token lists.
    std::vector<File> files_;
    std::vector<Function> functions_;
    std::map<std::string, ClassInfo> classes_;
    std::vector<Constant> constants_;
    std::map<std::string, std::vector<const Constant*>> constantsByName_;
    // The values are indexes into functions_, several for overloads and for repeated definitions.
    std::map<std::string, std::vector<size_t>> functionsByEntity_;
    std::map<std::string, std::vector<std::string>> methodClasses_;

    // Switches between learning and recording. The tables down to overloads_ serve the learning,
    // the last three take the records.
    bool collecting_ = true;
    // Keys as paramKey makes them, of text parameters that turned out to carry a group.
    std::set<std::string> groupParams_;
    std::map<std::string, Forwarder> forwarders_;
    // Filled in the collecting rounds and read by accessorFunction, with the entity of the
    // function as key.
    std::map<std::string, Values> accessorFunctions_;
    std::map<std::string, std::vector<Overload>> overloads_;

    // The keys are those inside the placeholders; expand looks the values up here.
    std::map<std::string, Values> handed_;
    std::vector<Pending> pending_;
    std::vector<Dynamic> dynamics_;
};
} // namespace

void Scanner::addSource (const std::string& path, const std::string& text)
{
    // Only stored here; reading starts with scan, so sources may be added in any number of calls
    // before it.
    sources_.emplace_back (path, text);
}

Result Scanner::scan() const
{
    // A new Program for each call keeps results of earlier scans out, and takes in sources added
    // since.
    Program program (sources_);
    return program.scan();
}
} // namespace msgscan
