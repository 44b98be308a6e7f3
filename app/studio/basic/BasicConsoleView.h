#pragma once

#include "app/model/ChangeSet.h"
#include "core/basic/TIBasicStatus.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QGridLayout;

namespace kx57 {

class AppModel;
class WrappedTextView;
class SectionEyebrow;
class StatusDot;

// The run console under the TI-BASIC editor: status, output, error, and the
// answer row for Input, Prompt, Menu and Pause. Moves the keyboard focus into
// its input field whenever the program starts waiting for an answer.
class BasicConsoleView : public QWidget {
    Q_OBJECT

public:
    explicit BasicConsoleView(AppModel& model, QWidget* parent = nullptr);

    // The answer row on screen.
    enum class AnswerRow { none, input, choices, resume };
    AnswerRow answerRow() const { return answerRow_; }

    // Whether the input field holds (or is meant to hold) the keyboard focus.
    bool inputFocused() const { return inputFocused_; }
    void setInputFocused(bool focused);

    // The status caption as shown (upper-cased) and the name-and-line caption.
    QString statusCaption() const;
    QString lineCaption() const;
    bool placeholderShown() const;
    bool outputShown() const;
    QString outputText() const;
    int outputHeight() const;
    bool errorShown() const;
    QString errorText() const;
    bool stopHintShown() const;
    // The titles of the menu buttons while a Menu waits.
    std::vector<QString> choiceTitles() const;

    QLineEdit* inputField() const { return inputField_; }
    // The choice buttons in order, and the Continue button.
    const std::vector<QPushButton*>& choiceButtons() const { return choiceButtons_; }
    QPushButton* continueButton() const { return continueButton_; }
    QPushButton* submitButton() const { return submitButton_; }

    static constexpr const char* placeholderText = "Run a program to see its output here and on the calculator.";
    // Extra space between the output's lines, in pixels.
    static constexpr int outputLineSpacing = 3;
    WrappedTextView* output() const { return outputText_; }

    static constexpr const char* stopHint = "ON stops the program. Calculator keys work here, too.";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the console shows of the model, its output text aside.
    struct Look {
        TIBasicStatus status;
        std::optional<std::string> error;
        std::string statusLabel;
        std::string programName;
        std::int64_t line = 0;
        std::string input; // while waiting for input
        bool outputEmpty = true;
        friend bool operator==(const Look&, const Look&) = default;
    };
    void refresh(ChangeSet changes = ChangeSet::all());
    void rebuildChoices(const TIBasicInput& request);
    void layoutChoices();
    void applyFocusRule();

    AppModel& model_;
    AnswerRow answerRow_ = AnswerRow::none;
    bool inputFocused_ = false;
    std::optional<TIBasicInput> request_;

    StatusDot* dot_ = nullptr;
    SectionEyebrow* status_ = nullptr;
    QLabel* nameLine_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QWidget* output_ = nullptr; // the scroll view around outputText_
    WrappedTextView* outputText_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* inputRow_ = nullptr;
    QLabel* inputPrompt_ = nullptr;
    QLineEdit* inputField_ = nullptr;
    QPushButton* submitButton_ = nullptr;
    QLabel* choicePrompt_ = nullptr;
    QWidget* choiceBox_ = nullptr;
    QGridLayout* choiceGrid_ = nullptr;
    std::vector<QPushButton*> choiceButtons_;
    std::vector<std::string> shownChoices_;
    int choiceColumns_ = 0;
    QPushButton* continueButton_ = nullptr;
    QLabel* hint_ = nullptr;
    std::string shownOutput_;
    std::optional<Look> shown_;
};

} // namespace kx57
