// Writes Lyrel's manual as a PDF from its text: lyrel-manual <text file> <pdf file>.
//
// The text is plain UTF-8 with three marks at the start of a line: "# " a chapter title,
// "## " a section title, "- " a list item; a blank line ends a paragraph. The PDF uses the
// standard Helvetica faces, which every PDF reader has, so nothing is embedded; text outside
// Latin-1 is written as "?".

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Advance widths of Helvetica and Helvetica-Bold for the printable ASCII characters, in
// thousandths of the font size (from the fonts' metrics).
const int helvetica[95] = { 278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
                            556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
                            611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
                            667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500,
                            222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584 };
const int helveticaBold[95] = { 278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556,
                                556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722,
                                722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722,
                                667, 944, 667, 667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611,
                                611, 278, 278, 556, 278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556,
                                500, 389, 280, 389, 584 };

constexpr double pageWidth = 595.0, pageHeight = 842.0; // A4 in points
constexpr double margin = 64.0;

enum class Face
{
    regular,
    bold
};

/** UTF-8 to Latin-1 (what the standard fonts' encoding holds); other characters become "?". */
std::string toLatin1 (const std::string& text)
{
    // Works on bytes: ASCII is copied, a two-byte sequence is decoded, and anything else becomes a
    // single "?". Later code can therefore treat one char as one character when it measures and
    // wraps.
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = (unsigned char) text[i];
        if (c < 0x80)
        {
            out += (char) c;
            ++i;
        }
        else if ((c & 0xE0) == 0xC0 && i + 1 < text.size())
        {
            // The lead byte gives five bits and the next byte six: "é" is C3 A9, so 0x03 << 6 is
            // 0xC0, and with 0x29 that makes 0xE9. C5 93 gives 0x153, which does not fit in one
            // byte and becomes "?".
            const unsigned code = ((c & 0x1Fu) << 6) | ((unsigned char) text[i + 1] & 0x3Fu);
            out += code < 0x100 ? (char) code : '?';
            i += 2;
        }
        else
        {
            out += '?';
            ++i;
            // Skips the continuation bytes, so a three- or four-byte character leaves one "?" and
            // not one for each byte.
            while (i < text.size() && ((unsigned char) text[i] & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

double widthOf (const std::string& text, Face face, double size)
{
    const auto* widths = face == Face::bold ? helveticaBold : helvetica;
    double total = 0;
    for (char ch : text)
    {
        const auto c = (unsigned char) ch;
        total += (c >= 32 && c < 127) ? widths[c - 32] : 556;
    }
    return total * size / 1000.0;
}

// Parentheses delimit a PDF string and the backslash is its escape character, so each of them gets
// a backslash in front.
std::string escaped (const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

/** Lays lines out on pages; each page is a content stream. */
class Writer
{
public:
    void heading (const std::string& text, double size, double spaceAbove)
    {
        // Asks for three times the size to remain below the heading, so that it is not stranded at
        // the foot of a page. A size of 18 with 6 above moves down 28.5 and needs another 54 free.
        advance (spaceAbove + size * 1.25, size * 3);
        show (text, Face::bold, size, margin);
    }

    void paragraph (const std::string& text, double indent = 0, const std::string& bullet = {})
    {
        const double size = 10.5, leading = 14.0;
        std::istringstream words (text);
        std::string word, line;
        bool first = true;
        const auto flush = [&] {
            // Must come before the drawing: it may start a new page, and it sets the height at
            // which both the bullet and the line are shown.
            advance (leading, leading);
            if (first && ! bullet.empty())
                show (bullet, Face::regular, size, margin + indent - 10);
            show (line, Face::regular, size, margin + indent);
            line.clear();
            first = false;
        };
        // Extraction by words swallows runs of blanks, tabs and a trailing carriage return, so the
        // spacing of the source text does not reach the page.
        while (words >> word)
        {
            const auto candidate = line.empty() ? word : line + " " + word;
            // The usable width is 595 - 128 = 467 points less the indent. The test for an empty
            // line lets a word wider than that stand on its own line without a blank one being
            // written first.
            if (! line.empty() && widthOf (candidate, Face::regular, size) > pageWidth - 2 * margin - indent)
                flush();
            line = line.empty() ? word : line + " " + word;
        }
        if (! line.empty())
            flush();
        // The gap may take y below the margin; the next advance() then starts a new page.
        y -= 5;
    }

    // Closes the page still open, which gives it its number. To be called after the last heading
    // or paragraph.
    std::vector<std::string> finish()
    {
        if (! current.empty())
            endPage();
        return pages;
    }

private:
    /** Moves down by `step`, to a new page when less than `keep` would be left. */
    void advance (double step, double keep)
    {
        // With a step and keep of 14 each, a body line goes to a new page once y is below 64 + 28
        // = 92.
        if (current.empty() || y - step - keep < margin)
            newPage();
        y -= step;
    }

    void newPage()
    {
        if (! current.empty())
            endPage();
        // The blank marks the page as open, because an empty string means that there is none.
        current = " ";
        y = pageHeight - margin;
    }

    void endPage()
    {
        // Counted before the page is stored, so the first page is number 1.
        const auto number = std::to_string (pages.size() + 1);
        current += text (number, Face::regular, 9, (pageWidth - widthOf (number, Face::regular, 9)) / 2, margin / 2);
        pages.push_back (current);
        current.clear();
    }

    void show (const std::string& line, Face face, double size, double x) { current += text (line, face, size, x, y); }

    // Each line is a text object of its own, so its Td position counts from the page's lower left
    // corner and not from the previous line. F1 and F2 must match the font names in the page
    // resources of buildPdf().
    static std::string text (const std::string& line, Face face, double size, double x, double atY)
    {
        char position[64];
        std::snprintf (position, sizeof (position), "%.2f %.2f Td", x, atY);
        return "BT /" + std::string (face == Face::bold ? "F2" : "F1") + " " + std::to_string ((int) size) + " Tf " + position
               + " (" + escaped (line) + ") Tj ET\n";
    }

    std::vector<std::string> pages;
    std::string current;
    // Baseline of the latest line, measured up from the bottom of the page; newPage() sets it
    // before anything is drawn.
    double y = 0;
};

std::string buildPdf (const std::vector<std::string>& pages, const std::string& title)
{
    // An object's number is its index plus one, so the order of the push_back calls must agree
    // with the references written into the objects.
    std::vector<std::string> objects;
    const int pageCount = (int) pages.size();
    // 1 catalog, 2 page tree, 3 and 4 fonts, 5 information, then a page and its content each.
    std::string kids;
    // Page i is object 6 + 2i and its content 7 + 2i: three pages are 6, 8 and 10, with contents
    // 7, 9 and 11.
    for (int i = 0; i < pageCount; ++i)
        kids += std::to_string (6 + 2 * i) + " 0 R ";
    objects.push_back ("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back ("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string (pageCount) + " >>");
    objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    objects.push_back ("<< /Title (" + escaped (title) + ") /Producer (lyrel-manual) >>");
    for (int i = 0; i < pageCount; ++i)
    {
        objects.push_back ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents "
                           + std::to_string (7 + 2 * i) + " 0 R >>");
        objects.push_back ("<< /Length " + std::to_string (pages[(size_t) i].size()) + " >>\nstream\n" + pages[(size_t) i]
                           + "\nendstream");
    }

    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Taken before the object is appended, since the cross-reference table needs the byte
        // position where it begins.
        offsets.push_back (pdf.size());
        pdf += std::to_string (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    // One more than the number of objects, because entry 0 is the head of the free list.
    pdf += "xref\n0 " + std::to_string (objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets)
    {
        char entry[32];
        // Each entry has to be exactly 20 bytes, including the space before the line feed, as
        // readers find entries by position.
        std::snprintf (entry, sizeof (entry), "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string (objects.size() + 1) + " /Root 1 0 R /Info 5 0 R >>\nstartxref\n"
           + std::to_string (xref) + "\n%%EOF\n";
    return pdf;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: lyrel-manual <text file> <pdf file>" << std::endl;
        return 2;
    }
    std::ifstream in (argv[1]);
    if (! in)
    {
        std::cerr << "lyrel-manual: cannot read " << argv[1] << std::endl;
        return 1;
    }

    Writer writer;
    std::string title, line, paragraph;
    // Called before each heading or item, so that the collected text is laid out ahead of it.
    const auto endParagraph = [&] {
        if (! paragraph.empty())
            writer.paragraph (paragraph);
        paragraph.clear();
    };
    while (std::getline (in, line))
    {
        line = toLatin1 (line);
        if (line.rfind ("# ", 0) == 0)
        {
            endParagraph();
            // The first chapter title also becomes the title in the document's information.
            if (title.empty())
                title = line.substr (2);
            writer.heading (line.substr (2), 18, 6);
        }
        else if (line.rfind ("## ", 0) == 0)
        {
            endParagraph();
            writer.heading (line.substr (3), 13, 8);
        }
        else if (line.rfind ("- ", 0) == 0)
        {
            endParagraph();
            // 0x95 is the bullet in WinAnsiEncoding, the encoding that buildPdf() gives the fonts.
            writer.paragraph (line.substr (2), 14, "\x95");
        }
        else if (line.find_first_not_of (" \t\r") == std::string::npos)
        {
            endParagraph();
        }
        else
        {
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    // The text may end without a blank line, which would leave its last paragraph unwritten.
    endParagraph();

    const auto pdf = buildPdf (writer.finish(), title);
    // Binary mode keeps line feeds from being translated, which would shift the offsets in the
    // cross-reference table.
    std::ofstream out (argv[2], std::ios::binary);
    out << pdf;
    if (! out)
    {
        std::cerr << "lyrel-manual: cannot write " << argv[2] << std::endl;
        return 1;
    }
    return 0;
}
