#pragma once

#include <QLabel>
#include <QString>

namespace kx57 {

// The small upper-case caption above a section title: monospaced 10 pt
// semibold, tracked 1.8 pt, in the muted colour.
class SectionEyebrow : public QLabel {
    Q_OBJECT

public:
    explicit SectionEyebrow(const QString& text, QWidget* parent = nullptr);

    // The caption as given; the label shows it upper-cased.
    const QString& eyebrowText() const { return text_; }
    void setEyebrowText(const QString& text);

    // Full Unicode upper-casing, as the caption shows it ("ß" becomes "SS").
    static QString shown(const QString& text);

private:
    QString text_;
};

} // namespace kx57
