#pragma once

#include "app/model/ChangeSet.h"
#include "core/engine/GraphWindow.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kx57 {

class AppModel;

// The four bounds of the viewing window as editable text, applied to the model
// on request; shows the model's window again whenever it changes elsewhere.
class WindowEditor : public QWidget {
    Q_OBJECT

public:
    explicit WindowEditor(AppModel& model, QWidget* parent = nullptr);

    // Parses the four texts and, when they make a valid window, stores it.
    void apply();
    // Rewrites the four texts from the model's window.
    void sync();

    // xMin, xMax, yMin, yMax in that order.
    std::string text(int bound) const;
    void setText(int bound, const std::string& text);
    const std::optional<std::string>& validation() const { return validation_; }

    // The whole text as a number in the POSIX locale (hexadecimal, inf and nan
    // included); absent for an empty text, white space at either end, or any
    // trailing rest.
    static std::optional<double> parseNumber(std::string_view text);
    // The shortest text that reads back as the same number, keeping ".0" on
    // whole numbers and switching to exponent form for tiny and huge ones.
    static std::string canonicalText(double value);

private:
    QWidget* field(const QString& label, int bound);
    void modelChanged(ChangeSet changes = ChangeSet::all());
    void showValidation();

    AppModel& model_;
    std::array<QLineEdit*, 4> fields_{};
    QPushButton* applyButton_ = nullptr;
    QLabel* validationLabel_ = nullptr;
    std::optional<std::string> validation_;
    GraphWindow shownWindow_;
};

} // namespace kx57
