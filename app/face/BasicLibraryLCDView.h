#pragma once

#include "app/face/LCDText.h"
#include "app/model/ChangeSet.h"
#include "core/basic/TIBasicProgram.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx57 {

class AppModel;

// The screen's program list: numbered rows, the selected one inverted, at most
// six at a time with the selection kept in view. Clicking a row selects it.
class BasicLibraryLCDView : public QWidget {
    Q_OBJECT

public:
    explicit BasicLibraryLCDView(AppModel& model, QWidget* parent = nullptr);

    static constexpr std::size_t visibleRows = 6;

    void setScale(qreal scale);

    // (position in the library, program) of the rows shown.
    std::vector<std::pair<std::size_t, TIBasicProgram>> visiblePrograms() const;
    // What the page draws, in order; rows carry their click action.
    std::vector<LCDText> items() const;
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The programs' names in order, and the selection.
    struct Look {
        std::vector<std::pair<Uuid, std::string>> names;
        std::optional<Uuid> selected;
        friend bool operator==(const Look&, const Look&) = default;
    };
    void follow(ChangeSet changes = ChangeSet::all());

    QPointer<AppModel> model_;
    qreal scale_ = 1;
    std::optional<Look> shown_;
};

} // namespace kx57
