/*
 * An empty widget so far as shown: its constructor only stores the model.
 */
#include "app/studio/StatisticsView.h"

#include "app/model/AppModel.h"

namespace kx57 {

StatisticsView::StatisticsView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
}

} // namespace kx57
