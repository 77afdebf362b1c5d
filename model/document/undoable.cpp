/*
 * Hands the parent to QObject; the class adds only a signal.
 */
#include "model/document/undoable.h"

Undoable::Undoable(QObject *parent) : QObject(parent) {}
