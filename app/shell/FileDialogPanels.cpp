/*
 * Turns a request for a file into a modal Qt dialog. Caption and name filter are derived from the
 * request, the dialog runs, and the choice comes back as a path, or as nullopt when the user
 * cancels. While it is open, exec() runs an event loop of its own, so timers and other events are
 * still handled.
 */
#include "app/shell/FileDialogPanels.h"

#include <QFileDialog>
#include <QStringList>

namespace kx57 {

namespace {

// A message in the request takes precedence; otherwise the text follows from the kind of file and
// the direction.
QString caption(const FilePanelRequest& request, bool saving)
{
    if (!request.message.empty())
        return QString::fromStdString(request.message);
    if (request.kind == FilePanelRequest::Kind::notebook)
        return saving ? QStringLiteral("Save Notebook") : QStringLiteral("Open Notebook");
    return saving ? QStringLiteral("Export TI-BASIC Program") : QStringLiteral("Import TI-BASIC Program");
}

std::optional<std::filesystem::path> run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace

// Extensions are given without the dot: "a" and "b" for a notebook become "Notebook (*.a *.b)".
// With none, the pattern (*) lets every file through.
QString FileDialogPanels::nameFilter(const FilePanelRequest& request)
{
    QStringList patterns;
    for (const std::string& extension : request.allowedExtensions)
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    const QString kind = request.kind == FilePanelRequest::Kind::notebook ? QStringLiteral("Notebook")
                                                                          : QStringLiteral("TI-BASIC source");
    if (patterns.isEmpty())
        return kind + QStringLiteral(" (*)");
    return kind + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

std::optional<std::filesystem::path> FileDialogPanels::chooseFileToOpen(const FilePanelRequest& request)
{
    QFileDialog dialog(parent_, caption(request, false));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(request));
    return run(dialog);
}

std::optional<std::filesystem::path> FileDialogPanels::chooseFileToSave(const FilePanelRequest& request)
{
    QFileDialog dialog(parent_, caption(request, true));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The target need not exist yet, which ExistingFile would demand.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter(request));
    if (!request.proposedName.empty())
        dialog.selectFile(QString::fromStdString(request.proposedName));
    return run(dialog);
}

} // namespace kx57
