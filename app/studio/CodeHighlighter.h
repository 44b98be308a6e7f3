#pragma once

#include "app/studio/CodeLanguage.h"

#include <QSyntaxHighlighter>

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
    // The paragraphs in sight, by number: those near them not yet coloured
    // with the current colours take them now.
    void showBlocks(int first, int last);
    // Only notes which paragraphs are in sight (a new text starts at the top).
    void setShownBlocks(int first, int last)
    {
        shownFirst_ = first;
        shownLast_ = last;
    }
    // Paragraphs on either side of those in sight that are coloured with them.
    static constexpr int nearBlocks = 150;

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
};

} // namespace kx57
