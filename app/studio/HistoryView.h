#pragma once

// Qt first: moc cannot parse the standard headers that Uuid.h pulls in ahead of Qt's.
#include <QWidget>

#include "base/Uuid.h"

#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace kx57 {

class AppModel;
struct HistoryEntry;

// The History tab: the calculation tape, newest first. Each row can put its
// expression back on the entry line or send its result to a new Python cell.
class HistoryView : public QWidget {
    Q_OBJECT

public:
    explicit HistoryView(AppModel& model, QWidget* parent = nullptr);

    // The rows on screen, newest first (tests).
    struct Row {
        Uuid id;
        QLabel* expression;
        QLabel* result;
        QAbstractButton* recall;
        QAbstractButton* send;
    };
    const std::vector<Row>& rows() const { return rows_; }
    bool showsEmptyText() const;

    // The cell source that sends a result to Python.
    static std::string sendSource(const std::string& result);

private:
    void refresh();
    void makeRow(const HistoryEntry& entry);
    void recall(const HistoryEntry& entry);
    void send(const HistoryEntry& entry);

    AppModel& model_;
    QVBoxLayout* list_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<Uuid> shown_;
    std::vector<Row> rows_;
    std::vector<QWidget*> rowWidgets_;
};

} // namespace kx57
