#pragma once

// Qt first: moc cannot parse the standard headers that Uuid.h pulls in ahead of Qt's.
#include <QWidget>

#include "app/model/ChangeSet.h"
#include "base/Uuid.h"

#include <QRect>

#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace kx57 {

class AppModel;
class PlaceItem;
struct HistoryEntry;

// The History tab: the calculation tape, newest first. Each row can put its
// expression back on the entry line or send its result to a new Python cell.
class HistoryView : public QWidget {
    Q_OBJECT

public:
    explicit HistoryView(AppModel& model, QWidget* parent = nullptr);

    // The rows, newest first; a row out of sight gets its widgets built for
    // the asking (tests).
    struct Row {
        Uuid id;
        QLabel* expression = nullptr;
        QLabel* result = nullptr;
        QAbstractButton* recall = nullptr;
        QAbstractButton* send = nullptr;
    };
    const std::vector<Row>& rows();
    // How many rows have their widgets (those in and near sight).
    std::size_t builtRowCount() const;
    // Where row i stands in the list's content, built or not.
    QRect rowGeometry(std::size_t index) const;
    bool showsEmptyText() const;
    // A row's height, reckoned from how many lines its two texts hold.
    static int rowHeight(const HistoryEntry& entry);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The cell source that sends a result to Python.
    static std::string sendSource(const std::string& result);

private:
    void refresh(ChangeSet changes = ChangeSet::all());
    void placeRows();
    void buildRow(std::size_t index);
    void releaseRow(std::size_t index);
    void recall(const HistoryEntry& entry);
    void send(const HistoryEntry& entry);

    AppModel& model_;
    QScrollArea* scroll_ = nullptr;
    PlaceItem* rowsPlace_ = nullptr; // holds the place of the rows in the layout
    QLabel* empty_ = nullptr;
    std::vector<Uuid> shown_;
    std::vector<Row> rows_;
    std::vector<QWidget*> rowWidgets_; // null while not built
    std::vector<int> tops_;            // in the rows' area, one more than rows
    bool placing_ = false;
};

} // namespace kx57
