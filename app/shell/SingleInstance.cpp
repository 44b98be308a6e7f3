#include "app/shell/SingleInstance.h"

#include "base/UserFolders.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kx57 {

namespace {

constexpr char reply[] = "ok\n";
constexpr std::size_t maximumSocketPathBytes = 100; // within a socket address's 108 bytes

QString quoted(const std::filesystem::path& path) { return QStringLiteral("\u201C%1\u201D").arg(QString::fromStdString(path.string())); }

} // namespace

SingleInstance::SingleInstance(std::filesystem::path dataFolder, QObject* parent)
    : QObject(parent), folder_(std::move(dataFolder) / "KX57")
{
}

SingleInstance::~SingleInstance() = default;

std::filesystem::path SingleInstance::lockPath() const { return folder_ / "workspace.lock"; }

QStringList SingleInstance::serverNames() const
{
    // Short enough for a socket path, one per user and folder.
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(folder_, error);
    if (error)
        folder = folder_;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(folder.string()), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("kx57-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
    // In the user's own runtime folder no other user can take the name first;
    // the shared temporary folder is the fallback, and where an owner started
    // without a runtime folder listens.
    QStringList names;
    const char* runtimeValue = std::getenv("XDG_RUNTIME_DIR");
    const auto runtime = UserFolders::xdgFolder(runtimeValue ? std::optional<std::string>(runtimeValue) : std::nullopt);
    if (runtime && std::filesystem::is_directory(*runtime, error)) {
        const std::string path = (*runtime / name.toStdString()).string();
        if (path.size() < maximumSocketPathBytes)
            names << QString::fromStdString(path);
    }
    return names << name;
}

SingleInstance::Claim SingleInstance::claim(const QStringList& arguments, int timeoutMs)
{
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        problem_ = QStringLiteral("The data folder %1 cannot be written (%2). KX57 opens the saved workspace, "
                                  "but nothing you change is saved.")
                       .arg(quoted(folder_), QString::fromStdString(error.message()));
        return Claim::unlockable;
    }
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(lockPath().string()));
    // Never by age: an owner may run for weeks. A lock is stale only when the
    // process it names is gone.
    lock_->setStaleLockTime(0);

    QDeadlineTimer deadline(timeoutMs);
    bool corruptRemoved = false;
    for (;;) {
        if (lock_->tryLock(0)) {
            listen();
            return Claim::owner;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            problem_ = QStringLiteral("KX57 cannot lock its data folder %1. KX57 opens the saved workspace, but "
                                      "nothing you change is saved.")
                           .arg(quoted(folder_));
            return Claim::unlockable;
        }
        if (tryHandOver(arguments, int(std::max<qint64>(0, deadline.remainingTime()))))
            return Claim::handedOver;
        // Nobody answered. A lock file that names no process at all was not
        // written by an instance: it blocks nothing.
        qint64 pid = 0;
        QString host, application;
        if (!corruptRemoved && !lock_->getLockInfo(&pid, &host, &application)) {
            corruptRemoved = true;
            std::filesystem::remove(lockPath(), error);
            if (error && std::filesystem::is_directory(lockPath())) {
                problem_ = QStringLiteral("Something is in the way of the lock file %1. Remove it, then start "
                                          "KX57 again; until then nothing you change is saved.")
                               .arg(quoted(lockPath()));
                return Claim::unlockable;
            }
            continue;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    problem_ = QStringLiteral("Another KX57 is using this workspace (%1) but does not answer. Close it, or end "
                              "it if it hangs, then start KX57 again. This window saves nothing.")
                   .arg(quoted(folder_));
    return Claim::unreachable;
}

bool SingleInstance::tryHandOver(const QStringList& arguments, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    const QStringList names = serverNames();
    const bool connected = std::any_of(names.begin(), names.end(), [&](const QString& name) {
        socket.connectToServer(name);
        return socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 500)));
    });
    if (!connected)
        return false;
    QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(0, deadline.remainingTime()))))
        return false;
    // An owner that took the connection is alive; it answers once its
    // start-up (a large workspace loading) lets its event loop run.
    QDeadlineTimer answerDeadline(std::max<qint64>(deadline.remainingTime(), answerTimeoutMs));
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, answerDeadline.remainingTime()))))
            return false;
        answer += socket.readAll();
    }
    return answer == reply;
}

void SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket of that name is left from an instance that died.
    const QString name = serverNames().front();
    QLocalServer::removeServer(name);
    if (!server_->listen(name))
        return; // later launches find no answer and say so
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64 * 1024)
                        socket->disconnectFromServer();
                    return;
                }
                const QJsonDocument document = QJsonDocument::fromJson(socket->readLine());
                QStringList arguments;
                for (const QJsonValue& value : document.array())
                    arguments << value.toString();
                socket->write(reply);
                socket->flush();
                socket->disconnectFromServer();
                emit launchedAgain(arguments);
            });
        }
    });
}

} // namespace kx57
