#pragma once

#include <QFuture>
#include <QString>

// A pool task that its starter can withdraw, by id, until a pool thread begins it.
struct CancellableTask {
    QFuture<int> future;
    QString taskId;
};
