#pragma once

#include <QRgb>
#include <QString>

#include <vector>

namespace kx57 {

// The language a code editor colours and indents for.
enum class CodeLanguage { python, tiBasic };

// One colouring rule: every match of the pattern takes the colour. Rules apply
// in list order over the whole text, so a later rule wins where two overlap.
struct CodeRule {
    QString pattern;
    QRgb colour;
};

// The colour every recolouring starts from.
inline constexpr QRgb plainCodeColour = 0xFF303B40;

const std::vector<CodeRule>& codeRules(CodeLanguage language);

// Whether the text of a line up to the caret opens a block, so that Return
// indents the next line one level deeper.
bool opensBlock(CodeLanguage language, const QString& lineBeforeCaret);

} // namespace kx57
