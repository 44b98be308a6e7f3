/*
 * A plain widget whose constructor only takes the parent and the model.
 */
#include "app/studio/NotebookView.h"

#include "app/model/AppModel.h"

namespace kx57 {

NotebookView::NotebookView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

} // namespace kx57
