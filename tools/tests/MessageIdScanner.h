#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

/** Finds, in the program's C++ sources, every user message the code asks for: the group each
    common::UserMessageAccessor is made with and each id it is called with.

    It reads the sources as tokens, not as a compiler would, but follows what the program
    does with its texts:
    - groups written as literals, as string constants (of the class in whose code they are
      used, of the file, or unique in the program), joined with "+" and chosen with "?:";
    - accessors kept in local variables, members and functions that return one;
    - accessors and group names handed to a class or a function (a command, a helper) and
      used inside it: each id asked inside is checked under every group a caller hands over,
      including callers that pass their own handed accessor on (a derived command to its
      base, a command to the command it runs next);
    - helpers that take an id and ask a fixed group for it ("word ("Yes")").

    What it cannot resolve (an id computed at run time, a group read from a resource) is
    reported as dynamic, with the expression, so that a caller can tell a known computed id
    from a new one. */
namespace msgscan
{
/** One asked message, group and id joined as the accessor joins them. */
struct Use
{
    std::string fullId;
    int arguments = 0;  // the texts handed with the id
    std::string where;  // file:line of the call
};

/** A message the scanner could not name. */
struct Dynamic
{
    std::string file;        // file name without folders
    std::string expression;  // the tokens of the group or id, joined with blanks
    std::string where;       // file:line
};

struct Result
{
    std::vector<Use> uses;
    std::vector<Dynamic> dynamics;
    /** Handed accessors and group names no caller in the sources fills (file:line of the use). */
    std::vector<std::string> unhanded;
};

class Scanner
{
public:
    /** Adds one source file; path is used in the reports. */
    void addSource (const std::string& path, const std::string& text);

    Result scan() const;

private:
    std::vector<std::pair<std::string, std::string>> sources_;
};
} // namespace msgscan
