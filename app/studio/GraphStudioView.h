/*
 * A bare widget that holds a reference to the model, which must outlive it.
 */
#pragma once

#include <QWidget>

namespace kx57 {

class AppModel;

class GraphStudioView : public QWidget {
    Q_OBJECT

public:
    explicit GraphStudioView(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace kx57
