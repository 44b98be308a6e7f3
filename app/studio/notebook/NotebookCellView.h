#pragma once

// Qt first: moc cannot parse the standard headers that Uuid.h pulls in ahead of Qt's.
#include <QWidget>

#include "app/model/ChangeSet.h"
#include "app/paint/TextMeasures.h"
#include "app/widgets/WrappedTextView.h"
#include "base/Bytes.h"
#include "base/Uuid.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kx57 {

class AppModel;
class CodeEditor;
class WrappedTextView;
struct NotebookCell;

// One card of the Python notebook: header with the run control and menu, the
// editor with its line numbers, the text output and the plots. It keeps no
// copy of the cell: each refresh looks the cell up in the model by id.
class NotebookCellView : public QWidget {
    Q_OBJECT

public:
    NotebookCellView(AppModel& model, Uuid id, int number, QWidget* parent = nullptr);

    const Uuid& id() const { return id_; }
    int number() const { return number_; }
    void setNumber(int number);

    // The gutter text and the editor's height for a source.
    static std::size_t lineCount(const std::string& source);
    static QString lineNumbers(std::size_t count);
    static int editorHeight(std::size_t count);
    static QString durationText(double seconds);

    // What a card's height follows, known without building the card: the
    // notebook keeps only this for the cells out of sight.
    struct Shape {
        std::size_t lines = 1;
        std::shared_ptr<TextMeasures> output; // none without output
        std::vector<QSize> plots;                          // of the plots that decode
    };
    static Shape shape(const NotebookCell* cell, const std::vector<Bytes>* plots);
    static std::shared_ptr<TextMeasures> measuredOutput(const std::string& output);
    // A plot's size read from its header, without decoding it; none when the
    // bytes are no image.
    static std::optional<QSize> plotSize(const Bytes& plot);
    // The card's height at a width: the same sum its own layout makes.
    static int cardHeight(const Shape& shape, int width);
    // Whether the card holds what the user made of it: focus, an edit to undo,
    // a selection. Such a card is kept when it goes out of sight.
    bool holdsUserState() const;

    // Parts the tests look at.
    CodeEditor* editor() const { return editor_; }
    QAbstractButton* runButton() const;
    QLabel* runHint() const { return runHint_; }
    QToolButton* menuButton() const { return menu_; }
    QAction* deleteAction() const { return delete_; }
    QString gutterText() const;
    // The numbers the gutter draws, with the top and the baseline of each in
    // the gutter's coordinates.
    struct GutterNumber {
        int number;
        int top;
        int baseline;
    };
    std::vector<GutterNumber> gutterNumbers() const;
    QWidget* gutter() const { return gutter_; }
    WrappedTextView* outputView() const { return outputText_; }
    QString durationShown() const; // empty while no duration is shown
    bool showsOutput() const;
    QString outputText() const;
    int plotCount() const; // plots shown: those whose header passed the bound
    std::vector<QSize> keptPictureSizes() const; // the decoded pictures kept, at the size drawn

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(ChangeSet changes = ChangeSet::all());
    void runOrStop();
    void showPlots(const std::vector<Bytes>* plots);
    const NotebookCell* cell() const;

    AppModel& model_;
    Uuid id_;
    int number_;
    QLabel* numberLabel_ = nullptr;
    QLabel* duration_ = nullptr;
    QLabel* runHint_ = nullptr;
    QAbstractButton* run_ = nullptr;
    bool runIsStop_ = false;
    QToolButton* menu_ = nullptr;
    QAction* delete_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* rule_ = nullptr;
    QWidget* editorBand_ = nullptr;
    QWidget* gutter_ = nullptr;
    CodeEditor* editor_ = nullptr;
    QWidget* output_ = nullptr;
    WrappedTextView* outputText_ = nullptr;
    std::string shownOutput_;
    QWidget* plotBand_ = nullptr;
    QVBoxLayout* plotLayout_ = nullptr;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> shownPlots_;
    int decodedPlots_ = 0;
    mutable std::size_t position_ = 0; // of the cell in the model's list, when last found
};

} // namespace kx57
