#pragma once

#include "app/widgets/CodeLanguage.h"

#include <QSyntaxHighlighter>

#include <map>
#include <memory>
#include <vector>

namespace kx57 {

// Colours a whole document by the rules of one language. Matches are taken
// over the whole text (a string may run over several lines, "$" means the
// end of the text), then each block shows its slice of them. The matches are
// sought from the start of the text only as far as the paragraphs coloured
// so far need: what a match covers depends only on the text before its start.
class CodeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    CodeHighlighter(QTextDocument* document, CodeLanguage language);
    ~CodeHighlighter() override;

    CodeLanguage language() const { return language_; }
    void setLanguage(CodeLanguage language) { language_ = language; }

    // Takes the colours of the text anew and reapplies them to the paragraphs
    // near those shown; the others take theirs when they come into sight (a
    // long text is neither matched nor formatted all at once).
    void recolour();
    // The paragraphs in sight, by number, and the text positions from the
    // first unit in sight to the last: those near them not yet coloured with
    // the current colours take them now.
    void showBlocks(int first, int last, int firstPosition, int lastPosition);
    // Only notes what is in sight (a new text starts at the top).
    void setShown(int first, int last, int firstPosition, int lastPosition);
    // Paragraphs on either side of those in sight that are coloured with them.
    static constexpr int nearBlocks = 150;
    // A paragraph longer than this many units is coloured only this far on
    // either side of what is in sight of it: one line of 256,000 characters
    // is not formatted, and then laid out, as some 50,000 coloured pieces.
    static constexpr int longParagraph = 4096;

    // The colour of every UTF-16 unit of the text.
    static std::vector<QRgb> colours(const QString& text, CodeLanguage language);

protected:
    void highlightBlock(const QString& text) override;

    // The matches of every rule of a language in one text, sought as far as asked.
    class Scan;

private:
    bool near(int block) const { return block >= shownFirst_ - nearBlocks && block <= shownLast_ + nearBlocks; }

    CodeLanguage language_;
    std::unique_ptr<Scan> scan_;
    std::vector<bool> coloured_; // by paragraph: holds the current colours
    int shownFirst_ = 0;
    int shownLast_ = 0;
    int windowFrom_ = 0; // the text positions a long paragraph is coloured within
    int windowTo_ = 2 * longParagraph;
    std::map<int, std::pair<int, int>> windows_; // long paragraphs: the part coloured
};

} // namespace kx57
