#include "apps/wiring/program_services.h"

#include "console/console_services.h"
#include "console/printers/printer_lists.h"
#include "core/runtime.h"
#include "delivery/archive/file_destinations.h"
#include "delivery/archive/output_sequence_counters.h"
#include "delivery/delivery_channels.h"
#include "delivery/mail/admin_notification.h"
#include "jobengine/job_start.h"

namespace zorv {

void WireProgramServices(Process& rt) {
  ProgramServices& s = rt.services;
  s.RunJob = [](Runtime& job) {
    DeliveryChannels channels;
    RunJob(job, channels);
  };

  s.FillJobPrinterLists = FillJobPrinterLists;
  s.DeletePrinters = DeleteVirtualPrinters;
  s.TerminateClientViewers = TerminateClientViewers;
  s.RunDatabaseTask = RunDatabaseTask;
  s.RestorePrinterChecks = RestorePrinterChecks;
  s.SavePrinterChecks = SavePrinterChecks;

  s.SendAdminNotification = SendAdminNotification;
  s.NextUserPrintJobName = NextUserPrintJobName;
  s.NextPortPrintJobName = NextPortPrintJobName;
  s.CopyToDestination = CopyToDestination;
}

}  // namespace zorv
