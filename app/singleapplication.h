#pragma once

#include <QApplication>
#include <QLocalSocket>

class SingleApplicationPrivate;

// The application object that keeps one primary instance per identity (and, with
// Option::User, per user). While it is constructed it decides, through a small
// block of shared memory, whether this process is the primary instance, which
// listens on a local server in the user's runtime folder, or a secondary one,
// which can send messages to the primary. A primary that ended without clearing
// the block (a crash) is recognised: its process is gone or its server does not
// answer, and the new start becomes the primary.
//
// The constructor may end the process: with code 1 when the shared block can be
// neither created nor attached, with code 0 for a secondary start when
// secondaries are not allowed (after announcing itself to the primary).
class SingleApplication : public QApplication
{
    Q_OBJECT

  public:
    enum Option {
        User = 1,                  // per-user name; the server admits this user only
        SecondaryNotification = 4, // a secondary announces itself while constructed
        ExcludeAppVersion = 8,     // the version is left out of the name
        ExcludeAppPath = 16,       // the executable path is left out of the name
    };

    SingleApplication(int &argc, char **argv, bool allowSecondary = false, int options = User,
                      int timeout = 1000);
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    // 0 in the primary; in a secondary the count of secondaries at its start.
    quint32 instanceId() const;

    // Sends one message to the primary (connecting first when needed) and waits up
    // to timeout ms for it to leave; the event loop writes whatever is left. False
    // in the primary and when the primary cannot be reached.
    bool sendMessage(const QByteArray &message, int timeout = 100);

    // A secondary's hand-over of its work: sends the message and waits up to
    // timeout ms for the primary's word that it has taken it. True once it
    // has. False when no word came (the primary ended, hangs or cannot be
    // reached): this process has then become the primary itself, and the
    // caller does what it asked of the primary. Should another start have
    // taken over meanwhile, the message goes to that one first. False at
    // once in the primary.
    bool handOver(const QByteArray &message, int timeout);

  signals:
    void instanceStarted();
    // One whole message from the instance numbered instanceId (0 for a reply the
    // primary sent to this secondary).
    void receivedMessage(quint32 instanceId, QByteArray message, QLocalSocket *socket);

  private:
    friend class SingleApplicationPrivate;
    SingleApplicationPrivate *d;
};
