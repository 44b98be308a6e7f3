/*
 * A widget tied to one model that it does not own.
 */
#pragma once

#include <QWidget>

namespace kx57 {

class AppModel;

class BasicStudioView : public QWidget {
    Q_OBJECT

public:
    explicit BasicStudioView(AppModel& model, QWidget* parent = nullptr);

private:
    // Must outlive the view.
    AppModel& model_;
};

} // namespace kx57
