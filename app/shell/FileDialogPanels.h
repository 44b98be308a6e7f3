#pragma once

#include "app/model/FilePanels.h"

#include <QPointer>
#include <QWidget>

namespace kx57 {

// The model's open and save panels as modal file dialogs over the window.
class FileDialogPanels : public FilePanels {
public:
    explicit FileDialogPanels(QWidget* parent) : parent_(parent) {}

    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest& request) override;
    std::optional<std::filesystem::path> chooseFileToSave(const FilePanelRequest& request) override;

    // The name filter a request shows, e.g. "TI-BASIC source (*.txt *.tibasic)".
    static QString nameFilter(const FilePanelRequest& request);

private:
    QPointer<QWidget> parent_;
};

} // namespace kx57
