#pragma once

#include <QWidget>

namespace kx57 {

class AppModel;

// The Python tab: the examples toolbar, the notebook's cells and the variable inspector.
class NotebookView : public QWidget {
    Q_OBJECT

public:
    explicit NotebookView(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace kx57
