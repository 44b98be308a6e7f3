#pragma once

#include "app/model/ChangeSet.h"

#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kx57 {
class WrappedTextView;
}

namespace kx57 {

class AppModel;

// The data studio: two typed lists, one-variable statistics of L1, the
// least-squares line through L1 and L2, and a hand-over to the notebook.
class StatisticsView : public QWidget {
    Q_OBJECT

public:
    explicit StatisticsView(AppModel& model, QWidget* parent = nullptr);

    // Numbers separated by commas, line feeds and blanks. Throws UIError naming
    // the first piece that is not a finite number.
    static std::vector<double> parse(std::string_view text);
    // The notebook cell "Explore in Python" adds for the two list texts.
    static std::string pythonSource(std::string_view x, std::string_view y);

    void summarize();
    void regression();
    void exploreInPython();

    const std::string& result() const { return result_; }

    // Extra space between the lines of the report card, in pixels.
    static constexpr int reportLineSpacing = 9;
    const std::optional<std::string>& validation() const { return validation_; }

private:
    QWidget* listEditor(const QString& caption, bool first);
    void refresh(ChangeSet changes = ChangeSet::all());
    void showOutcome();

    AppModel& model_;
    std::string result_;
    std::optional<std::string> validation_;
    QPlainTextEdit* listX_ = nullptr;
    QPlainTextEdit* listY_ = nullptr;
    QLabel* validationLabel_ = nullptr;
    QWidget* reportCard_ = nullptr;
    WrappedTextView* report_ = nullptr;
    std::optional<std::string> shownX_; // the lists as last written into the fields
    std::optional<std::string> shownY_;
};

} // namespace kx57
