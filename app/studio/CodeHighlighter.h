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

    // Recomputes the colours of the whole text and reapplies them.
    void recolour();

    // The colour of every UTF-16 unit of the text.
    static std::vector<QRgb> colours(const QString& text, CodeLanguage language);

protected:
    void highlightBlock(const QString& text) override;

private:
    CodeLanguage language_;
    std::vector<QRgb> colours_;
};

} // namespace kx57
