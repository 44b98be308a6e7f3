#pragma once

#include "app/model/ChangeSet.h"
#include "base/Uuid.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kx57 {

class AppModel;
class PlotCanvas;
class ValueTableView;
class WindowEditor;

// The graph tab: the Y= functions with their switches and expressions, the plot
// (or the value table in its place), zoom and preset windows, and the window
// editor.
class GraphStudioView : public QWidget {
    Q_OBJECT

public:
    explicit GraphStudioView(AppModel& model, QWidget* parent = nullptr);

    bool showTable() const { return showTable_; }
    void setShowTable(bool show);

    // The row actions: Return in an expression, the remove and add buttons.
    void submit();
    void removeFunction(std::size_t position);
    void addFunction();
    // The two preset windows: ±10 on both axes, or ±2π by ±2.
    void standardWindow();
    void trigWindow();

    static QString hintText(bool degrees);

private:
    struct FunctionRow {
        QWidget* widget = nullptr;
        QCheckBox* enabled = nullptr;
        QLabel* label = nullptr;
        QLineEdit* expression = nullptr;
        QToolButton* remove = nullptr;
        std::int64_t shownColour = -1; // the curve colour its switch and label wear
    };

    void refresh(ChangeSet changes = ChangeSet::all());
    void rebuildRows();
    void rebuildPlotArea();
    FunctionRow makeRow(std::size_t position);

    AppModel& model_;
    bool showTable_ = false;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<FunctionRow> rows_;
    std::vector<Uuid> rowIDs_;
    QPushButton* addButton_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QVBoxLayout* plotLayout_ = nullptr;
    QWidget* plotArea_ = nullptr;
    PlotCanvas* canvas_ = nullptr;
    ValueTableView* table_ = nullptr;
    WindowEditor* windowEditor_ = nullptr;
    QLabel* hint_ = nullptr;
};

} // namespace kx57
