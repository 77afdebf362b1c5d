#pragma once

#include <QtPlugin>

class QVEKParams;
struct VEKDetector;

// The contract of every correction panel: the main window moves parameters
// between the current photo and the panel's controls through these three
// operations. Each receives the photo's whole four-layer object, of which most
// panels use layer 0; a null object, or one without a layer, changes nothing.
// A panel lists the interface with Q_INTERFACES, so qobject_cast of a sender
// of changed finds it.
class VEKParamsFill
{
  public:
    virtual ~VEKParamsFill() = default;

    // Writes the panel's controls into params (only the fields the panel owns).
    virtual void fillParams(QVEKParams *params) = 0;
    // Shows params in the controls; emits nothing.
    virtual void setParams(QVEKParams *params) = 0;
    // Shows the analysis values of the current photo; emits nothing.
    virtual void updateAnalysis(QVEKParams *params, VEKDetector *analysis) = 0;
};

#define VEKParamsFill_iid "VEKParamsFill"
Q_DECLARE_INTERFACE(VEKParamsFill, VEKParamsFill_iid)
