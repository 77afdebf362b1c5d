#pragma once

#include "app/singleapplication.h"

// This program's application object: one instance per user, secondaries allowed
// (they hand their files to the primary and end), and files the desktop asks us to
// open announced as requestOpenFile.
class VEKApplication : public SingleApplication
{
    Q_OBJECT

  public:
    VEKApplication(int &argc, char **argv);

    bool event(QEvent *event) override;

  signals:
    void requestOpenFile(const QString &fileName);
};
