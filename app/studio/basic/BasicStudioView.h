#pragma once

#include "app/model/ChangeSet.h"
#include "base/Uuid.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QMessageBox;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace kx57 {

class AppModel;
class BasicConsoleView;
class BasicRenameSheet;
class CodeEditor;
class WrappedTextView;

// The TI-BASIC tab: the program library on the left, the selected program in a
// code editor with its header, footer and run console on the right, the
// examples menu, and the rename sheet and delete confirmation.
class BasicStudioView : public QWidget {
    Q_OBJECT

public:
    explicit BasicStudioView(AppModel& model, QWidget* parent = nullptr);
    ~BasicStudioView() override;

    // The two "Rename…" items: open the sheet with the program's name.
    void beginRename(Uuid program);
    // Rename, or Return in the sheet's field.
    void finishRename();
    void cancelRename();
    // The two "Delete…" items: ask for confirmation.
    void beginDelete(Uuid program);
    void confirmDelete();
    void cancelDelete();

    // The examples menu's action for one built-in example, by its name.
    void addExample(const std::string& name);
    static QString exampleTitle(const std::string& name);

    const std::optional<Uuid>& renameID() const { return renameID_; }
    const std::string& renameText() const { return renameText_; }
    void setRenameText(std::string text);
    const std::optional<Uuid>& deleteID() const { return deleteID_; }
    bool showReference() const { return showReference_; }
    void toggleReference();

    // Pieces, for the window's tests.
    BasicConsoleView* console() const { return console_; }
    CodeEditor* editor() const { return editor_; }
    BasicRenameSheet* renameSheet() const { return renameSheet_; }
    QMessageBox* deleteDialog() const { return deleteDialog_; }
    bool emptyStateShown() const;
    QString editorTitle() const;
    QString sizeText() const;
    QString referenceText() const;
    // One per library row: the row button (its text is the program's name).
    std::vector<QAbstractButton*> rows() const { return rowButtons_; }
    QString rowLineCount(std::size_t row) const;

    static QString lineCountText(const std::string& source);
    static QString byteCountText(const std::string& source);
    static const QString& syntaxReference();
    // Extra space between the syntax reference's lines, in pixels.
    static constexpr int referenceLineSpacing = 4;
    WrappedTextView* reference() const { return reference_; }

private:
    QWidget* makeHeader();
    QWidget* makeLibrary();
    QWidget* makeEmptyState();
    void rebuildEditor();
    void rebuildRows();
    // What the view shows besides the library itself.
    struct Look {
        std::optional<Uuid> selected;
        bool active = false;
        bool cellRuns = false;
        friend bool operator==(const Look&, const Look&) = default;
    };
    void refresh(ChangeSet changes = ChangeSet::all());
    void closeRenameSheet();
    void closeDeleteDialog();

    AppModel& model_;
    std::optional<Uuid> renameID_;
    std::string renameText_;
    std::optional<Uuid> deleteID_;
    bool showReference_ = false;

    QToolButton* examples_ = nullptr;
    QToolButton* newProgram_ = nullptr;
    QPushButton* openSource_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<QAbstractButton*> rowButtons_;
    std::vector<std::string> rowKeys_;
    std::optional<Look> shown_;

    QStackedLayout* right_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QWidget* editorColumn_ = nullptr;
    std::optional<Uuid> editorProgram_;
    QLabel* title_ = nullptr;
    QLabel* runHint_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* stop_ = nullptr;
    QToolButton* programMenu_ = nullptr;
    QAction* renameAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    CodeEditor* editor_ = nullptr;
    QLabel* size_ = nullptr;
    WrappedTextView* reference_ = nullptr;
    BasicConsoleView* console_ = nullptr;

    BasicRenameSheet* renameSheet_ = nullptr;
    QMessageBox* deleteDialog_ = nullptr;
};

} // namespace kx57
