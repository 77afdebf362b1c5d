/*
 * Registers both job records with Qt's meta-type system under their own names.
 */
#include "tasks/jobconfiguration.h"

void registerJobConfigurationTypes()
{
    qRegisterMetaType<JobConfiguration>("JobConfiguration");
    qRegisterMetaType<JobConfigurationUploadQuorlab>("JobConfigurationUploadQuorlab");
}
