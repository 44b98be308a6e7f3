#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>

class QLocalServer;
class QLockFile;

namespace kx57 {

// One live instance owns a data folder: it holds the folder's lock for as
// long as it runs and listens for later launches, which hand their command
// line over to it instead of opening the workspace a second time. A lock
// whose owner is gone (killed, crashed) is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        owner,       // this instance holds the lock and listens
        handedOver,  // a live owner took the command line: this one ends
        unreachable, // a live owner holds the lock but did not answer
        unlockable,  // no lock can be had here (a read-only folder, something in the way)
    };

    // `dataFolder` holds KX57/workspace.json.
    explicit SingleInstance(std::filesystem::path dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or hands `arguments` (without the program path) over.
    // Gives up on an owner that does not answer within the timeout.
    Claim claim(const QStringList& arguments, int timeoutMs = handOverTimeoutMs);
    // For unreachable and unlockable: what to tell the user.
    const QString& problem() const { return problem_; }
    std::filesystem::path lockPath() const;

    static constexpr int handOverTimeoutMs = 3000;
    static constexpr int answerTimeoutMs = 10000; // once connected

signals:
    // A later launch on the same folder, with its command line.
    void launchedAgain(const QStringList& arguments);

private:
    bool tryHandOver(const QStringList& arguments, int timeoutMs);
    void listen();
    // Where the owner listens first, then where else a later launch looks.
    QStringList serverNames() const;

    std::filesystem::path folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QString problem_;
};

} // namespace kx57
