#pragma once

#include <QWidget>

#include "app/model/ChangeSet.h"
#include "core/engine/AngleMode.h"
#include "core/engine/VariableTable.h"

#include <optional>
#include <string>
#include <utility>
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
    ~ValueTableView() override;

    static constexpr int rowCount = 11;
    static constexpr int maximumFunctionColumns = 3;

    // The header row ("X", "Y1", ...) followed by the eleven value rows, as shown.
    static std::vector<std::vector<std::string>> table(const AppModel& model);

    // A number in the user's locale, as the Start and Step fields show it.
    static QString localeText(double value);

private:
    // What the table's values are computed from.
    struct Inputs {
        double start = 0;
        double step = 0;
        std::vector<std::string> expressions;
        std::optional<std::pair<VariableTable, AngleMode>> scope; // while there is a function column
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    void refresh(ChangeSet changes = ChangeSet::all());
    void commit(QLineEdit* field, void (AppModel::*setter)(double), double current);

    AppModel& model_;
    QLineEdit* start_ = nullptr;
    QLineEdit* step_ = nullptr;
    QWidget* card_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<std::vector<QLabel*>> cells_;
    QWidget* divider_ = nullptr;
    std::optional<Inputs> shown_;
};

} // namespace kx57
