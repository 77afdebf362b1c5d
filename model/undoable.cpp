/*
 * Hands the parent to QObject; there is no other set-up.
 */
#include "model/undoable.h"

Undoable::Undoable(QObject *parent)
    : QObject(parent)
{
}
