#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace kx57 {

class AppModel;

// Eleven x values from the model's start and step, with the values of the first
// three graph functions beside them.
class ValueTableView : public QWidget {
    Q_OBJECT

public:
    explicit ValueTableView(AppModel& model, QWidget* parent = nullptr);

    static constexpr int rowCount = 11;
    static constexpr int maximumFunctionColumns = 3;

    // The header row ("X", "Y1", ...) followed by the eleven value rows, as shown.
    static std::vector<std::vector<std::string>> table(const AppModel& model);

    // A number in the user's locale, as the Start and Step fields show it.
    static QString localeText(double value);

private:
    void refresh();
    void commit(QLineEdit* field, void (AppModel::*setter)(double), double current);

    AppModel& model_;
    QLineEdit* start_ = nullptr;
    QLineEdit* step_ = nullptr;
    QWidget* card_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<std::vector<QLabel*>> cells_;
    QWidget* divider_ = nullptr;
};

} // namespace kx57
