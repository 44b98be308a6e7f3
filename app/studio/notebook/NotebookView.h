#pragma once

// Qt first: moc cannot parse the standard headers that Uuid.h pulls in ahead of Qt's.
#include <QWidget>

#include "app/model/ChangeSet.h"
#include "app/studio/notebook/NotebookCellView.h"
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
class PlaceItem;

// The Python tab: a toolbar with the examples, notebook files and the kernel
// reset; the scrolling list of cells; and the collapsible variable inspector.
class NotebookView : public QWidget {
    Q_OBJECT

public:
    explicit NotebookView(AppModel& model, QWidget* parent = nullptr);

    // Parts the tests look at.
    QToolButton* examplesButton() const { return examples_; }
    QAbstractButton* openButton() const { return open_; }
    QAbstractButton* saveButton() const { return save_; }
    QAbstractButton* resetButton() const { return reset_; }
    QAbstractButton* addCellButton() const { return addCell_; }
    QAbstractButton* inspectorHeader() const { return inspectorHeader_; }
    // The views of all cells in order; a cell out of sight gets its view
    // built for the asking (tests).
    std::vector<NotebookCellView*> cellViews();
    // The view of a cell while it has one (in or near sight), else null.
    NotebookCellView* builtCellView(const Uuid& id) const;
    std::size_t builtCellCount() const;
    // Where a cell's card stands in the list's content, built or not.
    QRect cellGeometry(std::size_t index) const;
    bool showsIntro() const;
    bool showVariables() const { return showVariables_; }
    QString objectCount() const;
    QString answerReadout() const; // empty while not shown
    int variableRows() const;      // rows shown in the inspector
    QScrollArea* cellList() const { return scroll_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One cell of the list: what its card's height follows, and its card
    // while it has one.
    struct Slot {
        Uuid id;
        const char* source = nullptr; // the text measured, by identity
        std::size_t sourceSize = 0;
        const char* output = nullptr; // the output measured, by identity
        std::size_t outputSize = 0;
        std::string shortOutput;      // and by its text when short
        bool measured = false;
        std::vector<std::pair<const std::uint8_t*, std::size_t>> plots;
        NotebookCellView::Shape shape;
        int width = -1; // the width `height` holds for
        int height = 0;
        NotebookCellView* view = nullptr;
    };

    void refresh(ChangeSet changes = ChangeSet::all());
    void refreshCells();
    bool measureSlot(Slot& slot, const NotebookCell& cell);
    int slotHeight(Slot& slot, int width);
    // The cards' tops in the cells' area at its width, and the area's height.
    const std::vector<int>& slotTops(int width);
    int cellsHeight(int width);
    // Builds the cards in and near sight, gives back the others.
    void placeCells();
    NotebookCellView* buildView(std::size_t index);
    void releaseView(Slot& slot);
    // The top of the selected cell's card in the list's content.
    std::optional<int> selectionTop();
    void refreshInspector();
    void resetKernel();
    void scrollToSelection();
    void revealSelection();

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
    PlaceItem* cellsPlace_ = nullptr; // holds the place of the cards in the list's layout
    std::vector<Slot> slots_;
    std::vector<int> tops_;
    int topsWidth_ = -1;
    bool placing_ = false;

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
