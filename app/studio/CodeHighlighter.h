#pragma once

#include "app/studio/CodeLanguage.h"

#include <QSyntaxHighlighter>

#include <vector>

namespace kx57 {

// Colours a whole document by the rules of one language. Matches are taken
// over the whole text (a string may run over several lines, "$" means the
// end of the text), then each block shows its slice of them.
class CodeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    CodeHighlighter(QTextDocument* document, CodeLanguage language);

    CodeLanguage language() const { return language_; }
    void setLanguage(CodeLanguage language) { language_ = language; }

    // Recomputes the colours of the whole text and reapplies them to the
    // paragraphs near those shown; the others take theirs when they come
    // into sight (a long text is not formatted paragraph by paragraph at once).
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

private:
    bool near(int block) const { return block >= shownFirst_ - nearBlocks && block <= shownLast_ + nearBlocks; }

    CodeLanguage language_;
    std::vector<QRgb> colours_;
    std::vector<bool> coloured_; // by paragraph: holds the current colours
    int shownFirst_ = 0;
    int shownLast_ = 0;
};

} // namespace kx57
