#pragma once

// Qt first: moc cannot parse the standard headers that Uuid.h pulls in ahead of Qt's.
#include <QWidget>

#include "base/Uuid.h"
#include "bridge/PythonVariable.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kx57 {

class AppModel;
class InspectorRows;
class NotebookCellView;

// The Python tab: a toolbar with the examples, notebook files and the kernel
// reset; the scrolling list of cells; and the collapsible variable inspector.
class NotebookView : public QWidget {
    Q_OBJECT

public:
    explicit NotebookView(AppModel& model, QWidget* parent = nullptr);

    struct Example {
        QString title;
        std::string source;
    };
    // The Examples menu, in menu order.
    static const std::vector<Example>& examples();

    // Parts the tests look at.
    QToolButton* examplesButton() const { return examples_; }
    QAbstractButton* openButton() const { return open_; }
    QAbstractButton* saveButton() const { return save_; }
    QAbstractButton* resetButton() const { return reset_; }
    QAbstractButton* addCellButton() const { return addCell_; }
    QAbstractButton* inspectorHeader() const { return inspectorHeader_; }
    std::vector<NotebookCellView*> cellViews() const;
    bool showsIntro() const;
    bool showVariables() const { return showVariables_; }
    QString objectCount() const;
    QString answerReadout() const; // empty while not shown
    int variableRows() const;      // rows shown in the inspector
    QScrollArea* cellList() const { return scroll_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshCells();
    void refreshInspector();
    void resetKernel();
    void scrollToSelection();
    void revealSelection();
    // The selected cell's view, with the list laid out; null without one.
    NotebookCellView* laidOutSelection();

    QWidget* makeToolbar();
    QWidget* makeInspector();

    AppModel& model_;
    bool showVariables_ = true;

    QToolButton* examples_ = nullptr;
    QAbstractButton* open_ = nullptr;
    QAbstractButton* save_ = nullptr;
    QAbstractButton* reset_ = nullptr;

    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* cellsLayout_ = nullptr;
    QWidget* intro_ = nullptr;
    QAbstractButton* addCell_ = nullptr;
    std::optional<Uuid> selection_; // the selection the list last followed
    bool opened_ = false;
    std::vector<Uuid> shownCells_;
    std::map<Uuid, NotebookCellView*> cellViews_;

    QAbstractButton* inspectorHeader_ = nullptr;
    QLabel* chevron_ = nullptr;
    std::optional<bool> shownChevron_;
    QLabel* count_ = nullptr;
    QWidget* emptyBody_ = nullptr;
    QLabel* answer_ = nullptr;
    InspectorRows* rowsBody_ = nullptr;
    std::optional<std::vector<PythonVariable>> shownVariables_;
};

} // namespace kx57
