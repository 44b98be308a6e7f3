#pragma once

#include "app/model/ChangeSet.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx57 {

class AppModel;

// The running (or last run) program's 16 × 8 character screen, mirrored from
// the model, with the cursor on the row where a program waits for input.
class BasicLCDView : public QWidget {
    Q_OBJECT

public:
    explicit BasicLCDView(AppModel& model, QWidget* parent = nullptr);

    static constexpr int rows = 8;
    static constexpr int columns = 16;
    static constexpr double rowHeight = 21;

    void setScale(qreal scale);

    // What row r shows, at most 16 characters: the input row scrolls to keep
    // the cursor in view; rows outside the screen are blank.
    std::string displayRow(long long row) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The screen's rows, and the answer typed on the input row.
    struct Look {
        std::vector<std::string> screen;
        std::optional<std::int64_t> inputRow;
        std::string input;
        friend bool operator==(const Look&, const Look&) = default;
    };
    void follow(ChangeSet changes = ChangeSet::all());

    QPointer<AppModel> model_;
    qreal scale_ = 1;
    std::optional<Look> shown_;
};

} // namespace kx57
